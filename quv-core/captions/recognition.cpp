#include "quv-core/captions/recognition.hpp"

#include <algorithm>

#include "quv-core/text/text.hpp"

namespace quv::captions {

const std::array<std::string_view, 20> kCaptionWords = {
    "caption",    "subtitle",     "उपशीर्षक",    "कैप्शन",    "सबटाइटल",
    "sous-titre", "sous titre",   "subtítulo",   "subtitulo", "legenda",
    "untertitel", "ondertiteling", "sottotitoli", "altyazı",   "altyazi",
    "субтитры",   "字幕",          "자막",         "التسميات التوضيحية", "subtitel",
};

namespace {

constexpr std::array<std::string_view, 3> kCaptionOffWords = {"turn off", "hide", "stop"};
constexpr std::array<std::string_view, 1> kLanguageMenuWords = {"language and speech"};
constexpr std::array<std::string_view, 4> kInCallNamePrefixes = {"leave", "hang up", "end meeting", "end call"};
constexpr std::string_view kHangUpId = "hangup-button";
constexpr std::string_view kTeamsSuffix = "| Microsoft Teams";
constexpr std::string_view kTeamsWorkSuffix = "| Microsoft Teams (work or school)";
constexpr std::array<std::string_view, 6> kTeamsPageTitles = {"chat",     "teams",    "meeting",
                                                              "calendar", "activity", "microsoft teams"};

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool contains_word(std::string_view lowered, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return lowered.find(word) != std::string_view::npos; });
}

// The position just past the subtree of the element at `index`.
size_t subtree_end(std::span<const UiaElement> elements, size_t index) {
  const uint16_t depth = elements[index].depth;
  size_t end = index + 1;
  while (end < elements.size() && elements[end].depth > depth) ++end;
  return end;
}

bool is_control(ElementKind kind) {
  return kind == ElementKind::Button || kind == ElementKind::MenuItem || kind == ElementKind::CheckBox;
}

bool is_pressable(ElementKind kind) { return is_control(kind) || kind == ElementKind::ListItem; }

std::optional<size_t> first_element(std::span<const UiaElement> elements, auto matches) {
  for (size_t i = 0; i < elements.size(); ++i) {
    if (matches(elements[i])) return i;
  }
  return std::nullopt;
}

bool is_toggle(const UiaElement& element) {
  if (!is_pressable(element.kind)) return false;
  const std::string lowered = to_lower_full(element.name);
  if (contains_word(lowered, kCaptionOffWords)) return false;
  const std::string_view id = element.automation_id;
  if (id.size() == 22 && id.starts_with("closed-captions-") && id.ends_with("-captions-button")) return true;
  return !is_blank(lowered) && contains_word(lowered, kCaptionWords);
}

bool is_language_menu(const UiaElement& element) {
  if (!is_pressable(element.kind)) return false;
  const std::string lowered = to_lower_full(element.name);
  return !is_blank(lowered) && contains_word(lowered, kLanguageMenuWords);
}

// The text before the first White_Space character.
std::string_view first_word(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    if (is_white_space(next_code_point(text, pos))) return text.substr(0, start);
  }
  return text;
}

bool is_more_button(const UiaElement& element) {
  if (element.kind != ElementKind::Button) return false;
  const std::string lowered = to_lower_full(trim_white_space(element.name));
  return first_word(lowered) == "more";
}

std::vector<CaptionLine> app_caption_lines(std::span<const UiaElement> elements, size_t region) {
  const size_t end = subtree_end(elements, region);
  const auto subtree = elements.subspan(region + 1, end - region - 1);
  auto smallest_depth = [&](ElementKind kind) {
    std::optional<uint16_t> smallest;
    for (const UiaElement& element : subtree) {
      if (element.kind == kind && (!smallest || element.depth < *smallest)) smallest = element.depth;
    }
    return smallest;
  };
  std::optional<uint16_t> item_depth = smallest_depth(ElementKind::ListItem);
  if (!item_depth) item_depth = smallest_depth(ElementKind::Group);
  const uint32_t depth = item_depth ? *item_depth : elements[region].depth + 1u;

  std::vector<CaptionLine> lines;
  size_t i = 0;
  while (i < subtree.size()) {
    if (subtree[i].depth != depth) {
      ++i;
      continue;
    }
    const size_t span_end = subtree_end(subtree, i);
    std::vector<std::string_view> texts;
    for (size_t j = i; j < span_end; ++j) {
      if (subtree[j].kind != ElementKind::Text) continue;
      const std::string_view text = trim_white_space(subtree[j].name);
      if (text.empty() || (!texts.empty() && texts.back() == text)) continue;
      texts.push_back(text);
    }
    if (texts.size() == 1) {
      lines.push_back(CaptionLine{std::nullopt, std::string(texts[0])});
    } else if (texts.size() > 1) {
      std::string joined(texts[1]);
      for (size_t k = 2; k < texts.size(); ++k) {
        joined += ' ';
        joined += texts[k];
      }
      lines.push_back(CaptionLine{std::string(texts[0]), std::move(joined)});
    }
    i = span_end;
  }
  return lines;
}

}  // namespace

