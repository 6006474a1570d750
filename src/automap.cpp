/*
 * Builds the map by flood fill and turns it to and from text. A fill classifies every tile of the
 * area against one altitude, spreads from the start tile over a scratch copy of the cells, and
 * last copies a window of that copy back, so tiles reached beyond the window are not shown. The
 * cells must be sized by init first, since both a text and an area are checked against that size.
 */
#include "automap.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "area.h"
#include "util/log.h"

namespace {

// The window of the fill around a start: its first index and its end. The
// side is at least 5, so the steps are at least 1.
void window_of(int32_t size, int32_t start, int32_t& first, int32_t& end) {
  // With size 100 and start 50, s is 20, first is 40 - 30 = 10 and end is 10 + 50 = 60. The
  // integer division makes the window jump only when the start crosses a multiple of s.
  const int32_t s = size / 5;
  first = std::max(0, static_cast<int32_t>(s * (start / s) - 1.5 * s));
  end = static_cast<int32_t>(first + 2.5 * s);
  if (end >= size) end = size - 1;
}

}  // namespace

int32_t classify_tile(const area& a, int x, int y, double altitude) {
  static const std::set<std::string> no_barriers;
  const double difference = std::fabs(a.get_step_altitude(x, y, no_barriers, altitude) - altitude);
  return difference >= 1.125 ? automap::blocked : automap::open;
}

std::string automap_rep(const std::vector<int32_t>& cells, size_t count) {
  std::string rep(count, '?');
  // When there are fewer cells than count, the rest of the text stays '?'.
  for (size_t i = 0; i < count && i < cells.size(); ++i)
    rep[i] = cells[i] == automap::blocked ? 'X' : cells[i] == automap::open ? '.' : '?';
  return rep;
}

void automap::init(const vecco<int, 2>& size) {
  width = std::max(0, size[0]);
  height = std::max(0, size[1]);
  cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), unexplored);
}

void automap::init_from_rep(const std::string& rep) {
  if (rep.size() != cells.size()) {
    log_line('*', "automap init from rep fatal: wrong number of chars in rep");
    return;
  }
  for (size_t i = 0; i < rep.size(); ++i) cells[i] = rep[i] == 'X' ? blocked : rep[i] == '.' ? open : unexplored;
}

std::string automap::get_rep() const { return automap_rep(cells, cells.size()); }

void automap::fill_from_area(const ref<area>& a, const vecco<int, 2>& start, double altitude) {
  if (!a || a->size[0] != width || a->size[1] != height) {
    log_line('*', "automap fill from area fatal: size mismatch");
    return;
  }
  // The window moves in steps of a fifth of each side, which a side below 5 does not have.
  if (width < 5 || height < 5) {
    log_line('*', "automap fill from area fatal: area of ", width, " x ", height, " tiles is smaller than 5 x 5");
    return;
  }
  const int32_t ix = start[0], iy = start[1];
  if (ix < 0 || ix >= width || iy < 0 || iy >= height) {
    log_line('*', "automap fill from area fatal: initial position ", "(", ix, ",", iy, ")", " out of range");
    return;
  }
  const auto at = [this](int32_t x, int32_t y) { return static_cast<size_t>(x) + static_cast<size_t>(y) * width; };
  std::vector<int32_t> classes(cells.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) classes[at(x, y)] = classify_tile(*a, x, y, altitude);

  // Depth first; the fill never steps into the last column or row.
  std::vector<int32_t> work = cells;
  std::vector<std::pair<int32_t, int32_t>> stack{{ix, iy}};
  while (!stack.empty()) {
    // Copied out, because pop_back destroys the entry.
    const auto [x, y] = stack.back();
    stack.pop_back();
    int32_t& cell = work[at(x, y)];
    // Only a tile that turns open pushes its neighbours, and an open one is not expanded again, so
    // the loop ends.
    if (cell == open) continue;
    cell = classes[at(x, y)];
    if (cell != open) continue;
    if (x > 0) stack.push_back({x - 1, y});
    if (x < width - 2) stack.push_back({x + 1, y});
    if (y > 0) stack.push_back({x, y - 1});
    if (y < height - 2) stack.push_back({x, y + 1});
  }

  int32_t c0, c1, r0, r1;
  window_of(width, ix, c0, c1);
  window_of(height, iy, r0, r1);
  // Tiles in the window that the fill did not reach get their old value back, because work began
  // as a copy of cells.
  for (int32_t y = r0; y < r1; ++y)
    for (int32_t x = c0; x < c1; ++x) cells[at(x, y)] = work[at(x, y)];
}
