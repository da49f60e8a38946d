// Other programs' windows through the accessibility bus (AT-SPI): a window of the X display is found as the
// accessible frame of the application with the window's process id (the frame of the window's title, else its
// first), and read element by element. Roles map to the nearest UI Automation control types; an element's "id"
// attribute is its automation id and its "class" attribute its class name; its actions press it.
#pragma once

#include <memory>
#include <string>

#include "app/platform/desktop.hpp"
#include "app/platform/element_tree.hpp"
#include "app/platform/linux/gio.hpp"

namespace quv::app::linux_platform {

// AT-SPI's role numbers as the bus sends them (AtspiRole), to the control type ids of the caption logic; none for
// roles that have no counterpart.
std::optional<int32_t> control_type_of_role(uint32_t role);

class AtspiAutomation final : public AutomationSource {
 public:
  // None when the accessibility bus cannot be reached: its address from the session bus's org.a11y.Bus, or
  // `bus_address` when given (the tests run a bus of their own).
  static std::unique_ptr<AtspiAutomation> connect(std::shared_ptr<Desktop> desktop, const std::string& bus_address = {});

  PlatformResult<std::unique_ptr<ElementTree>> read_tree(WindowId window) override;

  AtspiAutomation(gio::Connection bus, std::shared_ptr<Desktop> desktop)
      : bus_(std::move(bus)), desktop_(std::move(desktop)) {}

 private:
  gio::Connection bus_;
  std::shared_ptr<Desktop> desktop_;
};

}  // namespace quv::app::linux_platform
