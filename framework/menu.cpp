#include "framework/menu.hpp"

#include <set>

namespace quv::fw {

namespace {

Result<> check_ids(const std::vector<MenuItem>& items, std::set<std::string, std::less<>>& seen) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Separator) continue;
    if (item.id.empty() || !seen.insert(item.id).second) return fail("menu item ids must be unique and not empty");
    if (auto inner = check_ids(item.items, seen); !inner) return inner;
  }
  return {};
}

}  // namespace

MenuItem* find_menu_item(std::vector<MenuItem>& items, std::string_view id) {
  for (MenuItem& item : items) {
    if (item.kind != MenuItem::Kind::Separator && item.id == id) return &item;
    if (MenuItem* inner = find_menu_item(item.items, id)) return inner;
  }
  return nullptr;
}

bool menu_item_clickable(const std::vector<MenuItem>& items, std::string_view id) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Item && item.id == id) return item.enabled;
    if (item.kind == MenuItem::Kind::Submenu && item.enabled && menu_item_clickable(item.items, id)) return true;
  }
  return false;
}

Result<> check_menu_ids(const std::vector<MenuItem>& items) {
  std::set<std::string, std::less<>> seen;
  return check_ids(items, seen);
}

}  // namespace quv::fw
