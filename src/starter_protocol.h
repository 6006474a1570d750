#pragma once
// How the game runs the setup launcher: in a forked child whose exit status
// says quit (nonzero) or play (0), or in the game's own process.
class commandline;
class wxAppConsole;

// Lists the display modes, runs the launcher window in the calling process
// until it is left, then saves the options. Returns without saving when the
// toolkit cannot start (no display).
void main_run_starter_and_save_options(int argc, char** argv);
// Runs the launcher as the command line asks; sets quit_flag when the player quit.
void run_starter(const commandline& args, int argc, char** argv);

// The toolkit's application factory, registered with the toolkit at static
// initialisation: checks that the toolkit was built as this program expects
// and makes the starter_app.
wxAppConsole* create_starter_app();
