/*
 * Finds a top-level X window by its owning process and title, then reads its pixels, feeds it
 * input or ends it, all from a separate client connection. with_display opens a connection for one
 * action and closes it again; with_window_of adds the wait for a viewable window, and many public
 * functions hand one of these two their action as a lambda. X errors are ignored while such an
 * action runs, and the connection is synced before the previous handler is put back. window_frames
 * instead keeps its connection between calls, because damage events go to the connection that
 * asked for them.
 */
#include "blackbox/x_window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Other tests' windows come and go while the tree is read: a window that is
// gone by the time its property is asked for is skipped, not fatal (Xlib's
// default handler would end the test process).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The process name stands in parentheses and may itself hold spaces or ")", so parsing starts
// after the last ")": "12 (a) b) S 7" gives state S and parent 7. A process already gone leaves
// the text empty and yields -1.
pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  char state = 0;
  long ppid = -1;
  rest >> state >> ppid;
  return static_cast<pid_t>(ppid);
}

// Replaces `bytes` with the property's value and reports its unit size in `format`. The length
// limit of 1024 counts 32-bit units, so a value beyond 4096 bytes is cut off there.
bool read_property(Display* display, Window window, Atom property, Atom type, std::vector<unsigned char>& bytes,
                   int& format) {
  Atom actual_type = None;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &format, &count, &after,
                         &data) != Success ||
      !data)
    return false;
  // Xlib hands 32-bit items over as an array of long, whatever the size of long: where long has 8
  // bytes, one CARDINAL fills 8 bytes here, not 4.
  size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
  bytes.assign(data, data + count * unit);
  XFree(data);
  return actual_type == type && count > 0;
}

// The title must match exactly and the window must carry both _NET_WM_NAME and _NET_WM_PID. The
// process may be the owner or its direct child; a grandchild does not match.
bool window_matches(Display* display, Window window, pid_t owner, const std::string& title) {
  std::vector<unsigned char> bytes;
  int format = 0;
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (!read_property(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, bytes, format)) return false;
  if (std::string(bytes.begin(), bytes.end()) != title) return false;
  if (!read_property(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, bytes, format) ||
      format != 32)
    return false;
  pid_t pid = static_cast<pid_t>(*reinterpret_cast<const long*>(bytes.data()));
  return pid == owner || parent_of(pid) == owner;
}

// Looks at the direct children of the root only, so a window that a window manager has put inside
// a frame is not found. XQueryTree lists them from the bottom of the stack up, hence the lowest
// match wins. Returns 0 when there is none.
Window find_window(Display* display, pid_t owner, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    if (window_matches(display, children[i], owner, title)) found = children[i];
  if (children) XFree(children);
  return found;
}

// Connects and calls act with the connection; the error handler covers
// windows vanishing meanwhile.
template <typename Act>
bool with_display(const std::string& display_name, Act act) {
  // A null name makes Xlib use $DISPLAY.
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return false;
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  bool done = act(display);
  // Errors arrive after the requests that caused them. This round trip brings them in while they
  // are still ignored; the handler is one for the whole process, so it must be put back
  // afterwards. An ignored error does not change `done`.
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return done;
}

