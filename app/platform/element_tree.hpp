// Other programs' windows as their accessibility trees: one cached read of a window's whole subtree, walked here
// into a flat list of elements in pre-order, with the element handles kept until the next read so that an element
// can be pressed by its position in the list. The caption thread alone owns a reader and its handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/desktop.hpp"
#include "quv-core/captions/elements.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

// The ways an element can be pressed, in the order they are tried.
enum class ElementPattern : uint8_t { Invoke = 0, Toggle = 1, ExpandCollapse = 2 };

// One read of a window's subtree with its properties cached. Nodes are handles that stay valid as long as the tree.
class ElementTree {
 public:
  using Node = uint64_t;
  virtual ~ElementTree() = default;

  virtual Node root() = 0;
  // UI Automation control type ids (captions::control_type); none when the property cannot be read.
  virtual std::optional<int32_t> control_type(Node node) = 0;
  // UTF-8; none when the property cannot be read.
  virtual std::optional<std::string> name(Node node) = 0;
  virtual std::optional<std::string> automation_id(Node node) = 0;
  virtual std::optional<std::string> class_name(Node node) = 0;
  // In the order the platform gives them; none when they cannot be fetched. A child that fails is left out.
  virtual std::optional<std::vector<Node>> children(Node node) = 0;

  // Whether the element offers the pattern now (a failed query counts as no).
  virtual bool has_pattern(Node node, ElementPattern pattern) = 0;
  // Invoke, Toggle or Expand; false when the element refuses or has gone.
  virtual bool activate(Node node, ElementPattern pattern) = 0;
};

class AutomationSource {
 public:
  virtual ~AutomationSource() = default;
  // The window's subtree in one request; unavailable naming "the window's tree" when the window has gone or
  // cannot be read.
  virtual PlatformResult<std::unique_ptr<ElementTree>> read_tree(WindowId window) = 0;
};

inline constexpr size_t kMaxTreeElements = 6'000;

// The reader's state: the source (none when it could not be made), and the window and handles of the last
// successful read; handle i belongs to element i.
struct UiaClient {
  std::unique_ptr<AutomationSource> automation = nullptr;
  WindowId window = 0;
  std::unique_ptr<ElementTree> tree = nullptr;
  std::vector<ElementTree::Node> handles = {};
};

// Reads the window's elements in pre-order (each element right before its subtree, siblings in the platform's
// order), at most 6000; a property that cannot be read is empty (the kind Other), a child that cannot be fetched
// is left out. Drops the previous read's handles first, so a failed read leaves none. Fails with unavailable
// naming "UI Automation" without a source, or "the window's tree".
PlatformResult<std::vector<captions::UiaElement>> read_window_tree(UiaClient& client, WindowId window);

// The handle of element `index` of the last read, when that read was of `window`.
std::optional<ElementTree::Node> kept_handle(const UiaClient& client, WindowId window, size_t index);

}  // namespace quv::app
