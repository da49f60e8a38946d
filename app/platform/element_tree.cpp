#include "app/platform/element_tree.hpp"

#include <limits>
#include <utility>

namespace quv::app {

PlatformResult<std::vector<captions::UiaElement>> read_window_tree(UiaClient& client, WindowId window) {
  client.handles.clear();
  client.tree.reset();
  client.window = 0;
  if (!client.automation) return unexpected(PlatformError::unavailable("UI Automation"));
  auto tree = client.automation->read_tree(window);
  if (!tree) return unexpected(std::move(tree).error());
  if (!*tree) return unexpected(PlatformError::unavailable("the window's tree"));

  std::vector<captions::UiaElement> elements;
  std::vector<ElementTree::Node> handles;
  std::vector<std::pair<ElementTree::Node, uint16_t>> stack = {{(*tree)->root(), 0}};
  while (!stack.empty() && elements.size() < kMaxTreeElements) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    ElementTree& read = **tree;
    captions::UiaElement element;
    element.kind = captions::element_kind_of_control_type(read.control_type(node));
    element.name = read.name(node).value_or(std::string());
    element.automation_id = read.automation_id(node).value_or(std::string());
    element.class_name = read.class_name(node).value_or(std::string());
    element.depth = depth;
    elements.push_back(std::move(element));
    if (auto children = read.children(node)) {
      const uint16_t child_depth = depth == std::numeric_limits<uint16_t>::max() ? depth : depth + 1;
      // Pushed last first, so they come off the stack in their own order.
      for (auto child = children->rbegin(); child != children->rend(); ++child) stack.emplace_back(*child, child_depth);
    }
    handles.push_back(node);
  }
  client.window = window;
  client.tree = std::move(*tree);
  client.handles = std::move(handles);
  return elements;
}

std::optional<ElementTree::Node> kept_handle(const UiaClient& client, WindowId window, size_t index) {
  if (!client.tree || client.window != window || index >= client.handles.size()) return std::nullopt;
  return client.handles[index];
}

}  // namespace quv::app
