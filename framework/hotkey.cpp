#include "framework/hotkey.hpp"

#include <algorithm>
#include <map>

#include "quv-core/text/text.hpp"

namespace quv::fw {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Key names (lower-case) → canonical name and X key symbol.
const std::map<std::string, std::pair<std::string, std::string>>& named_keys() {
  static const std::map<std::string, std::pair<std::string, std::string>> keys = {
      {"backquote", {"Backquote", "grave"}},     {"`", {"Backquote", "grave"}},
      {"minus", {"Minus", "minus"}},             {"-", {"Minus", "minus"}},
      {"equal", {"Equal", "equal"}},             {"=", {"Equal", "equal"}},
      {"bracketleft", {"BracketLeft", "bracketleft"}},
      {"bracketright", {"BracketRight", "bracketright"}},
      {"backslash", {"Backslash", "backslash"}}, {"semicolon", {"Semicolon", "semicolon"}},
      {"quote", {"Quote", "apostrophe"}},        {"comma", {"Comma", "comma"}},
      {"period", {"Period", "period"}},          {"slash", {"Slash", "slash"}},
      {"space", {"Space", "space"}},             {"tab", {"Tab", "Tab"}},
      {"enter", {"Enter", "Return"}},            {"return", {"Enter", "Return"}},
      {"escape", {"Escape", "Escape"}},          {"esc", {"Escape", "Escape"}},
      {"backspace", {"Backspace", "BackSpace"}}, {"delete", {"Delete", "Delete"}},
      {"insert", {"Insert", "Insert"}},          {"home", {"Home", "Home"}},
      {"end", {"End", "End"}},                   {"pageup", {"PageUp", "Page_Up"}},
      {"pagedown", {"PageDown", "Page_Down"}},   {"up", {"Up", "Up"}},
      {"down", {"Down", "Down"}},                {"left", {"Left", "Left"}},
      {"right", {"Right", "Right"}},             {"arrowup", {"Up", "Up"}},
      {"arrowdown", {"Down", "Down"}},           {"arrowleft", {"Left", "Left"}},
      {"arrowright", {"Right", "Right"}},
  };
  return keys;
}

std::optional<std::pair<std::string, std::string>> key_of(std::string_view name) {
  std::string key = ascii_lower(name);
  if (key.size() == 4 && key.rfind("key", 0) == 0) key = key.substr(3);      // "KeyA"
  if (key.size() == 6 && key.rfind("digit", 0) == 0) key = key.substr(5);    // "Digit1"
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    return std::make_pair(std::string(1, ascii_upper(key[0])), key);
  }
  if (key.size() == 1 && is_digit(key[0])) return std::make_pair(key, key);
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && std::all_of(key.begin() + 1, key.end(), is_digit)) {
    int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24) return std::make_pair("F" + std::to_string(number), "F" + std::to_string(number));
  }
  if (auto found = named_keys().find(key); found != named_keys().end()) return found->second;
  return std::nullopt;
}

}  // namespace

std::string Hotkey::x_accelerator() const {
  std::string out;
  if (modifiers & Ctrl) out += "<Control>";
  if (modifiers & Alt) out += "<Alt>";
  if (modifiers & Shift) out += "<Shift>";
  if (modifiers & Super) out += "<Super>";
  return out + keysym;
}

Result<Hotkey> parse_hotkey(std::string_view accelerator) {
  const std::string text(accelerator);
  if (text.empty()) return fail("an empty shortcut");
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  Hotkey hotkey;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string name = ascii_lower(parts[i]);
    uint8_t modifier = 0;
    if (name == "ctrl" || name == "control" || name == "commandorcontrol" || name == "cmdorctrl") {
      modifier = Hotkey::Ctrl;
    } else if (name == "alt" || name == "option") {
      modifier = Hotkey::Alt;
    } else if (name == "shift") {
      modifier = Hotkey::Shift;
    } else if (name == "super" || name == "meta" || name == "cmd" || name == "command") {
      modifier = Hotkey::Super;
    } else {
      return fail("unknown modifier `" + parts[i] + "` in shortcut " + text);
    }
    if (hotkey.modifiers & modifier) return fail("modifier `" + parts[i] + "` given twice in shortcut " + text);
    hotkey.modifiers |= modifier;
  }
  auto key = key_of(parts.back());
  if (!key) return fail("unknown key `" + parts.back() + "` in shortcut " + text);
  hotkey.key = key->first;
  hotkey.keysym = key->second;
  return hotkey;
}

}  // namespace quv::fw
