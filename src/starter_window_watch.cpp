#include "starter_window_watch.h"

#include <gtk/gtk.h>
// After GTK's headers: Xlib's macros (None, Status, ...) would clash with them.
#include <X11/Xlibint.h>
#include <gdk/gdkx.h>

namespace starter {

namespace {
constexpr int error_codes = 256;
}

struct window_watch::state {
  GtkWidget* widget;
  std::function<void()> on_destroyed;
  Display* display = nullptr;
  // The widget's X window while it has one, else 0.
  Window xid = 0;
  // Requests from `lost_from` on (0: the window stands) and before
  // `released_at` (0: not yet let go of) fail for the lost window.
  unsigned long lost_from = 0;
  unsigned long released_at = 0;
  gulong realize_handler = 0, unrealize_handler = 0;
  Bool (*previous_destroy_wire)(Display*, XEvent*, xEvent*) = nullptr;
  Bool (*previous_error_wire[error_codes])(Display*, XErrorEvent*, xError*) = {};
};

namespace {

// Xlib takes no data with its hooks.
window_watch::state* watched = nullptr;

// Xlib converts an event as it reads it, in the order the server sent it:
// a destroy's event always comes before the errors of the requests that
// the server took after it.
Bool on_destroy_read(Display* display, XEvent* converted, xEvent* wire) {
  window_watch::state* s = watched;
  Bool (*previous)(Display*, XEvent*, xEvent*) = s ? s->previous_destroy_wire : nullptr;
  Bool kept = previous ? previous(display, converted, wire) : False;
  if (s && kept && display == s->display && s->xid != 0 && s->lost_from == 0 &&
      converted->xdestroywindow.window == s->xid)
    s->lost_from = converted->xany.serial + 1;
  return kept;
}

// Xlib gives an error to its handler, or to a GDK error trap, as it reads
// it, while GDK may not have taken in the destroy yet. Those of requests
// made between the loss and the release (a paint's pixmap on the window,
// the pictures of it, ...) are the loss's, not the program's, and GDK
// would end the program on one outside its traps.
Bool on_error_read(Display* display, XErrorEvent* error, xError* wire) {
  window_watch::state* s = watched;
  if (s && display == s->display && s->lost_from != 0 && error->serial >= s->lost_from &&
      (s->released_at == 0 || error->serial < s->released_at))
    return False;
  Bool (*previous)(Display*, XErrorEvent*, xError*) = s ? s->previous_error_wire[error->error_code] : nullptr;
  return previous ? previous(display, error, wire) : True;
}

void on_realize(GtkWidget* widget, gpointer data) {
  static_cast<window_watch::state*>(data)->xid = gdk_x11_window_get_xid(gtk_widget_get_window(widget));
}

void on_unrealize(GtkWidget*, gpointer data) { static_cast<window_watch::state*>(data)->xid = 0; }

// On every event, not on the window's own: a filter of the GdkWindow would
// go with that window while it runs.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* s = static_cast<window_watch::state*>(data);
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type != DestroyNotify || event->xany.display != s->display || s->xid == 0 ||
      event->xdestroywindow.window != s->xid)
    return GDK_FILTER_CONTINUE;
  if (s->lost_from == 0) s->lost_from = event->xany.serial + 1;
  s->on_destroyed();
  // While the frame clock that their queued work hangs on still stands. GDK
  // then finds the window gone by its own hand, as after any destroy of its own.
  gtk_widget_unrealize(s->widget);
  s->released_at = XNextRequest(s->display);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

window_watch::window_watch(GtkWidget* widget, std::function<void()> on_destroyed)
    : state_(new state{widget, std::move(on_destroyed)}) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  // Another backend (Wayland) has neither X events nor X errors.
  if (!GDK_IS_X11_DISPLAY(display) || watched) return;
  state* s = state_.get();
  watched = s;
  s->display = gdk_x11_display_get_xdisplay(display);
  s->realize_handler = g_signal_connect_after(widget, "realize", G_CALLBACK(on_realize), s);
  s->unrealize_handler = g_signal_connect(widget, "unrealize", G_CALLBACK(on_unrealize), s);
  if (gtk_widget_get_realized(widget)) on_realize(widget, s);
  s->previous_destroy_wire = XESetWireToEvent(s->display, DestroyNotify, on_destroy_read);
  for (int code = 1; code < error_codes; ++code)
    s->previous_error_wire[code] = XESetWireToError(s->display, code, on_error_read);
  gdk_window_add_filter(nullptr, on_x_event, s);
}

window_watch::~window_watch() {
  state* s = state_.get();
  if (watched != s) return;
  gdk_window_remove_filter(nullptr, on_x_event, s);
  // The errors of the loss that are still on their way are read while they
  // are known for what they are.
  if (s->lost_from != 0) XSync(s->display, False);
  for (int code = 1; code < error_codes; ++code) XESetWireToError(s->display, code, s->previous_error_wire[code]);
  XESetWireToEvent(s->display, DestroyNotify, s->previous_destroy_wire);
  g_signal_handler_disconnect(s->widget, s->realize_handler);
  g_signal_handler_disconnect(s->widget, s->unrealize_handler);
  watched = nullptr;
}

}  // namespace starter
