/*
 * Checks the reference counting of ref through a type that counts its own destructions, and the
 * index assertions of vecco. Handles share one count per object, and the object dies when the last
 * handle lets go.
 */
#include <gtest/gtest.h>

#include "util/ref.h"
#include "util/vecco.h"

namespace {

struct counted {
  explicit counted(int* deaths) : deaths_(deaths) {}
  // Counts instead of setting a flag, so a second delete would show as 2.
  ~counted() { ++*deaths_; }
  int* deaths_;
};

TEST(Ref, NullPointerMakesAnEmptyHandle) {
  ref<counted> empty(nullptr);
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_EQ(empty.count(), 0);
  empty.release();  // releasing an empty handle does nothing
  EXPECT_FALSE(empty);
}

TEST(Ref, LastReleaseDeletesOnce) {
  int deaths = 0;
  ref<counted> a(new counted(&deaths));
  ref<counted> b(a);
  ref<counted> c;
  c = b;
  EXPECT_EQ(a.count(), 3);
  b.release();
  EXPECT_FALSE(b);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(a.count(), 2);
  a.release();
  c.release();
  EXPECT_EQ(deaths, 1);
}

TEST(Ref, SelfAssignmentKeepsTheOnlyReference) {
  int deaths = 0;
  ref<counted> a(new counted(&deaths));
  ref<counted>& same = a;
  // With a count of 1, dropping the old reference before taking the new one would delete the
  // object.
  a = same;
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(a.count(), 1);
}

TEST(Ref, EqualityIsByObject) {
  int deaths = 0;
  ref<counted> a(new counted(&deaths)), b(new counted(&deaths));
  ref<counted> copy(a);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, copy);
  EXPECT_EQ(ref<counted>(), ref<counted>());
}

TEST(VeccoDeathTest, IndexOutsideTheBoundsAsserts) {
  vecco<int, 2> v{{1, 2}};
  EXPECT_EQ(v[0] + v[1], 3);
  EXPECT_DEATH(v[2] = 0, "Index >= 0");
  EXPECT_DEATH(v[-1] = 0, "Index < S");
}

}  // namespace
