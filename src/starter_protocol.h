#pragma once
// How the game runs the setup launcher: in a forked child whose exit status
// says quit (nonzero) or play (0), or in the game's own process.
class commandline;

// Runs the launcher in the calling process, then saves the options.
void main_run_starter_and_save_options(int argc, char** argv);
// Runs the launcher as the command line asks; sets quit_flag when the player quit.
void run_starter(const commandline& args, int argc, char** argv);
