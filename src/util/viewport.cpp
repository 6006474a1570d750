#include "util/viewport.h"

int window_width = 0;
int window_height = 0;
int view_x = 0;
int view_y = 0;
int view_width = 0;
int view_height = 0;
