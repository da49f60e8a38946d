// The settings store as a JSON file, owner-only. Every save replaces the file whole (files::replace_file), so a crash
// leaves either the old or the new file, never half of one. A file whose content cannot be read is kept beside as
// "<name>.corrupt" (".corrupt.2", ... when an earlier copy is there) before anything can overwrite it, and the
// store starts empty.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "quv-core/settings/settings.hpp"

namespace quv::settings {

class JsonFileStore : public KeyValueStore {
 public:
  // Fails only when an existing file cannot be read or an unreadable one cannot be moved aside.
  static Expected<std::shared_ptr<JsonFileStore>, std::string> open(std::filesystem::path path);

  std::optional<json::Value> get(std::string_view key) override;
  void set(std::string_view key, json::Value value) override;
  Expected<void, std::string> save() override;

  const std::filesystem::path& path() const { return path_; }

 private:
  JsonFileStore(std::filesystem::path path, json::Value values) : path_(std::move(path)), values_(std::move(values)) {}

  std::filesystem::path path_;
  std::mutex mutex_;
  json::Value values_;  // always an object
};

// The store "settings.json" in the data directory, opened on first use and shared by every later call; an open
// that failed is tried again on the next call.
class FileStoreProvider : public StoreProvider {
 public:
  explicit FileStoreProvider(std::filesystem::path data_directory) : directory_(std::move(data_directory)) {}
  Expected<std::shared_ptr<KeyValueStore>, std::string> settings_store() override;

 private:
  std::filesystem::path directory_;
  std::mutex mutex_;
  std::shared_ptr<JsonFileStore> store_;
};

}  // namespace quv::settings
