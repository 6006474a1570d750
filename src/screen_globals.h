#pragma once
// Window and letterboxed viewport sizes, set when the screen opens; the
// drawing code reads them.
extern int window_width;
extern int window_height;
extern int view_x;
extern int view_y;
extern int view_width;
extern int view_height;
