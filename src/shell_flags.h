#pragma once
// Flags of the shell that several subsystems read.
extern bool quit_flag;
extern bool cloudsonly_flag;
extern bool dump_screenshots_flag;
extern bool dumpaudio_flag;
extern bool goslow_flag;
// Rebuild the game at the top of the next frame; with reload_flag, continue
// the slot reload_saveslot (0-based) afterwards.
extern bool reset_flag;
extern bool reload_flag;
extern int reload_saveslot;
// The next frame's update is one step of 0 seconds (the current area changed).
extern bool zero_step_flag;
