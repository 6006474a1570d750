#pragma once
// A GL window drawn as the screen sets it up for the world: a perspective of
// 50 degrees with near 1 and far 100 (the plane z = -10 shows x and y within
// about 4.66), the model-view identity, alpha blending, a black clear colour.
#include <array>

#include "util/gl_window.h"
// After glew.h, which gl_window.h brings.
#include <GL/glu.h>

class SceneWindow : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  void TearDown() override {
    // The sky and the transitions leave lighting on, as the render expects.
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    GlWindow::TearDown();
  }

  // The window has no alpha channel.
  static std::array<int, 3> rgb(int x, int y) {
    const std::array<int, 4> p = pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  static int stencil(int x, int y) {
    GLubyte v = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &v);
    return v;
  }
};
