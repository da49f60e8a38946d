#include "app/platform/linux/atspi_tree.hpp"

#include <unistd.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace quv::app::linux_platform {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

// The action names that toolkits give each way of pressing.
const std::map<ElementPattern, std::vector<std::string_view>> kActionNames = {
    {ElementPattern::Invoke, {"click", "press", "activate", "jump"}},
    {ElementPattern::Toggle, {"toggle"}},
    {ElementPattern::ExpandCollapse, {"expand or contract", "expand", "open"}},
};

struct Reference {
  std::string bus_name;
  std::string path;
};

// The (so) pairs of an a(so) reply's first member, without null references.
std::vector<Reference> references(GVariant* reply) {
  std::vector<Reference> out;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(so))", &iter);
  const char* name = nullptr;
  const char* path = nullptr;
  while (g_variant_iter_next(iter, "(&s&o)", &name, &path)) {
    if (std::string_view(path) != kNullPath) out.push_back(Reference{name, path});
  }
  g_variant_iter_free(iter);
  return out;
}

std::optional<std::vector<Reference>> children_of(GDBusConnection* bus, const Reference& node) {
  auto reply = gio::call(bus, node.bus_name.c_str(), node.path.c_str(), kAccessible, "GetChildren", nullptr,
                         G_VARIANT_TYPE("(a(so))"));
  if (!reply) return std::nullopt;
  return references(reply->get());
}

std::optional<std::string> name_of(GDBusConnection* bus, const Reference& node) {
  auto value = gio::property(bus, node.bus_name.c_str(), node.path.c_str(), kAccessible, "Name");
  if (!value || !g_variant_is_of_type(value->get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(value->get(), nullptr));
}

class AtspiTree final : public ElementTree {
 public:
  AtspiTree(GDBusConnection* bus, Reference root) : bus_(bus) { nodes_.push_back(Entry{std::move(root), {}, {}}); }

  Node root() override { return 0; }
  std::optional<int32_t> control_type(Node node) override {
    auto reply = call(node, kAccessible, "GetRole", G_VARIANT_TYPE("(u)"));
    if (!reply) return std::nullopt;
    uint32_t role = 0;
    g_variant_get(reply->get(), "(u)", &role);
    return control_type_of_role(role);
  }
  std::optional<std::string> name(Node node) override { return name_of(bus_, nodes_[node].reference); }
  std::optional<std::string> automation_id(Node node) override { return attribute(node, "id"); }
  std::optional<std::string> class_name(Node node) override { return attribute(node, "class"); }
  std::optional<std::vector<Node>> children(Node node) override {
    auto found = children_of(bus_, nodes_[node].reference);
    if (!found) return std::nullopt;
    std::vector<Node> out;
    for (Reference& child : *found) {
      out.push_back(nodes_.size());
      nodes_.push_back(Entry{std::move(child), {}, {}});
    }
    return out;
  }
  bool has_pattern(Node node, ElementPattern pattern) override { return action_index(node, pattern).has_value(); }
  bool activate(Node node, ElementPattern pattern) override {
    const auto index = action_index(node, pattern);
    if (!index) return false;
    auto reply = call(node, kAction, "DoAction", G_VARIANT_TYPE("(b)"), g_variant_new("(i)", *index));
    if (!reply) return false;
    gboolean done = FALSE;
    g_variant_get(reply->get(), "(b)", &done);
    return done != FALSE;
  }

 private:
  struct Entry {
    Reference reference;
    std::optional<std::map<std::string, std::string>> attributes;
    std::optional<std::vector<std::string>> actions;
  };

  PlatformResult<gio::Variant> call(Node node, const char* interface, const char* method, const GVariantType* reply,
                                    GVariant* parameters = nullptr) {
    const Reference& reference = nodes_[node].reference;
    return gio::call(bus_, reference.bus_name.c_str(), reference.path.c_str(), interface, method, parameters, reply);
  }

  std::optional<std::string> attribute(Node node, const std::string& key) {
    Entry& entry = nodes_[node];
    if (!entry.attributes) {
      auto reply = call(node, kAccessible, "GetAttributes", G_VARIANT_TYPE("(a{ss})"));
      if (!reply) return std::nullopt;
      entry.attributes.emplace();
      GVariantIter* iter = nullptr;
      g_variant_get(reply->get(), "(a{ss})", &iter);
      const char* name = nullptr;
      const char* value = nullptr;
      while (g_variant_iter_next(iter, "{&s&s}", &name, &value)) (*entry.attributes)[name] = value;
      g_variant_iter_free(iter);
    }
    auto found = entry.attributes->find(key);
    return found == entry.attributes->end() ? std::string() : found->second;
  }

  std::optional<int32_t> action_index(Node node, ElementPattern pattern) {
    Entry& entry = nodes_[node];
    if (!entry.actions) {
      auto reply = call(node, kAction, "GetActions", G_VARIANT_TYPE("(a(sss))"));
      entry.actions.emplace();
      if (reply) {
        GVariantIter* iter = nullptr;
        g_variant_get(reply->get(), "(a(sss))", &iter);
        const char* name = nullptr;
        while (g_variant_iter_next(iter, "(&s&s&s)", &name, nullptr, nullptr)) entry.actions->push_back(name);
        g_variant_iter_free(iter);
      }
    }
    const auto& wanted = kActionNames.at(pattern);
    for (size_t i = 0; i < entry.actions->size(); ++i) {
      for (std::string_view name : wanted) {
        if ((*entry.actions)[i] == name) return static_cast<int32_t>(i);
      }
    }
    return std::nullopt;
  }

  GDBusConnection* bus_;
  std::vector<Entry> nodes_;
};

std::optional<uint32_t> process_of(GDBusConnection* bus, const std::string& bus_name) {
  auto reply = gio::call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", g_variant_new("(s)", bus_name.c_str()), G_VARIANT_TYPE("(u)"));
  if (!reply) return std::nullopt;
  uint32_t pid = 0;
  g_variant_get(reply->get(), "(u)", &pid);
  return pid;
}

}  // namespace