// Connects, waits for the window and calls act with it.
template <typename Act>
bool with_window_of(pid_t owner, const std::string& title, int timeout_ms, const std::string& display_name, Act act) {
  return with_display(display_name, [&](Display* display) {
    Window window = 0;
    // Only the sleeps are counted, not the time the searches take. A limit of 120 gives three
    // tries, at 0, 50 and 100; a limit of 0 gives none, and the call fails.
    for (int waited = 0; waited < timeout_ms && !window; waited += 50) {
      window = find_window(display, owner, title);
      XWindowAttributes attributes{};
      // A window that exists but is not yet mapped counts as not found: its pixels cannot be read,
      // nor can it take the focus.
      if (window && (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
        window = 0;
      if (!window) usleep(50 * 1000);
    }
    return window && act(display, window);
  });
}

// The drawable's pixels (a window, or the root for the whole screen).
bool read_image(Display* display, Window window, window_image& image) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  // The server refuses this with an error when part of the window lies outside the screen; with
  // the error ignored, that shows as a null image. `image` is changed only after this point, so a
  // failed read leaves it as it was.
  XImage* x = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!x) return false;
  image.width = attributes.width;
  image.height = attributes.height;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int i = 0; i < image.width; ++i) {
      unsigned long p = XGetPixel(x, i, y);
      // Scales each channel by its own mask, so the position and width of its bits do not matter.
      // With green mask 0x07E0, a value of 0x0400 gives 1024 * 255 / 2016 = 129, and the full mask
      // gives 255.
      uint32_t r = (p & x->red_mask) * 255 / x->red_mask, g = (p & x->green_mask) * 255 / x->green_mask,
               b = (p & x->blue_mask) * 255 / x->blue_mask;
      image.rgb[static_cast<size_t>(y) * image.width + i] = r << 16 | g << 8 | b;
    }
  XDestroyImage(x);
  return true;
}

// A left click at (x, y) of the screen.
void fake_click(Display* display, int x, int y) {
  // Screen -1 means the screen the pointer is on. The click reaches whatever window lies on top at
  // that point.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  usleep(500 * 1000);  // frames to see the pointer over the element before the press, even on a busy machine
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  // The button stays down for a while, so that a program that looks at its state once a frame can
  // see the press.
  usleep(200 * 1000);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

// A key pressed and released, to whichever window has the focus.
void fake_key(Display* display, KeyCode code) {
  // The key is held for about 200 ms. A repeat delay set shorter than that through set_key_repeat
  // lets the key repeat within this one press.
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XSync(display, False);
  usleep(200 * 1000);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

}  // namespace

bool capture_window_of(pid_t owner, const std::string& title, int timeout_ms, window_image& image,
                       const std::string& display_name) {
  return with_window_of(owner, title, timeout_ms, display_name,
                        [&](Display* display, Window window) { return read_image(display, window, image); });
}

bool click_in_window_of(pid_t owner, const std::string& title, int x, int y, int timeout_ms,
                        const std::string& display_name) {
  return with_window_of(owner, title, timeout_ms, display_name, [&](Display* display, Window window) {
    int rx = 0, ry = 0;
    Window child = 0;
    // Test input takes screen coordinates. For a borderless window at (100, 50), a click at (10,
    // 20) goes to (110, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    fake_click(display, rx, ry);
    return true;
  });
}

// Gives the window the keyboard and acts with the key's code.
template <typename Act>
bool with_key_in_window_of(pid_t owner, const std::string& title, const std::string& key, int timeout_ms,
                           const std::string& display_name, Act act) {
  return with_window_of(owner, title, timeout_ms, display_name, [&](Display* display, Window window) {
    // An unknown key name, or a key the keyboard map lacks, gives code 0; the call then fails
    // before the focus has moved.
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    if (code == 0) return false;
    // Setting the focus needs a viewable window, which with_window_of has waited for. The sync and
    // the pause give the program time to notice the focus before the key comes.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    usleep(50 * 1000);
    act(display, code);
    return true;
  });
}

bool press_key_in_window_of(pid_t owner, const std::string& title, const std::string& key, int timeout_ms,
                            const std::string& display_name) {
  return with_key_in_window_of(owner, title, key, timeout_ms, display_name, fake_key);
}

bool hold_key_in_window_of(pid_t owner, const std::string& title, const std::string& key, bool down, int timeout_ms,
                           const std::string& display_name) {
  // The server keeps the key down after this connection closes, until its release.
  return with_key_in_window_of(owner, title, key, timeout_ms, display_name, [down](Display* display, KeyCode code) {
    // Nothing is flushed here; the XSync in with_display sends the event. A press needs a later
    // call with `down` false, or the key stays held for the whole display.
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  });
}

bool set_key_repeat(const std::string& display_name, bool on, int delay_ms, int interval_ms) {
  return with_display(display_name, [&](Display* display) {
    // Turning the repeat off leaves both times unused and the rate as it was.
    if (!on) {
      XAutoRepeatOff(display);
      return true;
    }
    XAutoRepeatOn(display);
    return XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay_ms),
                                static_cast<unsigned>(interval_ms)) == True;
  });
}

