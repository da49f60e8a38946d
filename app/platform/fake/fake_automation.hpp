// A scriptable accessibility bus: the element trees of windows as fixtures (JSON, in UI Automation's terms), presses
// that are recorded and can change a window's tree, windows that vanish, and a reader that cannot be made.
//
// A fixture node: {"type": "Button", "name": "Leave", "automation_id": "hangup-button", "class_name": "",
//                  "patterns": ["invoke", "toggle", "expand"], "children": [...]}
// Every member is optional; "type" is a control type name (Button, SplitButton, CheckBox, MenuItem, ListItem,
// DataItem, List, Text, Group, Pane, Document, Window, Custom, Edit, Image) or missing for one that cannot be read,
// and a "name" of null cannot be read either.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/element_tree.hpp"
#include "app/platform/live_captions.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app::fake {

struct FakeNode {
  std::optional<int32_t> control_type = std::nullopt;
  std::optional<std::string> name = std::string();
  std::string automation_id = {};
  std::string class_name = {};
  std::vector<ElementPattern> patterns = {};
  std::vector<FakeNode> children = {};
};

// A node built in code: a control type id, a name, an automation id and children.
inline FakeNode element(std::optional<int32_t> control_type, std::optional<std::string> name = std::string(),
                        std::string automation_id = {}, std::vector<FakeNode> children = {}) {
  FakeNode node;
  node.control_type = control_type;
  node.name = std::move(name);
  node.automation_id = std::move(automation_id);
  node.children = std::move(children);
  return node;
}

inline std::optional<int32_t> control_type_named(std::string_view name) {
  namespace type = captions::control_type;
  static const std::map<std::string_view, int32_t> kTypes = {
      {"Button", type::kButton},     {"SplitButton", type::kSplitButton}, {"CheckBox", type::kCheckBox},
      {"MenuItem", type::kMenuItem}, {"ListItem", type::kListItem},       {"DataItem", type::kDataItem},
      {"List", type::kList},         {"Text", type::kText},               {"Group", type::kGroup},
      {"Pane", type::kPane},         {"Document", type::kDocument},       {"Window", type::kWindow},
      {"Custom", type::kCustom},     {"Edit", type::kEdit},               {"Image", type::kImage},
  };
  auto found = kTypes.find(name);
  if (found == kTypes.end()) throw std::runtime_error("fixture: unknown control type " + std::string(name));
  return found->second;
}

inline FakeNode fake_node_from(const json::Value& value) {
  FakeNode node;
  if (auto type = value.find("type"); type != value.end()) node.control_type = control_type_named(type->get<std::string>());
  if (auto name = value.find("name"); name != value.end()) {
    node.name = name->is_null() ? std::nullopt : std::optional<std::string>(name->get<std::string>());
  }
  node.automation_id = value.value("automation_id", "");
  node.class_name = value.value("class_name", "");
  if (auto patterns = value.find("patterns"); patterns != value.end()) {
    for (const auto& pattern : *patterns) {
      const std::string text = pattern.get<std::string>();
      node.patterns.push_back(text == "invoke" ? ElementPattern::Invoke
                              : text == "toggle" ? ElementPattern::Toggle
                                                 : ElementPattern::ExpandCollapse);
    }
  }
  if (auto children = value.find("children"); children != value.end()) {
    for (const auto& child : *children) node.children.push_back(fake_node_from(child));
  }
  return node;
}

inline FakeNode parse_fake_tree(std::string_view text) {
  auto value = json::parse(text);
  if (!value) throw std::runtime_error("fixture: " + value.error().message);
  return fake_node_from(*value);
}

inline FakeNode load_fake_tree(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("fixture: cannot read " + path);
  std::stringstream text;
  text << file.rdbuf();
  return parse_fake_tree(text.str());
}

// One press as the fake saw it.
struct FakePress {
  WindowId window = 0;
  std::string name;
  ElementPattern pattern = ElementPattern::Invoke;
  bool operator==(const FakePress&) const = default;
};

class FakeAutomation;

// A window's tree as a flat table, made once when the tree is set: a node handle is its position there. Reads
// share it, as a platform's cached snapshot of a subtree is read many times over.
struct FakeTable {
  struct Entry {
    FakeNode node;  // without its children
    std::vector<ElementTree::Node> children;
  };
  std::vector<Entry> nodes;
};

inline ElementTree::Node add_to_table(FakeTable& table, const FakeNode& source) {
  const ElementTree::Node index = table.nodes.size();
  // The node's own fields only: its children come as entries of their own.
  FakeNode own;
  own.control_type = source.control_type;
  own.name = source.name;
  own.automation_id = source.automation_id;
  own.class_name = source.class_name;
  own.patterns = source.patterns;
  table.nodes.push_back(FakeTable::Entry{std::move(own), {}});
  for (const FakeNode& child : source.children) {
    const ElementTree::Node child_index = add_to_table(table, child);
    table.nodes[index].children.push_back(child_index);
  }
  return index;
}

