#pragma once
// Flags of the shell that several subsystems read.
extern bool quit_flag;
extern bool cloudsonly_flag;
extern bool dump_screenshots_flag;
extern bool dumpaudio_flag;
extern bool goslow_flag;
