#pragma once
// A colour of four floats, each nominally 0 to 1.

struct fcolor {
  float r, g, b, a;
};
