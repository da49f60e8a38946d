#include "quv-core/sqlite/checkpointer.hpp"

#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/thread.hpp"

namespace quv::sqlite {
namespace {

constexpr log::Logger kCheckpointerLog{"quv_core::sqlite"};

class Checkpointer {
 public:
  Checkpointer(std::string path, sqlite3* committer) : path_(std::move(path)), committer_(committer) {}

  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // From the commit hook, on the committing thread, with the committer's connection in use by that commit.
  void wanted() {
    {
      std::lock_guard lock(mutex_);
      if (!unavailable_) {
        if (!thread_.joinable()) start();
        if (thread_.joinable()) {
          wanted_ = true;
          wake_.notify_one();
          return;
        }
      }
    }
    // SQLite's own automatic checkpoint does exactly this from its hook.
    sqlite3_wal_checkpoint_v2(committer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

 private:
  void start() {
    auto thread = sync::spawn_named("quv-checkpoint", [this] { run(); });
    if (!thread) {
      kCheckpointerLog.warn("checkpoint thread not started ({}); commits checkpoint themselves", thread.error());
      unavailable_ = true;
      return;
    }
    thread_ = std::move(*thread);
  }

  void run() {
    Database own;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_) return;
        wanted_ = false;
      }
      if (!own.is_open()) {
        auto opened = Database::open(path_, OpenMode::ReadWrite);
        Status ready = opened ? opened->set_synchronous("NORMAL") : Status(unexpected(opened.error()));
        if (!ready) {
          kCheckpointerLog.warn("checkpoint connection not opened ({}); commits checkpoint themselves", ready.error().text());
          std::lock_guard lock(mutex_);
          unavailable_ = true;
          return;
        }
        own = std::move(*opened);
      }
      if (auto done = own.set_pragma("wal_checkpoint", "PASSIVE"); !done) {
        kCheckpointerLog.warn("checkpoint failed: {}", done.error().text());
      }
    }
  }

  const std::string path_;
  sqlite3* const committer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  bool unavailable_ = false;
  sync::NamedThread thread_;
};

}  // namespace

void checkpoint_in_background(Database& connection, int pages) {
  if (!connection.is_open()) return;
  const char* file = sqlite3_db_filename(connection.handle(), "main");
  if (file == nullptr || *file == '\0') return;
  auto checkpointer = std::make_shared<Checkpointer>(file, connection.handle());
  connection.set_wal_commit_hook([checkpointer, pages](int logged) {
    if (logged >= pages) checkpointer->wanted();
  });
}

}  // namespace quv::sqlite
