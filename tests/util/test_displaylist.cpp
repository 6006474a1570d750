/*
 * Draws into a test window and reads pixels back to check displaylist. Without create, begin and
 * end leave drawing immediate; after it, the drawing is held until the list is called, and the
 * list goes when the object does.
 */
#include <gtest/gtest.h>

#include "gl_window.h"
#include "util/displaylist.h"

namespace {

using DisplayList = GlWindow;

TEST_F(DisplayList, UncreatedListsCompileNothing) {
  {
    displaylist l;
    l.begin();
    GLint compiling = -1;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    EXPECT_EQ(compiling, 0);
    // Executed at once, not compiled.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0, 1, 0, 1);
    fill_viewport();
    l.end();
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{0, 255, 0, 255}));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no glEndList or glDeleteLists on -1
}

TEST_F(DisplayList, CompiledGeometryReplaysAndIsDeletedWithTheObject) {
  GLuint name = 0;
  {
    displaylist l;
    l.create();
    ASSERT_NE(l.list, -1);
    // The name is copied out because it is checked again after the object has left its scope.
    name = static_cast<GLuint>(l.list);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    l.begin();
    glColor4f(1, 0, 0, 1);
    fill_viewport();
    l.end();
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{0, 0, 0, 255}));  // compiled, not drawn
    glCallList(name);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_TRUE(glIsList(name));
  }
  EXPECT_FALSE(glIsList(name));
}

}  // namespace
