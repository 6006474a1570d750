#pragma once
// The two tool modes of the command line. Each returns the process's exit status.
#include <string>

// "-glob": packs the paths listed in the list file into "temp.glob".
int run_glob_mode(const std::string& list_file);
// "-validate": checks "data.glob", "world.glob" and "music.glob" in the folder.
int run_validate_mode(const std::string& folder);
