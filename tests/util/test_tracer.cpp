/*
 * Checks the process-wide tracer through two small traced classes, by its counts and by the text
 * of its dump. Tracing starts with enable, for one class name or for "all", and instances made
 * after that are counted until they are destroyed.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "util/tracer.h"

namespace {

struct widget {
  TRACED_CLASS(widget);
};
struct gadget {
  TRACED_CLASS(gadget);
};

std::string dump_text(bool detailed) {
  log_capture captured;
  tracer::dump(detailed);
  return captured.text();
}

// The tracer is process-wide: each test starts from a closed tracer.
class Tracer : public testing::Test {
 protected:
  void SetUp() override { tracer::close(); }
  void TearDown() override { tracer::close(); }
};

// -1 means the class is not traced, as opposed to 0, which means traced with nothing counted.
TEST_F(Tracer, NothingIsCountedBeforeEnable) {
  { widget w; }
  EXPECT_EQ(tracer::count("widget"), -1);
}

TEST_F(Tracer, CountsByClassAndCopies) {
  tracer::enable("widget");
  widget a, b;
  {
    widget c(a);  // a copy is a new instance
    EXPECT_EQ(tracer::count("widget"), 3);
  }
  b = a;  // assignment changes no count
  EXPECT_EQ(tracer::count("widget"), 2);
  EXPECT_EQ(tracer::count("gadget"), -1);  // not traced, not "all"
  { gadget g; }
  EXPECT_EQ(tracer::count("gadget"), -1);

  log_capture captured;
  // a and b are still alive here, yet the count starts again from 0.
  tracer::enable("widget");  // resets the count
  EXPECT_EQ(captured.text(), "- tracer enable: widget\n");
  EXPECT_EQ(tracer::count("widget"), 0);
}

TEST_F(Tracer, LabelsAreASetPerClass) {
  tracer::enable("all");
  // Outlives the block below, so gadget stays traced while the widgets and their label go.
  gadget g;
  {
    widget w1, w2;
    w1.widget_tracer_record.set_label("data/sound/x.wav");
    w2.widget_tracer_record.set_label("data/sound/x.wav");
    tracer::add_label("widget", "");  // an empty label is never listed
    EXPECT_EQ(dump_text(true),
              "- tracer dump: types traced: 2\n"
              "- class: gadget count: 1\n"
              "- class: widget count: 2\n"
              "- instance: data/sound/x.wav\n"
              "- tracer dump: finished\n");
    EXPECT_EQ(dump_text(false).find("instance:"), std::string::npos);
  }
  // The label was shared by both widgets and is no longer listed once they are gone.
  EXPECT_EQ(dump_text(true).find("instance:"), std::string::npos);
  tracer::close();
  EXPECT_EQ(dump_text(true), "- tracer dump: types traced: 0\n- tracer dump: finished\n");
}

}  // namespace
