#include "platform/x11_key_hook.hpp"

#include <fcntl.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/named_thread.hpp"

// Xlib's macros (None, Status, Bool...) would shadow names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace zuvo::platform {

namespace {

// How often the wanted grabs are compared with those in place.
constexpr int kGrabCheckMs = 200;

std::vector<KeySym> symbols_of(ChordKey key) {
  switch (key) {
    case ChordKey::Ctrl: return {XK_Control_L, XK_Control_R};
    case ChordKey::Shift: return {XK_Shift_L, XK_Shift_R};
    case ChordKey::Super: return {XK_Super_L, XK_Super_R};
    case ChordKey::Space: return {XK_space};
    default: return {};
  }
}

ChordKey key_of(KeySym symbol) {
  switch (symbol) {
    case XK_Control_L:
    case XK_Control_R: return ChordKey::Ctrl;
    case XK_Shift_L:
    case XK_Shift_R: return ChordKey::Shift;
    case XK_Super_L:
    case XK_Super_R: return ChordKey::Super;
    case XK_space: return ChordKey::Space;
    default: return ChordKey::Other;
  }
}

}  // namespace

struct X11KeyHook::Display {
  ::Display* x = nullptr;
  int xi_opcode = 0;
  int master_keyboard = 0;
  std::set<int> injecting_devices;
  bool accept_injected = false;
  unsigned num_lock_mask = 0;
  unsigned super_mask = Mod4Mask;
  std::vector<KeyGrab> grabs;
  std::set<int> down_keycodes;

  ~Display() {
    if (x) XCloseDisplay(x);
  }

  // Which modifier bits Num Lock and Super set on this server.
  void read_modifier_masks() {
    XModifierKeymap* map = XGetModifierMapping(x);
    if (!map) return;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
        if (code == 0) continue;
        KeySym symbol = XkbKeycodeToKeysym(x, code, 0, 0);
        if (symbol == XK_Num_Lock) num_lock_mask = 1U << modifier;
        if ((symbol == XK_Super_L || symbol == XK_Super_R) && modifier >= Mod1MapIndex) super_mask = 1U << modifier;
      }
    }
    XFreeModifiermap(map);
  }

  void read_devices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(x, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
      if (devices[i].use == XIMasterKeyboard && master_keyboard == 0) master_keyboard = devices[i].deviceid;
      // The XTEST devices carry what programs inject (xdotool, remote tools).
      if (devices[i].name && std::strstr(devices[i].name, "XTEST")) injecting_devices.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
  }

  // Each grab in its four variants: with and without Caps Lock and Num Lock.
  std::vector<XIGrabModifiers> variants_of(const KeyGrab& grab) const {
    unsigned base = (grab.ctrl ? ControlMask : 0) | (grab.shift ? ShiftMask : 0) | (grab.super ? super_mask : 0);
    std::set<unsigned> masks{base, base | LockMask, base | num_lock_mask, base | LockMask | num_lock_mask};
    std::vector<XIGrabModifiers> out;
    for (unsigned mask : masks) out.push_back({.modifiers = static_cast<int>(mask), .status = 0});
    return out;
  }

  void set_grabs(const std::vector<KeyGrab>& wanted) {
    if (wanted == grabs || master_keyboard == 0) return;
    Window root = DefaultRootWindow(x);
    for (const auto& grab : grabs) {
      auto modifiers = variants_of(grab);
      for (KeySym symbol : symbols_of(grab.key)) {
        if (KeyCode code = XKeysymToKeycode(x, symbol)) {
          XIUngrabKeycode(x, master_keyboard, code, root, static_cast<int>(modifiers.size()), modifiers.data());
        }
      }
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    // While a grab of ours is active the server gives its raw events to us only through the grab,
    // not through the root window's selection: without them the completing key's release is
    // never seen and the chord never lets go.
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{.deviceid = master_keyboard, .mask_len = sizeof bits, .mask = bits};
    for (const auto& grab : wanted) {
      for (KeySym symbol : symbols_of(grab.key)) {
        KeyCode code = XKeysymToKeycode(x, symbol);
        if (code == 0) continue;
        // A key another program grabbed already is answered in `status`, not as an X error.
        auto modifiers = variants_of(grab);
        XIGrabKeycode(x, master_keyboard, code, root, XIGrabModeAsync, XIGrabModeAsync, False, &mask,
                      static_cast<int>(modifiers.size()), modifiers.data());
      }
    }
    grabs = wanted;
    XFlush(x);
  }
};

