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

// Rows of the window above the viewport: where the viewport starts for
// mouse positions, which count from the top.
int view_top();
// A window pixel as SDL gives the mouse (from the window's top-left corner)
// in viewport pixels from the viewport's top-left corner. Every reader of
// the mouse maps through it: the bars above and below the viewport differ
// when the window is larger than the screen.
void window_to_view(int& x, int& y);

// An orthographic projection of viewport pixels, x from 0 to view_width and
// y from 0 at the top to view_height, for full-screen overlays: pushes the
// projection, selects the model-view matrix and turns lighting off.
void push_pixel_projection();
// Lighting back on and the projection popped; the model-view stays selected.
void pop_pixel_projection();
// Saves the projection and replaces it by the viewport in pixels, y from
// the top, with the model-view matrix selected; the second restores it.
void push_viewport_projection();
void pop_viewport_projection();
