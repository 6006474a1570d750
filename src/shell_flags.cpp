/*
 * Defines the shell's shared flags, all cleared before main starts.
 */
#include "shell_flags.h"

bool quit_flag = false;
bool cloudsonly_flag = false;
bool dump_screenshots_flag = false;
bool dumpaudio_flag = false;
bool goslow_flag = false;
bool reset_flag = false;
bool reload_flag = false;
int reload_saveslot = 0;
bool zero_step_flag = false;
