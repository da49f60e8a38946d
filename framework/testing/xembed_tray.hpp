// A desktop's XEmbed system tray for tests: a panel window on the X display that owns the system tray selection,
// takes in the icons that ask to dock (reparented into it, 32 × 32 each, side by side, a size they cannot change)
// and notices when they leave; a user's pointer (XTEST) clicks the icons. Events are read when the test calls
// `process`, so a test that waits with a pump of its own calls it from there.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/types.hpp"

namespace quv::fw::testing {

class XEmbedTray {
 public:
  // The panel's place on the display's first screen.
  static constexpr Rect kPanel{{1000, 900}, {200, 40}};
  static constexpr uint16_t kIconSize = 32;

  XEmbedTray() : x_(xcb_connect(nullptr, &screen_number_)) {
    if (xcb_connection_has_error(x_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x_));
    for (int i = 0; i < screen_number_; ++i) xcb_screen_next(&screens);
    screen_ = screens.data;
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen_number_));
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = atom("_XEMBED");
    panel_ = xcb_generate_id(x_);
    // As an embedder, the panel decides the size and place of what it holds.
    const uint32_t values[] = {screen_->white_pixel,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, panel_, screen_->root, kPanel.position.x, kPanel.position.y,
                      static_cast<uint16_t>(kPanel.size.width), static_cast<uint16_t>(kPanel.size.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const uint32_t horizontal = 0;
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, panel_, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL,
                        32, 1, &horizontal);
    const uint32_t icon_size = kIconSize;
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, panel_, atom("_NET_SYSTEM_TRAY_ICON_SIZE"), XCB_ATOM_CARDINAL, 32,
                        1, &icon_size);
    xcb_map_window(x_, panel_);
    xcb_set_selection_owner(x_, panel_, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, selection), nullptr);
    owned_ = owner != nullptr && owner->owner == panel_;
    free(owner);
    // Icons made before the tray came look for it on this announcement.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen_->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = panel_;
    xcb_send_event(x_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(x_);
  }
  ~XEmbedTray() { xcb_disconnect(x_); }
  XEmbedTray(const XEmbedTray&) = delete;
  XEmbedTray& operator=(const XEmbedTray&) = delete;

  bool ok() const { return screen_ != nullptr && owned_; }

  // Takes in the icons that asked to dock since the last call and notes those that left.
  void process() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == opcode_ && message->data.data32[1] == 0) dock(message->data.data32[2]);
      } else if (type == XCB_CONFIGURE_REQUEST) {
        // Icons keep the tray's size and place, whatever they ask for.
        fit(reinterpret_cast<xcb_configure_request_event_t*>(event)->window);
      } else if (type == XCB_MAP_REQUEST) {
        const xcb_window_t icon = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
        if (std::find(icons_.begin(), icons_.end(), icon) != icons_.end()) xcb_map_window(x_, icon);
        xcb_flush(x_);
      } else if (type == XCB_UNMAP_NOTIFY) {
        leave(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
      } else if (type == XCB_DESTROY_NOTIFY) {
        leave(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
      }
      free(event);
    }
  }

  // The icons in the tray, in the order they came.
  const std::vector<xcb_window_t>& icons() const { return icons_; }

  // Where an icon is on the screen.
  std::optional<Rect> place(xcb_window_t icon) {
    auto* geometry = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, icon), nullptr);
    if (geometry == nullptr) return std::nullopt;
    auto* at = xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, icon, screen_->root, 0, 0), nullptr);
    std::optional<Rect> out;
    if (at != nullptr) out = Rect{{at->dst_x, at->dst_y}, {geometry->width, geometry->height}};
    free(at);
    free(geometry);
    return out;
  }

  // A click of the pointer's button (1 left, 2 middle, 3 right) at a screen point.
  void click(PhysicalPosition point, uint8_t button) {
    xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<int16_t>(point.x),
                        static_cast<int16_t>(point.y), 0);
    xcb_test_fake_input(x_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }

 private:
  xcb_atom_t atom(std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t out = reply != nullptr ? reply->atom : XCB_NONE;
    free(reply);
    return out;
  }

  // Embeds the icon as an XEmbed embedder does: reparented, sized, mapped, and told who holds it.
  void dock(xcb_window_t icon) {
    if (std::find(icons_.begin(), icons_.end(), icon) != icons_.end()) return;
    // Should the tray go first, the icon goes back to the root window rather than with it.
    xcb_change_save_set(x_, XCB_SET_MODE_INSERT, icon);
    xcb_reparent_window(x_, icon, panel_, 0, 0);
    icons_.push_back(icon);
    fit(icon);
    xcb_map_window(x_, icon);
    xcb_client_message_event_t notify{};
    notify.response_type = XCB_CLIENT_MESSAGE;
    notify.format = 32;
    notify.window = icon;
    notify.type = xembed_;
    notify.data.data32[0] = XCB_CURRENT_TIME;
    notify.data.data32[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
    notify.data.data32[3] = panel_;
    xcb_send_event(x_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(x_);
  }

  // The icon at its slot, the tray's size.
  void fit(xcb_window_t icon) {
    auto found = std::find(icons_.begin(), icons_.end(), icon);
    if (found == icons_.end()) return;
    const uint32_t slot[] = {static_cast<uint32_t>(4 + (found - icons_.begin()) * (kIconSize + 4)), 4, kIconSize,
                             kIconSize};
    xcb_configure_window(x_, icon,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         slot);
    xcb_flush(x_);
  }

  void leave(xcb_window_t icon) { icons_.erase(std::remove(icons_.begin(), icons_.end(), icon), icons_.end()); }

  void sync() { free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

  int screen_number_ = 0;
  xcb_connection_t* x_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t panel_ = XCB_NONE;
  xcb_atom_t opcode_ = XCB_NONE;
  xcb_atom_t xembed_ = XCB_NONE;
  bool owned_ = false;
  std::vector<xcb_window_t> icons_;
};

}  // namespace quv::fw::testing
