#include "framework/gtk/hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "quv-core/log/log.hpp"

namespace quv::fw::gtk {

namespace {

constexpr log::Logger kLog{"quv::fw::hotkeys"};

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

// Which modifier bits stand for Alt and Super on this display, and which ones the locks set.
struct XHotkeys::Masks {
  unsigned alt = Mod1Mask;
  unsigned super = Mod4Mask;
  unsigned num_lock = Mod2Mask;
  unsigned scroll_lock = 0;
  // Every combination of the lock bits, none first.
  std::vector<unsigned> lock_states;
  // The bits a press is compared on: the four modifiers a shortcut can name.
  unsigned named() const { return ShiftMask | ControlMask | alt | super; }

  static Masks read(Display* display) {
    Masks masks;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map != nullptr) {
      bool alt_seen = false, super_seen = false, num_seen = false;
      for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
          const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
          if (code == 0) continue;
          const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
          const unsigned bit = 1u << modifier;
          if ((sym == XK_Alt_L || sym == XK_Alt_R) && !alt_seen) masks.alt = bit, alt_seen = true;
          if ((sym == XK_Super_L || sym == XK_Super_R) && !super_seen) masks.super = bit, super_seen = true;
          if (sym == XK_Num_Lock && !num_seen) masks.num_lock = bit, num_seen = true;
          if (sym == XK_Scroll_Lock) masks.scroll_lock = bit;
        }
      }
      XFreeModifiermap(map);
    }
    std::vector<unsigned> locks;
    for (unsigned lock : {static_cast<unsigned>(LockMask), masks.num_lock, masks.scroll_lock}) {
      // A lock bit that is also a named modifier would make the shortcut fire without that modifier.
      if (lock != 0 && (lock & masks.named()) == 0 && std::find(locks.begin(), locks.end(), lock) == locks.end()) {
        locks.push_back(lock);
      }
    }
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
      unsigned state = 0;
      for (size_t i = 0; i < locks.size(); ++i) {
        if (subset & (1u << i)) state |= locks[i];
      }
      masks.lock_states.push_back(state);
    }
    return masks;
  }
};

struct XHotkeys::Grab {
  Hotkey hotkey;
  KeyCode code = 0;  // 0: the key is on no key of the current map
  unsigned modifiers = 0;
  std::function<void()> pressed;
};

// What GDK hands the shortcuts: the root window's X events, and the news of a new keyboard map.
struct XHotkeysEvents {
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
    return static_cast<XHotkeys*>(self)->press(event->xkey.keycode, event->xkey.state) ? GDK_FILTER_REMOVE
                                                                                        : GDK_FILTER_CONTINUE;
  }
  static void keys_changed(GdkKeymap*, gpointer self) { static_cast<XHotkeys*>(self)->regrab_all(); }
};

XHotkeys::XHotkeys() = default;

Result<std::unique_ptr<XHotkeys>> XHotkeys::open() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail("global shortcuts need an X11 display");
  std::unique_ptr<XHotkeys> hotkeys(new XHotkeys());
  hotkeys->masks_ = std::make_unique<Masks>(Masks::read(x_display()));
  gdk_window_add_filter(gdk_get_default_root_window(), &XHotkeysEvents::filter, hotkeys.get());
  hotkeys->keys_changed_handler_ = g_signal_connect(gdk_keymap_get_for_display(display), "keys-changed",
                                                    G_CALLBACK(&XHotkeysEvents::keys_changed), hotkeys.get());
  return hotkeys;
}

XHotkeys::~XHotkeys() {
  for (const auto& [id, grab] : grabs_) ungrab(*grab);
  gdk_window_remove_filter(gdk_get_default_root_window(), &XHotkeysEvents::filter, this);
  g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()), keys_changed_handler_);
}

