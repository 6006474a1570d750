#pragma once
// Where the program finds its archives and keeps the player's files. Every
// folder string ends with "/" or is empty, so file names are appended directly.
#include <string>

extern std::string data_folder;
extern std::string data_folder_status;
extern std::string user_folder_base;
extern std::string user_folder;
extern std::string world_prefix;
extern std::string music_prefix;

// data_folder: the installation base + "share/marrowvale/" when "data.glob"
// is there, else "" (the working folder). user_folder_base: home +
// "/.marrowvale/", or "" without a home. Logs nothing: it runs before the
// trace file is open (see log_folder_warnings).
void find_data_and_user_folders();
// Creates user_folder_base when it is missing, so that a first run can open
// its trace file there; a failure is mkdir_recurse's '*' line.
void make_user_folder_base();
// The warning that find_data_and_user_folders found no home, once the trace
// file is open, so that it reaches the trace as well.
void log_folder_warnings();
// Sets user_folder to user_folder_base + version + "/" and creates it.
void open_user_folder(const std::string& save_version);

// The installation base of an executable path: /opt/game/bin/prog gives /opt/game/.
std::string install_base_of(const std::string& exe_path);
// HOME, else the password database's home folder, else "".
std::string home_folder();

std::string get_user_folder_base();
std::string get_user_folder();
std::string get_data_folder();
std::string get_world_prefix();
std::string get_music_prefix();
