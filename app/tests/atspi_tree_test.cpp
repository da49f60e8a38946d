// The accessibility-bus reader against a stand-in of the bus's registry and of an application exposing its window
// on a private bus: the window is found by its process and title, read in pre-order with roles mapped to kinds,
// and pressed through its actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/linux/atspi_tree.hpp"
#include "app/tests/dbus_fixture.hpp"
#include "quv-core/captions/recognition.hpp"

namespace quv::app::testing {
namespace {

using captions::ElementKind;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.a11y.atspi.Accessible">
    <method name="GetChildren"><arg type="a(so)" direction="out"/></method>
    <method name="GetRole"><arg type="u" direction="out"/></method>
    <method name="GetAttributes"><arg type="a{ss}" direction="out"/></method>
    <property name="Name" type="s" access="read"/>
  </interface>
  <interface name="org.a11y.atspi.Action">
    <method name="GetActions"><arg type="a(sss)" direction="out"/></method>
    <method name="DoAction"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>)xml";

struct Accessible {
  uint32_t role = 0;
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::string> children;  // object paths
  std::vector<std::string> actions;
};

// The registry's root lists one application (this very connection); the application has two frames.
struct Bus {
  std::map<std::string, Accessible> objects = {
      {"/org/a11y/atspi/accessible/root", {75, "main", {}, {"/app"}, {}}},
      {"/app", {75, "teams", {}, {"/other", "/frame"}, {}}},
      {"/other", {23, "Chat | Microsoft Teams", {}, {}, {}}},
      {"/frame", {23, "Weekly sync | Microsoft Teams", {}, {"/controls", "/captions"}, {}}},
      {"/controls", {39, "", {}, {"/leave", "/more"}, {}}},
      {"/leave", {43, "Leave", {{"id", "hangup-button"}}, {}, {"click"}}},
      {"/more", {62, "More", {{"class", "toolbar-button"}}, {}, {"press", "toggle"}}},
      {"/captions", {111, "Live captions", {}, {"/item"}, {}}},
      {"/item", {32, "", {}, {"/speaker", "/said"}, {}}},
      {"/speaker", {29, "Ana Ruiz", {}, {}, {}}},
      {"/said", {73, "Good morning", {}, {}, {}}},
  };
  std::mutex mutex;
  std::vector<std::string> done;  // "path action"
};

void handle_call(GDBusConnection* connection, const char*, const char* path, const char*, const char* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  Bus& bus = *static_cast<Bus*>(data);
  const Accessible& object = bus.objects.at(path);
  const std::string_view name = method;
  if (name == "GetChildren") {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
    for (const std::string& child : object.children) {
      g_variant_builder_add(&children, "(so)", g_dbus_connection_get_unique_name(connection), child.c_str());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(so))", &children));
  } else if (name == "GetRole") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", object.role));
  } else if (name == "GetAttributes") {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    for (const auto& [key, value] : object.attributes) g_variant_builder_add(&attributes, "{ss}", key.c_str(), value.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{ss})", &attributes));
  } else if (name == "GetActions") {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("a(sss)"));
    for (const std::string& action : object.actions) g_variant_builder_add(&actions, "(sss)", action.c_str(), "", "");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(sss))", &actions));
  } else {
    int32_t index = 0;
    g_variant_get(parameters, "(i)", &index);
    std::lock_guard lock(bus.mutex);
    bus.done.push_back(std::string(path) + " " + object.actions.at(static_cast<size_t>(index)));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
  }
}

GVariant* handle_property(GDBusConnection*, const char*, const char* path, const char*, const char*, GError**,
                          gpointer data) {
  return g_variant_new_string(static_cast<Bus*>(data)->objects.at(path).name.c_str());
}

const GDBusInterfaceVTable kVTable = {handle_call, handle_property, nullptr, {}};

TEST(AtspiReader, FindsTheWindowsFrameByProcessAndTitleAndReadsIt) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  Bus state;
  FakeService registry(bus.address(), "org.a11y.atspi.Registry", kIntrospection,
                       [&state](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                         for (const auto& [path, object] : state.objects) {
                           for (int i = 0; interfaces[i] != nullptr; ++i) {
                             g_dbus_connection_register_object(connection, path.c_str(), interfaces[i], &kVTable,
                                                               &state, nullptr, nullptr);
                           }
                         }
                       });
  ASSERT_TRUE(registry.ok());

  auto desktop = std::make_shared<fake::FakeDesktop>();
  desktop->add_window(7, {.process_id = static_cast<uint32_t>(::getpid()), .text = "Weekly sync | Microsoft Teams"});
  desktop->add_window(8, {.process_id = 1, .text = "some other program"});
  UiaClient client{linux_platform::AtspiAutomation::connect(desktop, bus.address())};
  ASSERT_NE(client.automation, nullptr);

  auto elements = read_window_tree(client, 7);
  ASSERT_TRUE(elements.has_value()) << elements.error().message();
  std::vector<std::tuple<std::string, uint16_t, ElementKind, std::string>> read;
  for (const auto& element : *elements) {
    read.emplace_back(element.name, element.depth, element.kind, element.automation_id + "|" + element.class_name);
  }
  EXPECT_EQ(read, (std::vector<std::tuple<std::string, uint16_t, ElementKind, std::string>>{
                      {"Weekly sync | Microsoft Teams", 0, ElementKind::Window, "|"},
                      {"", 1, ElementKind::Pane, "|"},
                      {"Leave", 2, ElementKind::Button, "hangup-button|"},
                      {"More", 2, ElementKind::Button, "|toolbar-button"},
                      {"Live captions", 1, ElementKind::List, "|"},
                      {"", 2, ElementKind::ListItem, "|"},
                      {"Ana Ruiz", 3, ElementKind::Text, "|"},
                      {"Good morning", 3, ElementKind::Text, "|"}}));
  EXPECT_TRUE(captions::in_call_button_present(captions::MeetingApp::Teams, *elements));
  const auto region = captions::captions_region_present(captions::MeetingApp::Teams, *elements);
  ASSERT_EQ(region, 4u);
  EXPECT_EQ(captions::caption_lines(captions::MeetingApp::Teams, *elements, *region),
            (std::vector<captions::CaptionLine>{{"Ana Ruiz", "Good morning"}}));

  // "More" offers a press before a toggle: Invoke comes first.
  const auto more = kept_handle(client, 7, 3);
  ASSERT_TRUE(more.has_value());
  EXPECT_TRUE(client.tree->has_pattern(*more, ElementPattern::Invoke));
  EXPECT_FALSE(client.tree->has_pattern(*more, ElementPattern::ExpandCollapse));
  EXPECT_TRUE(client.tree->activate(*more, ElementPattern::Toggle));
  {
    std::lock_guard lock(state.mutex);
    EXPECT_EQ(state.done, (std::vector<std::string>{"/more toggle"}));
  }
  // A window of a process that exposes nothing cannot be read.
  EXPECT_EQ(read_window_tree(client, 8).error().message(), "unavailable: the window's tree");
}

TEST(AtspiReader, RolesMapToTheNearestControlTypes) {
  namespace type = captions::control_type;
  EXPECT_EQ(linux_platform::control_type_of_role(43), type::kButton);
  EXPECT_EQ(linux_platform::control_type_of_role(56), type::kDataItem);
  EXPECT_EQ(linux_platform::control_type_of_role(79), type::kEdit);
  EXPECT_EQ(linux_platform::control_type_of_role(0), std::nullopt);
}

}  // namespace
}  // namespace quv::app::testing