inline std::shared_ptr<const FakeTable> fake_table(const FakeNode& root) {
  auto table = std::make_shared<FakeTable>();
  add_to_table(*table, root);
  return table;
}

// One read of a window's table.
class FakeElementTree final : public ElementTree {
 public:
  FakeElementTree(FakeAutomation& bus, WindowId window, std::shared_ptr<const FakeTable> table)
      : bus_(bus), window_(window), table_(std::move(table)) {}

  Node root() override { return 0; }
  std::optional<int32_t> control_type(Node node) override { return entry(node).node.control_type; }
  std::optional<std::string> name(Node node) override { return entry(node).node.name; }
  std::optional<std::string> automation_id(Node node) override { return entry(node).node.automation_id; }
  std::optional<std::string> class_name(Node node) override { return entry(node).node.class_name; }
  std::optional<std::vector<Node>> children(Node node) override { return entry(node).children; }
  bool has_pattern(Node node, ElementPattern pattern) override {
    const auto& patterns = entry(node).node.patterns;
    return std::find(patterns.begin(), patterns.end(), pattern) != patterns.end();
  }
  inline bool activate(Node node, ElementPattern pattern) override;

 private:
  const FakeTable::Entry& entry(Node node) const { return table_->nodes[node]; }

  FakeAutomation& bus_;
  WindowId window_;
  std::shared_ptr<const FakeTable> table_;
};

class FakeAutomation final : public AutomationSource {
 public:
  // The window's tree from now on; a window without one cannot be read.
  void set_tree(WindowId window, FakeNode tree) {
    std::lock_guard lock(mutex_);
    trees_[window] = fake_table(tree);
  }
  void remove_tree(WindowId window) {
    std::lock_guard lock(mutex_);
    trees_.erase(window);
  }
  // Pressing the element named `name` in `window` makes `after` the window's tree.
  void on_press(WindowId window, std::string name, FakeNode after) {
    std::lock_guard lock(mutex_);
    press_effects_[{window, std::move(name)}] = fake_table(after);
  }
  // Presses of the element named `name` fail (the element vanished).
  void fail_presses_of(std::string name) {
    std::lock_guard lock(mutex_);
    failing_.push_back(std::move(name));
  }

  PlatformResult<std::unique_ptr<ElementTree>> read_tree(WindowId window) override {
    std::lock_guard lock(mutex_);
    ++reads_;
    auto found = trees_.find(window);
    if (found == trees_.end()) return unexpected(PlatformError::unavailable("the window's tree"));
    return std::unique_ptr<ElementTree>(std::make_unique<FakeElementTree>(*this, window, found->second));
  }

  std::vector<FakePress> presses() const {
    std::lock_guard lock(mutex_);
    return presses_;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

  // For FakeElementTree.
  bool press(WindowId window, const std::string& name, ElementPattern pattern) {
    std::lock_guard lock(mutex_);
    if (std::find(failing_.begin(), failing_.end(), name) != failing_.end()) return false;
    presses_.push_back(FakePress{window, name, pattern});
    if (auto effect = press_effects_.find({window, name}); effect != press_effects_.end()) {
      trees_[window] = effect->second;
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::map<WindowId, std::shared_ptr<const FakeTable>> trees_;
  std::map<std::pair<WindowId, std::string>, std::shared_ptr<const FakeTable>> press_effects_;
  std::vector<std::string> failing_;
  std::vector<FakePress> presses_;
  int reads_ = 0;
};

bool FakeElementTree::activate(Node node, ElementPattern pattern) {
  if (!has_pattern(node, pattern)) return false;
  return bus_.press(window_, entry(node).node.name.value_or(""), pattern);
}

// Starts programs and injects keys by recording them; either can be told to fail.
class FakeLiveCaptions final : public ProgramLauncher, public KeyboardInput {
 public:
  PlatformResult<void> start_detached(const std::filesystem::path& program) override {
    std::lock_guard lock(mutex_);
    started_.push_back(program);
    if (!program_starts) return unexpected(PlatformError::unavailable("CreateProcess"));
    return {};
  }
  PlatformResult<size_t> send(std::span<const KeyInput> inputs) override {
    std::lock_guard lock(mutex_);
    sent_.insert(sent_.end(), inputs.begin(), inputs.end());
    return std::min(inputs.size(), keys_inserted);
  }
  std::vector<std::filesystem::path> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<KeyInput> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

  bool program_starts = true;
  size_t keys_inserted = 6;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> started_;
  std::vector<KeyInput> sent_;
};

}  // namespace quv::app::fake
