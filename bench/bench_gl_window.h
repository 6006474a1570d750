#pragma once
// The hidden square window with a GL context that the drawing benchmarks
// draw in, its viewport over the whole window and the world's usual alpha
// blend; each benchmark sets its own projection.
#include <GL/glew.h>
#include <SDL.h>

#include "util/viewport.h"

struct bench_gl_window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  explicit bench_gl_window(int side) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench", 0, 0, side, side, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context = SDL_GL_CreateContext(window);
    glewInit();
    view_width = view_height = side;
    glViewport(0, 0, side, side);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
};
