#pragma once
// Without a window manager any client may destroy a program's window, and
// nothing asks the program first. Left to GDK, the destroy of a toplevel
// drops its GdkWindow and frame clock while the widgets still have work
// queued on that clock, and GTK then destroys the widgets itself: their
// teardown warns on the lost clock, and a toolkit frame above them stays
// counted, so its loop never ends. Requests already on their way to the
// lost window fail meanwhile, and GDK ends the program on the first such X
// error. A watch meets the destroy before GDK takes it in.
#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace starter {

class window_watch {
 public:
  // Watches the X window of the toplevel `widget` (realized or not yet) for
  // a destroy by another client. Then `on_destroyed` runs at once, with the
  // widgets still whole; after it the widgets let go of their X windows and
  // are the toolkit's to destroy as usual. One watch at a time.
  window_watch(GtkWidget* widget, std::function<void()> on_destroyed);
  ~window_watch();
  window_watch(const window_watch&) = delete;
  window_watch& operator=(const window_watch&) = delete;

  // The watch's own; named here for the toolkit's and Xlib's callbacks.
  struct state;

 private:
  std::unique_ptr<state> state_;
};

}  // namespace starter
