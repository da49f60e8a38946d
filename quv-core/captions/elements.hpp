// What the caption logic reads of a meeting window: the meeting sources, the coarse kinds of the elements of an
// accessibility tree, and one element of a flat read of that tree in pre-order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quv::captions {

enum class MeetingApp : uint8_t { Teams = 0, Zoom = 1, LiveCaptions = 2 };

// "teams", "zoom", "live_captions".
std::string_view meeting_app_text(MeetingApp app);

// The meeting source of a process image's file name ("Zoom.exe", "ms-teams.exe", "LiveCaptions.exe"), compared after
// trimming, full lower-casing and removing one trailing ".exe"; none for every other program.
std::optional<MeetingApp> meeting_app_of_image(std::string_view image_name);

enum class ElementKind : uint8_t {
  Button = 0,
  MenuItem = 1,
  CheckBox = 2,
  ListItem = 3,
  List = 4,
  Text = 5,
  Group = 6,
  Pane = 7,
  Document = 8,
  Window = 9,
  Custom = 10,
  Other = 11,
};

// The kind of a UI Automation control type id (Button 50000, SplitButton 50031, ...); Other for every other id and
// for a control type that could not be read.
ElementKind element_kind_of_control_type(std::optional<int32_t> control_type);

// The control type ids the kinds come from, for the platforms and fixtures that describe trees in those terms.
namespace control_type {
inline constexpr int32_t kButton = 50000;
inline constexpr int32_t kCheckBox = 50002;
inline constexpr int32_t kEdit = 50004;
inline constexpr int32_t kImage = 50006;
inline constexpr int32_t kListItem = 50007;
inline constexpr int32_t kList = 50008;
inline constexpr int32_t kMenuItem = 50011;
inline constexpr int32_t kText = 50020;
inline constexpr int32_t kCustom = 50025;
inline constexpr int32_t kGroup = 50026;
inline constexpr int32_t kDataItem = 50029;
inline constexpr int32_t kDocument = 50030;
inline constexpr int32_t kSplitButton = 50031;
inline constexpr int32_t kWindow = 50032;
inline constexpr int32_t kPane = 50033;
}  // namespace control_type

// One element of a window's tree as a read gives it. The root has depth 0, a child its parent's depth + 1 (held at
// 65535). A subtree is the run of following elements whose depth is greater than the element's own.
struct UiaElement {
  std::string name;
  std::string automation_id;
  std::string class_name;
  uint16_t depth = 0;
  ElementKind kind = ElementKind::Other;
  bool operator==(const UiaElement&) const = default;
};

}  // namespace quv::captions
