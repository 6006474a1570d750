#pragma once
// The hidden window (square unless asked otherwise) with a GL context that the drawing benchmarks
// draw in, its viewport over the whole window and the world's usual alpha
// blend; each benchmark sets its own projection.
#include <GL/glew.h>
#include <SDL.h>

#include "util/viewport.h"

struct bench_gl_window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  explicit bench_gl_window(int side) : bench_gl_window(side, side) {}
  bench_gl_window(int width, int height) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context = SDL_GL_CreateContext(window);
    glewInit();
    window_width = view_width = width;
    window_height = view_height = height;
    glViewport(0, 0, width, height);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
};
