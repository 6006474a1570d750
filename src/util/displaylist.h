#pragma once
// One GL display list: static geometry compiled once and replayed each pass.
#include <cstdint>
#include <functional>

#include "util/ref.h"
#include "util/tracer.h"

class displaylist {
 public:
  TRACED_CLASS(displaylist);
  int32_t list = -1;  // -1 = none

  displaylist() = default;
  displaylist(const displaylist&) = delete;
  displaylist& operator=(const displaylist&) = delete;
  virtual ~displaylist();

  // Owners call it once: a name already held is replaced, not deleted.
  void create();
  void begin();
  void end();
};

// A new list holding what draw issues, compiled and not drawn.
ref<displaylist> record_displaylist(const std::function<void()>& draw);