Result<XHotkeys::Grab> XHotkeys::resolve(const Hotkey& hotkey) const {
  Display* display = x_display();
  const KeySym sym = XStringToKeysym(hotkey.keysym.c_str());
  if (sym == NoSymbol) return fail("unknown key `" + hotkey.key + "`");
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return fail("the key `" + hotkey.key + "` is on no key of this keyboard");
  Grab grab{hotkey, code, 0, {}};
  if (hotkey.modifiers & Hotkey::Ctrl) grab.modifiers |= ControlMask;
  if (hotkey.modifiers & Hotkey::Alt) grab.modifiers |= masks_->alt;
  if (hotkey.modifiers & Hotkey::Shift) grab.modifiers |= ShiftMask;
  if (hotkey.modifiers & Hotkey::Super) grab.modifiers |= masks_->super;
  // A symbol this layout puts only on the key's Shift level comes with Shift.
  if (XkbKeycodeToKeysym(display, code, 0, 0) != sym && XkbKeycodeToKeysym(display, code, 0, 1) == sym) {
    grab.modifiers |= ShiftMask;
  }
  return grab;
}

bool XHotkeys::grab(const Grab& grab) {
  GdkDisplay* display = gdk_display_get_default();
  Display* x = x_display();
  const Window root = DefaultRootWindow(x);
  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : masks_->lock_states) {
    XGrabKey(x, grab.code, grab.modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
  }
  // BadAccess: another client holds one of the combinations. Ungrabbing leaves that client's grab alone.
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    ungrab(grab);
    return false;
  }
  return true;
}

void XHotkeys::ungrab(const Grab& grab) {
  if (grab.code == 0) return;
  GdkDisplay* display = gdk_display_get_default();
  Display* x = x_display();
  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : masks_->lock_states) XUngrabKey(x, grab.code, grab.modifiers | locks, DefaultRootWindow(x));
  // A round trip, so the key is free once this returns, not at the next flush.
  XSync(x, False);
  gdk_x11_display_error_trap_pop_ignored(display);
}

Result<> XHotkeys::add(const Hotkey& hotkey, std::function<void()> pressed) {
  const std::string id = hotkey.x_accelerator();
  if (grabs_.count(id)) return fail("the shortcut is already registered");
  auto resolved = resolve(hotkey);
  if (!resolved) return quv::unexpected(resolved.error());
  if (!grab(*resolved)) return fail("the shortcut is taken by another program");
  resolved->pressed = std::move(pressed);
  grabs_[id] = std::make_unique<Grab>(std::move(*resolved));
  return {};
}

Result<> XHotkeys::remove(const Hotkey& hotkey) {
  auto found = grabs_.find(hotkey.x_accelerator());
  if (found == grabs_.end()) return fail("the shortcut is not registered");
  ungrab(*found->second);
  grabs_.erase(found);
  return {};
}

void XHotkeys::regrab_all() {
  for (const auto& [id, grab] : grabs_) ungrab(*grab);
  *masks_ = Masks::read(x_display());
  for (const auto& [id, grab] : grabs_) {
    auto resolved = resolve(grab->hotkey);
    grab->code = resolved ? resolved->code : 0;
    grab->modifiers = resolved ? resolved->modifiers : 0;
    if (!resolved) {
      kLog.warn("the shortcut {} is on no key of the new keyboard map: {}", id, resolved.error().message);
    } else if (!this->grab(*grab)) {
      kLog.warn("the shortcut {} is taken by another program in the new keyboard map", id);
      grab->code = 0;
    }
  }
}

bool XHotkeys::press(unsigned code, unsigned state) {
  const unsigned modifiers = state & masks_->named();
  for (const auto& [id, grab] : grabs_) {
    if (grab->code != 0 && grab->code == code && grab->modifiers == modifiers) {
      // A copy: the handler may change the shortcuts.
      std::function<void()> pressed = grab->pressed;
      pressed();
      return true;
    }
  }
  return false;
}

}  // namespace quv::fw::gtk
