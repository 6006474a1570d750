/*
 * Checks how UI elements are placed, ordered, queued and deleted. Lua calls on the context's table
 * `test_dt` queue adds, hangs, controls and deletions, and ui.update() carries them out and lays
 * the elements out; so a test runs Lua, updates, and then looks at the C++ elements. The UiLayout
 * tests go round the queue and call layout_children() on elements they build by hand. Expected
 * positions follow from a desktop of 800 x 600. Where a log text is compared whole, an extra
 * message fails the test as well.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/context.h"
#include "ui_env.h"

namespace {

class UiContext : public testing::Test {
 protected:
  ui_env ui;
};

// Parent at (100, 200, -1), 40 x 20; child 10 x 6. The expected corner for
// every anchor column / row and flip, written out from the layout rule.
TEST(UiLayout, EveryAnchorAndFlip) {
  // x by column (left, centre, right) and flip (none, x, xy, y).
  const double xs[3][4] = {{100, 90, 90, 100}, {115, 115, 115, 115}, {130, 140, 140, 130}};
  // y by row (top, middle, bottom) and flip.
  const double ys[3][4] = {{200, 200, 194, 194}, {207, 207, 207, 207}, {214, 214, 220, 220}};
  // Anchors run row by row, so a % 3 is the column and a / 3 the row. In the right column an
  // unflipped child ends at the parent's edge, 100 + 40 - 10 = 130, and one flipped in x starts
  // there, at 140.
  for (int a = 0; a < 9; ++a) {
    for (int f = 0; f < 4; ++f) {
      lui::element parent;
      parent.position = {100, 200, -1};
      parent.size = {40, 20, 0};
      ref<lui::element> child(new lui::element);
      child->size = {10, 6, 0};
      parent.children[a][f].push_back(child);
      parent.layout_children();
      EXPECT_EQ(child->position.x, xs[a % 3][f]) << "anchor " << a << " flip " << f;
      EXPECT_EQ(child->position.y, ys[a / 3][f]) << "anchor " << a << " flip " << f;
      EXPECT_EQ(child->position.z, -2);
    }
  }
}

TEST(UiLayout, OffsetDepthAndGrandchildren) {
  lui::element parent;
  parent.position = {10, 10, -1};
  parent.size = {100, 100, 0};
  ref<lui::element> child(new lui::element), grandchild(new lui::element);
  child->size = {20, 20, 0};
  child->offset = {3, -4, 0.5};
  child->z_offset = 2;
  grandchild->size = {4, 4, 0};
  parent.children[8][0].push_back(child);       // a_br, f_none
  child->children[0][2].push_back(grandchild);  // a_ul, f_xy: outside up and left
  parent.layout_children();
  // The lower right corner, less the child's size, plus its offset: 10 + 100 - 20 + 3 = 93 and 10
  // + 100 - 20 - 4 = 86. Depth adds offset.z and takes off 1 + z_offset: -1 + 0.5 - 3 = -3.5.
  EXPECT_EQ(child->position.x, 93);
  EXPECT_EQ(child->position.y, 86);
  EXPECT_EQ(child->position.z, -1 + 0.5 - 3);
  // Placed from the child's final corner, offset included: 93 - 4 = 89 and 86 - 4 = 82.
  EXPECT_EQ(grandchild->position.x, 89);
  EXPECT_EQ(grandchild->position.y, 82);
  EXPECT_EQ(grandchild->position.z, -3.5 - 1);
}

TEST_F(UiContext, AddHangAndControlInOneFrameAndTheirOrder) {
  // Empty names become AUTO0 and AUTO1 in the order of the adds, so the same chunk can already
  // hang them by name. hang takes the child as a name or as a table holding one.
  ui.run(R"(
    test_dt.add_element("panel", 200, 100, {type = "none"})
    test_dt.hang_desktop(ui.a_c, ui.f_none, "panel")
    test_dt.add_element("", 20, 10, {type = "icon", renderable = {type = "text", font = "nope"}})
    test_dt.add_element("", 20, 10, {type = "none", z_offset = 3})
    test_dt.panel.hang(ui.a_br, ui.f_xy, "AUTO0")
    test_dt.hang("panel", ui.a_ul, ui.f_none, {name = "AUTO1"})
  )");
  ui.update();
  ref<lui::element> panel = ui.element("panel"), icon = ui.element("AUTO0"), box = ui.element("AUTO1");
  ASSERT_TRUE(panel && icon && box);
  // Centred: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250. The icon, flipped both ways, starts
  // at the panel's lower right corner, 300 + 200 and 250 + 100.
  EXPECT_EQ(panel->position.x, 300);
  EXPECT_EQ(panel->position.y, 250);
  EXPECT_EQ(panel->position.z, -1);
  EXPECT_EQ(icon->position.x, 500);
  EXPECT_EQ(icon->position.y, 350);
  EXPECT_EQ(box->position.z, -1 - 4);
  // Drawing order: greatest z first, so children come after their parents
  // and a larger z_offset later still.
  ASSERT_EQ(ui.ctx->active.size(), 3u);
  EXPECT_EQ(ui.ctx->active[0], panel);
  EXPECT_EQ(ui.ctx->active[1], icon);
  EXPECT_EQ(ui.ctx->active[2], box);
}

TEST_F(UiContext, AnElementNotHungStaysAtTheOriginAndDrawsFirst) {
  ui.run(R"(
    ui.add_element("test_dt", "hung", 10, 10, {type = "none"})
    ui.hang_desktop("test_dt", ui.a_br, ui.f_none, "hung")
    ui.add_element("test_dt", "loose", 10, 10, {type = "none"})
  )");
  ui.update();
  ASSERT_EQ(ui.ctx->active.size(), 2u);
  EXPECT_EQ(ui.ctx->active[0]->name, "loose");
  // Without a parent nothing is taken off its z, so 0 sorts ahead of the hung element's -1.
  EXPECT_EQ(ui.ctx->active[0]->position.z, 0);
  EXPECT_EQ(ui.ctx->active[1]->position.x, 790);
}

TEST_F(UiContext, SameNameFindsTheFirstInZOrderAndTheTableOfTheLast) {
  ui.run(R"(
    test_dt.add_element("twin", 10, 10, {type = "none"})
    first_table = test_dt.twin
    test_dt.hang_desktop(ui.a_ul, ui.f_none, "twin")
    test_dt.add_element("twin", 30, 30, {type = "none"})
  )");
  ui.update();
  // The second twin is not hung: at z 0 it comes first in z order.
  EXPECT_EQ(ui.element("twin")->size.x, 30);
  // The second add put a new table under the same key, so Lua code that wants the first twin must
  // have kept its table.
  EXPECT_EQ(ui.eval("first_table ~= test_dt.twin"), "true");
}

TEST_F(UiContext, QueueMessages) {
  log_capture log;
  ui.run(R"(
    test_dt.hang_desktop(ui.a_c, ui.f_none, "later")    -- before its add
    test_dt.add_element("later", 5, 5, {type = "none"})
    test_dt.hang("ghost", ui.a_c, ui.f_none, "later")
    test_dt.hang("later", ui.a_c, ui.f_none, "ghost")
    test_dt.hang_desktop(ui.a_c, ui.f_none, "ghost")
    test_dt.hang_desktop(ui.a_c, ui.f_none, true)         -- no child name
    test_dt.hang(false, ui.a_c, ui.f_none, "later")       -- no parent name
    test_dt.del_element("")
    test_dt.del_element("ghost")
    test_dt.control("ghost", {alpha = 1})
  )");
  ui.update();
  // One line for each of the seven bad hangs and deletions, in the order of the calls; deleting or
  // controlling the unknown "ghost" adds none. Both desktop hangs report insertion 4 though they
  // stand first and fifth in the queue, so that number is not a place in it.
  EXPECT_EQ(log.text(),
            "! context process insertions fatal: unknown element ``later'', insertion 4\n"
            "! context process insertions fatal: unknown parent element ``ghost''\n"
            "! context process insertions fatal: unknown element ``ghost'', insertion 3\n"
            "! context process insertions fatal: unknown element ``ghost'', insertion 4\n"
            "* process hang fatal: trying to hang the null element\n"
            "* process hang fatal: trying to hang something on the null element\n"
            "* process del element fatal: trying to delete the null element\n");
}

TEST_F(UiContext, DeletingTakesTheSubtreeOnceAndTheTableAtOnce) {
  ui.run(R"(
    test_dt.add_element("top", 100, 100, {type = "none"})
    test_dt.add_element("mid", 50, 50, {type = "none"})
    test_dt.add_element("leaf", 10, 10, {type = "none"})
    test_dt.hang_desktop(ui.a_ul, ui.f_none, "top")
    test_dt.hang("top", ui.a_c, ui.f_none, "mid")
    test_dt.hang("mid", ui.a_c, ui.f_none, "leaf")
  )");
  ui.update();
  // These references keep the elements alive past their deletion, so that their flags can be read
  // below.
  ref<lui::element> top = ui.element("top"), leaf = ui.element("leaf");
  log_capture log;
  ui.run(R"(
    test_dt.top.del()
    assert(test_dt.top == nil and test_dt.leaf ~= nil)
    test_dt.control("top", {})
  )");
  // Queued, not yet carried out: the element is still there.
  EXPECT_EQ(ui.element("top"), top);
  // Lua loses sight of the element as soon as its deletion is queued. This call returns no values
  // and writes the one line the log holds at the end.
  EXPECT_EQ(ui.eval("select('#', ui.get_properties('test_dt', 'top'))"), "0");
  ui.update();
  EXPECT_TRUE(top->deleted && leaf->deleted);
  EXPECT_EQ(top->ctx, nullptr);
  EXPECT_TRUE(ui.ctx->active.empty());
  EXPECT_TRUE(ui.ctx->desktop->children[0][0].empty());
  // Deleting names that are already gone, and then processing a deleted element once more, must
  // add nothing to the log.
  ui.run("test_dt.del_element('top') test_dt.del_element('leaf')");
  ui.update();
  ui.ctx->process_del(top.get());
  EXPECT_EQ(log.text(), "* script get element fatal: couldn't find element ``top''\n");
}

// get_element counts what is still queued: a waiting add is found and a waiting deletion hides its
// element. find_element sees just what update() has carried out, so the two disagree until the
// next frame.
TEST_F(UiContext, GetElementAnswersForTheQueue) {
  ui.run("test_dt.add_element('a', 1, 1, {type = 'none'})");
  EXPECT_TRUE(ui.ctx->get_element("a"));
  EXPECT_FALSE(ui.ctx->find_element("a"));
  ui.update();
  ui.run("test_dt.del_element('a')");
  EXPECT_FALSE(ui.ctx->get_element("a"));
  EXPECT_TRUE(ui.ctx->find_element("a"));
}

TEST_F(UiContext, FactoryRefusals) {
  log_capture log;
  ui.run(R"(
    test_dt.add_element("x", 1, 1, {})
    test_dt.add_element("y", 1, 1, {type = "Textbox"})
    test_dt.add_element("z", 1, 1, 7)
  )");
  // Refusals come during the Lua call itself, without an update: two lines for each add, and
  // neither a table nor a queued insertion is left behind.
  EXPECT_EQ(log.text(),
            "* generate element fatal: unknown type ``''\n"
            "* script new element fatal: couldn't generate element\n"
            "* generate element fatal: unknown type ``Textbox''\n"
            "* script new element fatal: couldn't generate element\n"
            "* generate element fatal: not a table; name z\n"
            "* script new element fatal: couldn't generate element\n");
  EXPECT_EQ(ui.eval("test_dt.x"), "nil");
  EXPECT_TRUE(ui.ctx->insertions.empty());
}

TEST_F(UiContext, AutoNamesCountPerContext) {
  // Shares the Lua state of `ui`, and being a local it is destroyed before that fixture member,
  // while the state is still open.
  lui::context other;
  other.init(ui.L, "other_dt", {100, 100, 0});
  ui.run(R"(
    test_dt.add_element("", 1, 1, {type = "none"})
    other_dt.add_element(nil, 1, 1, {type = "none"})
    test_dt.add_element({}, 1, 1, {type = "none"})
    assert(test_dt.AUTO0 and test_dt.AUTO1 and other_dt.AUTO0 and not other_dt.AUTO1)
  )");
}

// Elements hang in one place: hanging again moves them rather than piling
// up copies, and an element never hangs below itself.
TEST_F(UiContext, RehangMovesAndCyclesAreRefused) {
  ui.run(R"(
    test_dt.add_element("a", 10, 10, {type = "none"})
    test_dt.add_element("b", 10, 10, {type = "none"})
    test_dt.hang_desktop(ui.a_ul, ui.f_none, "a")
    test_dt.hang("a", ui.a_br, ui.f_xy, "b")
  )");
  ui.update();
  // Three frames of the same hang must leave one entry in the desktop's list, not three.
  for (int frame = 0; frame < 3; ++frame) {
    ui.run("test_dt.hang_desktop(ui.a_br, ui.f_none, 'b')");
    ui.update();
  }
  ref<lui::element> a = ui.element("a"), b = ui.element("b");
  EXPECT_TRUE(a->children[8][2].empty());
  EXPECT_EQ(ui.ctx->desktop->children[8][0].size(), 1u);
  EXPECT_EQ(b->position.x, 790);
  // Two hangs of one element in one frame: they run in order, so b ends below a. That makes both
  // hangs in the next chunk loops, a below itself and a below its own child.
  ui.run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'b') test_dt.hang('a', ui.a_c, ui.f_none, 'b')");
  ui.update();
  log_capture log;
  ui.run("test_dt.hang('a', ui.a_c, ui.f_none, 'a') test_dt.hang('b', ui.a_c, ui.f_none, 'a')");
  ui.update();
  EXPECT_EQ(log.text(),
            "* context hang fatal: a onto a: would hang an element below itself\n"
            "* context hang fatal: a onto b: would hang an element below itself\n");
  // A refused hang leaves the old parents in place.
  EXPECT_EQ(a->parent, ui.ctx->desktop.get());
  EXPECT_EQ(b->parent, a.get());
  ui.run("test_dt.del_element('a')");
  ui.update();
  EXPECT_TRUE(b->deleted);
}

// Anchors and flips are truncated, then refused outside 0-8 and 0-3.
TEST_F(UiContext, AnchorAndFlipRange) {
  ui.run("test_dt.add_element('e', 10, 10, {type = 'none'})");
  ui.update();
  struct hang_case {
    const char* anchor;
    const char* flip;
    bool ok;
  };
  // Truncation goes toward zero, so 8.9 counts as 8, -0.5 as 0 and 3.99 as 3. NaN and 1e300 must
  // be refused as well, numbers in strings are converted, and a table or nil passes.
  const hang_case cases[] = {{"8.9", "-0.5", true}, {"0", "3.99", true}, {"9", "0", false},   {"-1", "0", false},
                             {"0", "4", false},     {"0", "-1", false},  {"0/0", "0", false}, {"1e300", "0", false},
                             {"'2'", "'1'", true},  {"{}", "nil", true}};
  for (const hang_case& c : cases) {
    log_capture log;
    ui.run(std::string("test_dt.hang_desktop(") + c.anchor + ", " + c.flip + ", 'e')");
    ui.update();
    if (c.ok) {
      EXPECT_EQ(log.text(), "") << c.anchor << ", " << c.flip;
    } else {
      EXPECT_NE(log.text().find("* process hang fatal: e onto test_dt: anchor "), std::string::npos)
          << c.anchor << ", " << c.flip << ": " << log.text();
    }
  }
  ui.run("test_dt.hang_desktop(8.9, -0.5, 'e')");
  ui.update();
  // After all the accepted hangs the element is in one list, at anchor 8 and flip 0, with x = 800
  // - 10.
  EXPECT_EQ(ui.ctx->desktop->children[8][0].size(), 1u);
  EXPECT_EQ(ui.element("e")->position.x, 790);
}

TEST_F(UiContext, DestroyingTheContextRemovesItsTableAndEntry) {
  auto other = std::make_unique<lui::context>();
  other->init(ui.L, "gone_dt", {10, 10, 0});
  EXPECT_EQ(lui::get_context("gone_dt"), other.get());
  // The destructor clears the Lua global and the entry that get_context() looks up; a later lookup
  // gives null and logs it.
  other.reset();
  EXPECT_EQ(ui.eval("gone_dt"), "nil");
  log_capture log;
  EXPECT_EQ(lui::get_context("gone_dt"), nullptr);
  EXPECT_EQ(log.text(), "* get context fatal: couldn't find context gone_dt\n");
}

}  // namespace
