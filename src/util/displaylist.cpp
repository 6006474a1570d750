/*
 * Compiles the GL commands a callback issues into a display list whose name is deleted with the
 * object; while the name is -1, no list calls are made.
 */
#include "util/displaylist.h"

#include <GL/glew.h>

displaylist::~displaylist() {
  if (list != -1) glDeleteLists(static_cast<GLuint>(list), 1);
}

void displaylist::create() { list = static_cast<int32_t>(glGenLists(1)); }

void displaylist::begin() {
  if (list != -1) glNewList(static_cast<GLuint>(list), GL_COMPILE);
}

void displaylist::end() {
  if (list != -1) glEndList();
}

ref<displaylist> record_displaylist(const std::function<void()>& draw) {
  ref<displaylist> l(new displaylist);
  l->create();
  l->begin();
  draw();
  l->end();
  return l;
}