bool contains_any_word(std::string_view text, std::span<const std::string_view> words) {
  const std::string lowered = to_lower_full(text);
  if (is_blank(lowered)) return false;
  return contains_word(lowered, words);
}

std::optional<size_t> captions_region_present(MeetingApp app, std::span<const UiaElement> elements) {
  if (app == MeetingApp::LiveCaptions) {
    return first_element(elements, [](const UiaElement& element) { return element.automation_id == kLiveCaptionsTextId; });
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    const UiaElement& element = elements[i];
    if (is_control(element.kind) || element.kind == ElementKind::Text) continue;
    if (!contains_any_word(element.name, kCaptionWords) && !contains_any_word(element.automation_id, kCaptionWords)) {
      continue;
    }
    const size_t end = subtree_end(elements, i);
    for (size_t j = i + 1; j < end; ++j) {
      if (elements[j].kind == ElementKind::Text && !is_blank(elements[j].name)) return i;
    }
  }
  return std::nullopt;
}

std::vector<CaptionLine> caption_lines(MeetingApp app, std::span<const UiaElement> elements, size_t region) {
  if (region >= elements.size()) return {};
  if (app == MeetingApp::LiveCaptions) return split_caption_lines(elements[region].name);
  return app_caption_lines(elements, region);
}

std::vector<CaptionLine> split_caption_lines(std::string_view text) {
  std::vector<CaptionLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (piece.ends_with('\r')) piece.remove_suffix(1);
    piece = trim_white_space(piece);
    if (!piece.empty()) lines.push_back(CaptionLine{std::nullopt, std::string(piece)});
    start = end + 1;
  }
  return lines;
}

bool in_call_button_present(MeetingApp app, std::span<const UiaElement> elements) {
  if (app == MeetingApp::LiveCaptions) return false;
  return std::any_of(elements.begin(), elements.end(), [](const UiaElement& element) {
    if (element.kind != ElementKind::Button) return false;
    if (element.automation_id == kHangUpId) return true;
    const std::string lowered = to_lower_full(trim_white_space(element.name));
    return std::any_of(kInCallNamePrefixes.begin(), kInCallNamePrefixes.end(),
                       [&](std::string_view prefix) { return lowered.starts_with(prefix); });
  });
}

std::optional<std::string> call_title(MeetingApp app, std::string_view window_title) {
  if (app != MeetingApp::Teams) return std::nullopt;
  std::string_view title = trim_white_space(window_title);
  if (title.ends_with(kTeamsSuffix)) {
    title.remove_suffix(kTeamsSuffix.size());
  } else if (title.ends_with(kTeamsWorkSuffix)) {
    title.remove_suffix(kTeamsWorkSuffix.size());
  }
  title = trim_white_space(title);
  const std::string lowered = to_lower_full(title);
  if (lowered.empty() || std::find(kTeamsPageTitles.begin(), kTeamsPageTitles.end(), lowered) != kTeamsPageTitles.end()) {
    return std::nullopt;
  }
  size_t pos = 0;
  for (size_t chars = 0; chars < kMaxTitleChars && pos < title.size(); ++chars) (void)next_code_point(title, pos);
  return std::string(title.substr(0, pos));
}

std::string_view press_kind_text(PressKind kind) {
  switch (kind) {
    case PressKind::Toggle: return "toggle";
    case PressKind::LanguageMenu: return "language_menu";
    case PressKind::More: return "more";
  }
  return "toggle";
}

std::optional<PressTarget> find_press_target(MeetingApp app, std::span<const UiaElement> elements) {
  if (auto toggle = first_element(elements, is_toggle)) return PressTarget{PressKind::Toggle, *toggle};
  if (app == MeetingApp::Teams) {
    if (auto menu = first_element(elements, is_language_menu)) return PressTarget{PressKind::LanguageMenu, *menu};
  }
  if (auto more = first_element(elements, is_more_button)) return PressTarget{PressKind::More, *more};
  return std::nullopt;
}

}  // namespace quv::captions
