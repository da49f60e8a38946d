// Key-value store files: one JSON object per file in the application data directory, shared by every window and
// by native code. Changes are announced to every window as "store://change"; save writes the file atomically.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "framework/plugin.hpp"

namespace quv::fw {

class Store {
 public:
  Store(AppHandle app, uint64_t rid, std::string name, std::filesystem::path file);

  uint64_t rid() const { return rid_; }
  const std::string& name() const { return name_; }

  std::optional<Json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  void set(const std::string& key, Json value);
  bool remove(const std::string& key);
  void clear();
  std::vector<std::string> keys() const;
  Json values() const;
  Json entries() const;
  std::size_t length() const;
  // Writes a temporary file beside the store, flushes it and renames it over the store.
  Result<> save() const;
  // Reads the file again; a missing file is an empty store, a damaged one an error that changes nothing.
  Result<> reload();

 private:
  void announce(const std::string& key, const Json* value) const;

  AppHandle app_;
  uint64_t rid_;
  std::string name_;
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Json data_ = Json::object();
};

class StorePlugin : public Plugin {
 public:
  std::string name() const override { return "store"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;
  bool on_invoke(const std::string& command, Invoke& call) override;

  // Loads a store by file name, or answers the one already loaded. Any thread.
  Result<std::shared_ptr<Store>> load(const std::string& name);
  std::shared_ptr<Store> find(const std::string& name) const;
  std::shared_ptr<Store> find(uint64_t rid) const;

 private:
  std::optional<AppHandle> app_;
  mutable std::mutex mutex_;
  uint64_t next_rid_ = 1;
  std::map<std::string, std::shared_ptr<Store>> stores_;
};

// The longest store name: short enough that the temporary file of a save fits every file system's name limit.
inline constexpr std::size_t kMaxStoreNameBytes = 128;

// A file name a store may have: one path element of at most kMaxStoreNameBytes, ending ".json".
bool is_store_name(std::string_view name);

}  // namespace quv::fw
