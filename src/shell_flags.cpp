#include "shell_flags.h"

bool quit_flag = false;
bool cloudsonly_flag = false;
bool dump_screenshots_flag = false;
bool dumpaudio_flag = false;
bool goslow_flag = false;