bool capture_screen(window_image& image, const std::string& display_name) {
  return with_display(display_name,
                      [&](Display* display) { return read_image(display, DefaultRootWindow(display), image); });
}

bool click_on_screen(int x, int y, const std::string& display_name) {
  return with_display(display_name, [&](Display* display) {
    fake_click(display, x, y);
    return true;
  });
}

bool press_key_on_screen(const std::string& key, const std::string& display_name) {
  return with_display(display_name, [&](Display* display) {
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    if (code == 0) return false;
    fake_key(display, code);
    return true;
  });
}

// Does its own waiting rather than using with_window_of, so a window that is not mapped can be
// asked to close too.
bool close_window_of(pid_t owner, const std::string& title, int timeout_ms, const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return false;
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  Window window = 0;
  for (int waited = 0; waited < timeout_ms && !window; waited += 50) {
    window = find_window(display, owner, title);
    if (!window) usleep(50 * 1000);
  }
  if (window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whichever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  // True means that the request was sent, not that the window has closed: the program may take its
  // time or decline.
  return window != 0;
}

bool destroy_window_of(pid_t owner, const std::string& title, int timeout_ms, const std::string& display_name) {
  return with_window_of(owner, title, timeout_ms, display_name, [](Display* display, Window window) {
    XDestroyWindow(display, window);
    return true;
  });
}

bool screen_size_of(const std::string& display_name, int& width, int& height) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return false;
  // Both sizes come from what the server sent on connecting, so no further request is made. On
  // failure the outputs keep their values.
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  return true;
}

window_frames::window_frames(pid_t owner, const std::string& title, const std::string& display_name)
    : owner_(owner), title_(title), display_(XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str())) {
  int error_base = 0;
  // A base of -1 marks a display without the extension and keeps watch() from ever asking for
  // damage.
  if (display_ && !XDamageQueryExtension(static_cast<Display*>(display_), &event_base_, &error_base)) event_base_ = -1;
  watch();
}

window_frames::~window_frames() {
  if (!display_) return;
  Display* display = static_cast<Display*>(display_);
  // The damage went with the window if the window is gone.
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  if (damage_) XDamageDestroy(display, damage_);
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
}

// Does nothing once a window is watched, so shown() can call it each time. The window first found
// is kept: `damage_` is not cleared when that window goes away.
void window_frames::watch() {
  if (damage_ || !display_ || event_base_ < 0) return;
  Display* display = static_cast<Display*>(display_);
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  if (const Window window = find_window(display, owner_, title_))
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
  XSync(display, False);
  XSetErrorHandler(previous);
}

int window_frames::shown() {
  watch();
  if (!damage_) return shown_;
  Display* display = static_cast<Display*>(display_);
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  bool drawn = false;
  // Takes all waiting events without blocking. However many there are, the count rises by one at
  // most: three drawings since the last call turn 4 into 5.
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    drawn = drawn || event.type == event_base_ + XDamageNotify;
  }
  // Reported once until subtracted: the next drawing reports again.
  if (drawn) {
    XDamageSubtract(display, damage_, None, None);
    ++shown_;
  }
  // False keeps events that arrive during this round trip in the queue, for the next call to
  // count. Discarding them would lose that frame and later ones too, as nothing more is reported
  // until the damage is subtracted.
  XSync(display, False);
  XSetErrorHandler(previous);
  return shown_;
}

// A failed connection leaves a null pointer and is not reported; the destructor then has nothing
// to close.
display_connection::display_connection() : display_(XOpenDisplay(nullptr)) {}

display_connection::~display_connection() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}