std::expected<std::unique_ptr<X11KeyHook>, std::string> X11KeyHook::start(KeyHookCallbacks callbacks,
                                                                           bool accept_injected) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return std::unexpected(std::string("no X11 display (DISPLAY is not set)"));
  std::unique_ptr<X11KeyHook> hook(new X11KeyHook());
  hook->display_ = std::make_unique<Display>();
  auto& display = *hook->display_;
  display.x = XOpenDisplay(name);
  if (!display.x) return std::unexpected("the X11 display " + std::string(name) + " did not open");
  int event = 0, error = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(display.x, "XInputExtension", &display.xi_opcode, &event, &error) ||
      XIQueryVersion(display.x, &major, &minor) != Success || (major == 2 && minor < 1)) {
    return std::unexpected(std::string("the X11 display has no XInput 2.1"));
  }
  display.accept_injected = accept_injected;
  display.read_devices();
  display.read_modifier_masks();
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{.deviceid = XIAllMasterDevices, .mask_len = sizeof bits, .mask = bits};
  XISelectEvents(display.x, DefaultRootWindow(display.x), &mask, 1);
  XSync(display.x, False);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(std::string("no wake-up pipe"));
  hook->wake_read_.reset(pipe_ends[0]);
  hook->wake_write_.reset(pipe_ends[1]);
  hook->callbacks_ = std::move(callbacks);
  // The grabs are in force before the hook is handed back: a chord pressed before the thread's
  // first turn would otherwise type its key into the focused window.
  if (hook->callbacks_.grabs) display.set_grabs(hook->callbacks_.grabs());
  XSync(display.x, False);
  try {
    hook->thread_ = std::thread([raw = hook.get()] {
      name_this_thread("zuvo-dictation-hook");
      raw->run();
    });
  } catch (const std::system_error& failure) {
    return std::unexpected("the hook's thread did not start: " + std::string(failure.what()));
  }
  return hook;
}

void X11KeyHook::run() {
  auto& display = *display_;
  int connection = ConnectionNumber(display.x);
  while (!stopping_.load()) {
    if (callbacks_.grabs) display.set_grabs(callbacks_.grabs());
    while (XPending(display.x) > 0) {
      XEvent event;
      XNextEvent(display.x, &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != display.xi_opcode || !XGetEventData(display.x, cookie)) {
        continue;
      }
      if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        bool injected = display.injecting_devices.contains(raw->sourceid);
        if (!injected || display.accept_injected) {
          bool down = cookie->evtype == XI_RawKeyPress;
          // Auto-repeat comes as presses of a key that is down already, flagged or not.
          bool repeat = down && ((raw->flags & XIKeyRepeat) != 0 || display.down_keycodes.contains(raw->detail));
          if (down) display.down_keycodes.insert(raw->detail);
          else display.down_keycodes.erase(raw->detail);
          ChordKey key = key_of(XkbKeycodeToKeysym(display.x, static_cast<KeyCode>(raw->detail), 0, 0));
          if (callbacks_.on_key) callbacks_.on_key(key, down, repeat);
        }
      }
      // The grabbed keys' own events end here: no other program sees them.
      XFreeEventData(display.x, cookie);
    }
    XFlush(display.x);
    pollfd waits[2] = {{connection, POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(waits, 2, kGrabCheckMs) < 0 && errno != EINTR) break;
    if (waits[0].revents & (POLLHUP | POLLERR)) break;
  }
}

X11KeyHook::~X11KeyHook() {
  stopping_ = true;
  if (wake_write_) (void)::write(wake_write_.get(), "x", 1);
  if (thread_.joinable()) thread_.join();
}

}  // namespace zuvo::platform
