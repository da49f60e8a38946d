#include "quv-core/log/log.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "quv-core/files/descriptors.hpp"
#include "quv-core/files/files.hpp"

namespace quv::log {

struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

namespace {

constexpr size_t kMaxMessageBytes = 16'000;

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: break;
  }
  return spdlog::level::off;
}

std::unique_ptr<spdlog::formatter> line_format() {
  // UTC instants with milliseconds, the target, the level, then the phrase.
  return std::make_unique<spdlog::pattern_formatter>("[%Y-%m-%dT%H:%M:%S.%eZ][%n][%l] %v",
                                                     spdlog::pattern_time_type::utc);
}

struct Outputs {
  std::mutex mutex;
  std::vector<spdlog::sink_ptr> sinks;
  std::vector<std::shared_ptr<Capture::State>> captures;
};

Outputs& outputs() {
  static Outputs* instance = [] {
    // Never destroyed: threads may still log while static objects are torn down at exit.
    auto* made = new Outputs;
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    out->set_formatter(line_format());
    made->sinks.push_back(std::move(out));
    return made;
  }();
  return *instance;
}

std::atomic<Level> g_level{Level::Info};

// Clips at a UTF-8 character boundary so a clipped line is still valid text.
std::string_view clip(std::string_view message) {
  if (message.size() <= kMaxMessageBytes) return message;
  size_t end = kMaxMessageBytes;
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  return message.substr(0, end);
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "trace";
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warning";
    case Level::Error: return "error";
    case Level::Off: break;
  }
  return "off";
}

Expected<void, std::string> init(const Options& options) {
  std::vector<spdlog::sink_ptr> sinks;
  if (options.to_stdout) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  std::string failure;
  if (!options.file.empty()) {
    // The log tells what the user did and when: the folder and every file in it, rotated ones too, are owner-only.
    const std::filesystem::path folder = options.file.parent_path();
    if (auto error = folder.empty() ? std::error_code{} : files::create_private_directories(folder)) {
      failure = "cannot create " + folder.string() + ": " + error.message();
    } else {
      spdlog::file_event_handlers owner_only;
      // Nor is it handed to the processes the program starts.
      owner_only.after_open = [](const spdlog::filename_t&, std::FILE* file) {
        ::fchmod(::fileno(file), 0600);
        files::keep_from_children(::fileno(file));
      };
      try {
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            options.file.string(), std::max<size_t>(options.max_file_bytes, 1), options.older_files_kept,
            /*rotate_on_open=*/false, owner_only));
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  for (auto& sink : sinks) sink->set_formatter(line_format());
  {
    Outputs& out = outputs();
    std::lock_guard lock(out.mutex);
    out.sinks = std::move(sinks);
  }
  set_level(options.level);
  if (!failure.empty()) return unexpected("log file unavailable: " + failure);
  return {};
}

void set_level(Level level) { g_level.store(level, std::memory_order_relaxed); }

Level level() { return g_level.load(std::memory_order_relaxed); }

bool enabled(Level level) { return level != Level::Off && level >= g_level.load(std::memory_order_relaxed); }

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  message = clip(message);
  const spdlog::details::log_msg record(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                                        spdlog::string_view_t(message.data(), message.size()));
  Outputs& out = outputs();
  std::lock_guard lock(out.mutex);
  for (auto& sink : out.sinks) {
    try {
      sink->log(record);
      sink->flush();
    } catch (...) {
      // A full disk or a closed stdout must not take the caller down; the record is lost for that output only.
    }
  }
  for (auto& capture : out.captures) {
    std::lock_guard capture_lock(capture->mutex);
    capture->records.push_back(Record{level, std::string(target), std::string(message)});
  }
}

Capture::Capture() : state_(std::make_shared<State>()) {
  Outputs& out = outputs();
  std::lock_guard lock(out.mutex);
  out.captures.push_back(state_);
}

Capture::~Capture() {
  Outputs& out = outputs();
  std::lock_guard lock(out.mutex);
  std::erase(out.captures, state_);
}

std::vector<Record> Capture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

bool Capture::contains(Level level, std::string_view target, std::string_view message) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->records.begin(), state_->records.end(), [&](const Record& r) {
    return r.level == level && r.target == target && r.message == message;
  });
}

void Capture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->records.clear();
}

}  // namespace quv::log
