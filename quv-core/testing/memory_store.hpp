// A settings store in memory that remembers every write, for tests of what reads and writes the settings.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quv-core/json/json.hpp"
#include "quv-core/settings/settings.hpp"

namespace quv::fake {

class MemoryStore : public settings::KeyValueStore, public settings::StoreProvider {
 public:
  std::optional<json::Value> get(std::string_view key) override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::string(key));
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void set(std::string_view key, json::Value value) override {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = value;
    writes_.emplace_back(std::string(key), json::to_text(value));
  }
  Expected<void, std::string> save() override { return {}; }
  Expected<std::shared_ptr<settings::KeyValueStore>, std::string> settings_store() override {
    return std::shared_ptr<settings::KeyValueStore>(std::shared_ptr<void>(), this);
  }
  // Every write as key and compact JSON, in order.
  std::vector<std::pair<std::string, std::string>> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  std::vector<std::string> writes_of(std::string_view key) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [written, value] : writes_) {
      if (written == key) out.push_back(value);
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, json::Value> values_;
  std::vector<std::pair<std::string, std::string>> writes_;
};

}  // namespace quv::fake
