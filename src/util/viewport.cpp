/*
 * Keeps the window and viewport sizes and switches the projection to viewport pixels and back;
 * every push needs its matching pop, as both pairs share GL's projection stack.
 */
#include "util/viewport.h"

#include <GL/glew.h>
#include <GL/glu.h>

int window_width = 0;
int window_height = 0;
int view_x = 0;
int view_y = 0;
int view_width = 0;
int view_height = 0;

// A window 600 high with view_y 50 and view_height 480 gives 70.
int view_top() { return window_height - view_y - view_height; }

void window_to_view(int& x, int& y) {
  x -= view_x;
  y -= view_top();
}

void push_pixel_projection() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0, view_width, view_height, 0);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_LIGHTING);
}

void pop_pixel_projection() {
  // Turned on whatever its state was before the push.
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void push_viewport_projection() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, view_width, view_height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
}

void pop_viewport_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
