#include "framework/plugins/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quv-core/files/files.hpp"
#include "quv-core/json/json.hpp"

namespace quv::fw {

bool is_store_name(std::string_view name) {
  if (name.size() <= 5 || name.size() > kMaxStoreNameBytes || name.substr(name.size() - 5) != ".json") return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos || name.front() == '.') return false;
  return true;
}

Store::Store(AppHandle app, uint64_t rid, std::string name, std::filesystem::path file)
    : app_(std::move(app)), rid_(rid), name_(std::move(name)), file_(std::move(file)) {}

std::optional<Json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = data_.find(key);
  if (found == data_.end()) return std::nullopt;
  return *found;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return data_.contains(key);
}

void Store::set(const std::string& key, Json value) {
  {
    std::lock_guard lock(mutex_);
    data_[key] = value;
  }
  announce(key, &value);
}

bool Store::remove(const std::string& key) {
  bool removed;
  {
    std::lock_guard lock(mutex_);
    removed = data_.erase(key) > 0;
  }
  if (removed) announce(key, nullptr);
  return removed;
}

void Store::clear() {
  std::vector<std::string> removed = keys();
  {
    std::lock_guard lock(mutex_);
    data_ = Json::object();
  }
  for (const std::string& key : removed) announce(key, nullptr);
}

std::vector<std::string> Store::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [key, value] : data_.items()) out.push_back(key);
  return out;
}

Json Store::values() const {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  for (const auto& [key, value] : data_.items()) out.push_back(value);
  return out;
}

Json Store::entries() const {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  for (const auto& [key, value] : data_.items()) out.push_back(Json::array({key, value}));
  return out;
}

std::size_t Store::length() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

void Store::announce(const std::string& key, const Json* value) const {
  app_.emit("store://change", Json{{"rid", rid_}, {"path", name_}, {"key", key}, {"value", value ? *value : Json()},
                                   {"exists", value != nullptr}});
}

Result<> Store::save() const {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = data_.dump(2);
  }
  std::error_code error = quv::files::create_private_directories(file_.parent_path());
  if (!error) error = quv::files::replace_file(file_, text);
  if (error) return fail("failed to save store " + name_ + ": " + error.message());
  return {};
}

Result<> Store::reload() {
  // Read without exceptions: a name the file system refuses, a link loop or an unreadable folder fails this call only.
  auto failed = [&](int error) { return fail("failed to load store " + name_ + ": " + std::strerror(error)); };
  Json loaded = Json::object();
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return failed(errno);
  } else {
    std::string text;
    char buffer[16384];
    for (;;) {
      ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count == 0) break;
      if (count < 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd);
        return failed(error);
      }
      text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    auto parsed = quv::json::parse(text);
    if (!parsed) return fail("failed to load store " + name_ + ": " + parsed.error().message);
    if (!parsed->is_object()) return fail("failed to load store " + name_ + ": not a JSON object");
    loaded = std::move(*parsed);
  }
  std::lock_guard lock(mutex_);
  data_ = std::move(loaded);
  return {};
}

Result<> StorePlugin::initialize(const AppHandle& app, const Json&) {
  app_ = app;
  return {};
}

Result<std::shared_ptr<Store>> StorePlugin::load(const std::string& name) {
  if (!is_store_name(name)) return fail("invalid store path");
  if (!app_) return fail("the store plugin is not initialised");
  std::lock_guard lock(mutex_);
  if (auto found = stores_.find(name); found != stores_.end()) return found->second;
  auto store = std::make_shared<Store>(*app_, next_rid_, name, app_->app_data_dir() / name);
  if (auto loaded = store->reload(); !loaded) return quv::unexpected(loaded.error());
  ++next_rid_;
  stores_.emplace(name, store);
  return store;
}

std::shared_ptr<Store> StorePlugin::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = stores_.find(name);
  return found == stores_.end() ? nullptr : found->second;
}

std::shared_ptr<Store> StorePlugin::find(uint64_t rid) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, store] : stores_) {
    if (store->rid() == rid) return store;
  }
  return nullptr;
}

bool StorePlugin::on_invoke(const std::string& command, Invoke& call) {
  auto reply = [&](const Result<>& done) {
    if (done) {
      call.resolve(nullptr);
    } else {
      call.reject(done.error().message);
    }
  };
  if (command == "load" || command == "get_store") {
    auto path = call.arg<std::string>("path");
    if (!path) return call.reject(path.error().message), true;
    if (command == "get_store") {
      auto store = find(*path);
      call.resolve(store ? Json(store->rid()) : Json());
      return true;
    }
    auto store = load(*path);
    if (!store) return call.reject(store.error().message), true;
    call.resolve((*store)->rid());
    return true;
  }
  static const std::vector<std::string> by_rid = {"get", "set", "delete", "has", "clear", "reset", "keys",
                                                  "values", "entries", "length", "reload", "save"};
  if (std::find(by_rid.begin(), by_rid.end(), command) == by_rid.end()) return false;
  auto rid = call.arg<uint64_t>("rid");
  if (!rid) return call.reject(rid.error().message), true;
  auto store = find(*rid);
  if (!store) return call.reject("store not found"), true;
  if (command == "clear" || command == "reset") {
    store->clear();
    call.resolve(nullptr);
  } else if (command == "keys") {
    call.resolve(store->keys());
  } else if (command == "values") {
    call.resolve(store->values());
  } else if (command == "entries") {
    call.resolve(store->entries());
  } else if (command == "length") {
    call.resolve(store->length());
  } else if (command == "reload") {
    reply(store->reload());
  } else if (command == "save") {
    reply(store->save());
  } else {
    auto key = call.arg<std::string>("key");
    if (!key) return call.reject(key.error().message), true;
    if (command == "get") {
      auto value = store->get(*key);
      call.resolve(value ? Json::array({*value, true}) : Json::array({nullptr, false}));
    } else if (command == "has") {
      call.resolve(store->has(*key));
    } else if (command == "delete") {
      call.resolve(store->remove(*key));
    } else {
      auto value = call.optional_arg<Json>("value");
      if (!value) return call.reject(value.error().message), true;
      store->set(*key, value->value_or(Json()));
      call.resolve(nullptr);
    }
  }
  return true;
}

}  // namespace quv::fw
