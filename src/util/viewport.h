#pragma once
// The window's size and the letterboxed part of it that the scene is drawn
// in, set by the screen when it opens; everything that draws reads them.
extern int window_width;
extern int window_height;
// GL window coordinates, from the lower left corner.
extern int view_x;
extern int view_y;
extern int view_width;
extern int view_height;