std::optional<int32_t> control_type_of_role(uint32_t role) {
  namespace type = captions::control_type;
  // AtspiRole values.
  switch (role) {
    case 43: return type::kButton;      // push button
    case 62: return type::kButton;      // toggle button
    case 7: return type::kCheckBox;     // check box
    case 44: return type::kCheckBox;    // radio button
    case 35: return type::kMenuItem;    // menu item
    case 8: return type::kMenuItem;     // check menu item
    case 45: return type::kMenuItem;    // radio menu item
    case 32: return type::kListItem;    // list item
    case 91: return type::kListItem;    // tree item
    case 56: return type::kDataItem;    // table cell
    case 31: return type::kList;        // list
    case 98: return type::kList;        // list box
    case 111: return type::kList;       // log (a live region of lines)
    case 29: return type::kText;        // label
    case 116: return type::kText;       // static text
    case 73: return type::kText;        // paragraph
    case 83: return type::kText;        // heading
    case 99: return type::kGroup;       // grouping
    case 85: return type::kGroup;       // section
    case 39: return type::kPane;        // panel
    case 20: return type::kPane;        // filler
    case 49: return type::kPane;        // scroll pane
    case 53: return type::kPane;        // split pane
    case 95: return type::kDocument;    // web document
    case 82: return type::kDocument;    // document frame
    case 23: return type::kWindow;      // frame
    case 69: return type::kWindow;      // window
    case 16: return type::kWindow;      // dialog
    case 79: return type::kEdit;        // entry
    case 61: return type::kEdit;        // text (an editable text)
    case 27: return type::kImage;       // image
    default: return std::nullopt;
  }
}

std::unique_ptr<AtspiAutomation> AtspiAutomation::connect(std::shared_ptr<Desktop> desktop,
                                                          const std::string& bus_address) {
  if (!desktop) return nullptr;
  std::string address = bus_address;
  if (address.empty()) {
    gio::Error error;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (session == nullptr) return nullptr;
    gio::Connection owned(session);
    // Read only where the desktop runs the accessibility bus: starting it here would switch accessibility on for
    // every program of the session.
    auto reply = gio::call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                           G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START);
    if (!reply) return nullptr;
    const char* text = nullptr;
    g_variant_get(reply->get(), "(&s)", &text);
    address = text;
  }
  auto bus = gio::connect_bus(address);
  if (!bus) return nullptr;
  return std::make_unique<AtspiAutomation>(std::move(*bus), std::move(desktop));
}

PlatformResult<std::unique_ptr<ElementTree>> AtspiAutomation::read_tree(WindowId window) {
  const auto gone = [] { return unexpected(PlatformError::unavailable("the window's tree")); };
  const uint32_t process_id = desktop_->window_process_id(window);
  if (process_id == 0) return gone();
  const std::string title = window_title(*desktop_, window);
  auto applications = children_of(bus_.get(), Reference{kRegistry, kRootPath});
  if (!applications) return gone();
  for (const Reference& application : *applications) {
    if (process_of(bus_.get(), application.bus_name) != process_id) continue;
    auto frames = children_of(bus_.get(), application);
    if (!frames || frames->empty()) continue;
    const Reference* chosen = &frames->front();
    for (const Reference& frame : *frames) {
      if (name_of(bus_.get(), frame) == title) {
        chosen = &frame;
        break;
      }
    }
    return std::unique_ptr<ElementTree>(std::make_unique<AtspiTree>(bus_.get(), *chosen));
  }
  return gone();
}

}  // namespace quv::app::linux_platform
