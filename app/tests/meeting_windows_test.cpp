// Finding meeting windows and reading their trees: the window scan's candidate test and its limits, and the walk of
// an accessibility tree into elements in pre-order with the handles kept for pressing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/platform/meeting_windows.hpp"
#include "app/tests/caption_fixture.hpp"

namespace quv::app::testing {
namespace {

using captions::ElementKind;
using captions::MeetingApp;
using fake::FakeNode;
namespace type = captions::control_type;

constexpr MeetingApp kBoth[] = {MeetingApp::Teams, MeetingApp::Zoom};
constexpr MeetingApp kLiveOnly[] = {MeetingApp::LiveCaptions};

TEST(MeetingWindowScan, KeepsVisibleWindowsOfAllowedMeetingProgramsInZOrder) {
  fake::FakeDesktop desktop;
  fake::FakeProcessInfo processes;
  processes.paths = {{1, "C:\\Apps\\MS-Teams.EXE"}, {2, "/usr/bin/zoom"},   {3, "C:/Windows/System32/LiveCaptions.exe"},
                     {4, "C:\\Program Files\\Notepad.exe"}, {5, "C:\\Apps\\"}, {6, " Zoom.exe "}};
  desktop.add_window(10, {.process_id = 1, .text = "Sync | Microsoft Teams"});
  desktop.add_window(11, {.process_id = 1, .text = "minimised", .minimized = true});
  desktop.add_window(12, {.process_id = 1, .text = "hidden", .visible = false});
  desktop.add_window(13, {.process_id = 2, .text = std::nullopt});
  desktop.add_window(14, {.process_id = 3, .text = "Live captions"});
  desktop.add_window(15, {.process_id = 4, .text = "notes"});
  desktop.add_window(16, {.process_id = 5, .text = "a path that ends in a separator"});
  desktop.add_window(17, {.process_id = 0, .text = "no process"});
  desktop.add_window(18, {.process_id = 99, .text = "cannot be opened"});
  desktop.add_window(19, {.process_id = 6, .text = "Zoom Meeting"});

  EXPECT_EQ(scan_meeting_windows(desktop, processes, kBoth),
            (std::vector<MeetingWindow>{{"Sync | Microsoft Teams", 10, MeetingApp::Teams}, {"", 13, MeetingApp::Zoom},
                                        {"Zoom Meeting", 19, MeetingApp::Zoom}}));
  EXPECT_EQ(scan_meeting_windows(desktop, processes, kLiveOnly),
            (std::vector<MeetingWindow>{{"Live captions", 14, MeetingApp::LiveCaptions}}));
  EXPECT_TRUE(scan_meeting_windows(desktop, processes, {}).empty());
}

TEST(MeetingWindowScan, ExaminesTheFirst512WindowsAndCutsLongTitles) {
  fake::FakeDesktop desktop;
  fake::FakeProcessInfo processes;
  processes.paths[1] = "Zoom.exe";
  std::string title;
  for (int i = 0; i < 3000; ++i) title += static_cast<char>('a' + i % 26);
  for (WindowId id = 1; id <= 513; ++id) desktop.add_window(id, {.process_id = 1, .text = title});
  const auto found = scan_meeting_windows(desktop, processes, kBoth);
  ASSERT_EQ(found.size(), 512u);
  EXPECT_EQ(found.back().window, 512u);
  EXPECT_EQ(found.front().title, title.substr(0, 2047));
}

FakeNode node(int32_t control_type, std::string name, std::vector<FakeNode> children = {}) {
  return fake::element(control_type, std::move(name), "", std::move(children));
}

TEST(TreeWalk, ElementsComeInPreOrderWithDepthsAndKinds) {
  auto bus = std::make_unique<fake::FakeAutomation>();
  FakeNode unreadable = node(type::kSplitButton, "");
  unreadable.name = std::nullopt;
  bus->set_tree(1, node(type::kWindow, "root",
                        {node(type::kPane, "A", {node(type::kEdit, "C"), unreadable}), node(type::kDataItem, "B"),
                         fake::element(std::nullopt, "no type")}));
  UiaClient client{std::move(bus)};
  auto elements = read_window_tree(client, 1);
  ASSERT_TRUE(elements.has_value());
  std::vector<std::tuple<std::string, uint16_t, ElementKind>> read;
  for (const auto& element : *elements) read.emplace_back(element.name, element.depth, element.kind);
  EXPECT_EQ(read, (std::vector<std::tuple<std::string, uint16_t, ElementKind>>{
                      {"root", 0, ElementKind::Window},
                      {"A", 1, ElementKind::Pane},
                      {"C", 2, ElementKind::Other},
                      {"", 2, ElementKind::Button},
                      {"B", 1, ElementKind::ListItem},
                      {"no type", 1, ElementKind::Other}}));
  EXPECT_EQ(client.handles.size(), 6u);
  EXPECT_TRUE(kept_handle(client, 1, 5).has_value());
  EXPECT_FALSE(kept_handle(client, 1, 6).has_value());
  EXPECT_FALSE(kept_handle(client, 2, 0).has_value());  // handles belong to the window they were read from
}

TEST(TreeWalk, ReadsAtMost6000Elements) {
  auto bus = std::make_unique<fake::FakeAutomation>();
  FakeNode root = node(type::kWindow, "root");
  for (int i = 0; i < 70; ++i) {
    FakeNode group = node(type::kGroup, "g");
    for (int j = 0; j < 99; ++j) group.children.push_back(node(type::kText, "t"));
    root.children.push_back(std::move(group));
  }
  bus->set_tree(1, root);  // 7001 elements
  UiaClient client{std::move(bus)};
  auto elements = read_window_tree(client, 1);
  ASSERT_TRUE(elements.has_value());
  EXPECT_EQ(elements->size(), 6000u);
  EXPECT_EQ(client.handles.size(), 6000u);
}

TEST(TreeWalk, AFailedReadLeavesNoHandles) {
  auto bus = std::make_unique<fake::FakeAutomation>();
  bus->set_tree(1, node(type::kWindow, "root"));
  UiaClient client{std::move(bus)};
  ASSERT_TRUE(read_window_tree(client, 1).has_value());
  auto gone = read_window_tree(client, 2);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message(), "unavailable: the window's tree");
  EXPECT_TRUE(client.handles.empty());
  EXPECT_FALSE(kept_handle(client, 1, 0).has_value());

  UiaClient without;
  EXPECT_EQ(read_window_tree(without, 1).error().message(), "unavailable: UI Automation");
}

}  // namespace
}  // namespace quv::app::testing
