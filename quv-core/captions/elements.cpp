#include "quv-core/captions/elements.hpp"

#include "quv-core/os/identify.hpp"

namespace quv::captions {

std::string_view meeting_app_text(MeetingApp app) {
  switch (app) {
    case MeetingApp::Teams: return "teams";
    case MeetingApp::Zoom: return "zoom";
    case MeetingApp::LiveCaptions: return "live_captions";
  }
  return "teams";
}

std::optional<MeetingApp> meeting_app_of_image(std::string_view image_name) {
  const std::string name = normalize_name(image_name);
  if (name == "zoom") return MeetingApp::Zoom;
  if (name == "teams" || name == "ms-teams") return MeetingApp::Teams;
  if (name == "livecaptions") return MeetingApp::LiveCaptions;
  return std::nullopt;
}

ElementKind element_kind_of_control_type(std::optional<int32_t> control_type) {
  if (!control_type) return ElementKind::Other;
  switch (*control_type) {
    case control_type::kButton:
    case control_type::kSplitButton: return ElementKind::Button;
    case control_type::kMenuItem: return ElementKind::MenuItem;
    case control_type::kCheckBox: return ElementKind::CheckBox;
    case control_type::kListItem:
    case control_type::kDataItem: return ElementKind::ListItem;
    case control_type::kList: return ElementKind::List;
    case control_type::kText: return ElementKind::Text;
    case control_type::kGroup: return ElementKind::Group;
    case control_type::kPane: return ElementKind::Pane;
    case control_type::kDocument: return ElementKind::Document;
    case control_type::kWindow: return ElementKind::Window;
    case control_type::kCustom: return ElementKind::Custom;
    default: return ElementKind::Other;
  }
}

}  // namespace quv::captions
