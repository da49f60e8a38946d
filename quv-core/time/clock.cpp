#include "quv-core/time/clock.hpp"

#include "quv-core/time/time.hpp"

#include <pthread.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quv {
namespace {

class SystemClock final : public Clock {
 public:
  int64_t now_ms() const override { return quv::now_ms(); }
  int64_t monotonic_ms() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Reads /dev/urandom where getrandom itself is missing; false when neither works.
bool fill_from_device(std::span<uint8_t> bytes) {
  std::FILE* device = std::fopen("/dev/urandom", "rb");
  if (device == nullptr) return false;
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), device);
  std::fclose(device);
  return read == bytes.size();
}

// Fills the whole buffer from the system's generator.
void read_system(std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (fill_from_device(bytes.subspan(done))) return;
    std::fputs("quv: the system's random generator is unavailable\n", stderr);
    std::abort();
  }
}

// The system's bytes read ahead in blocks, so that the small draws of the id generators cost no system call each.
// Each byte is handed out once and wiped from the block. A forked child starts with an empty block, so a parent and
// its child never hand out the same bytes.
class SystemRandom final : public RandomSource {
 public:
  static constexpr size_t kBlockBytes = 512;

  SystemRandom() {
    static SystemRandom* instance = nullptr;
    instance = this;
    pthread_atfork([] { instance->mutex_.lock(); }, [] { instance->mutex_.unlock(); },
                   [] {
                     instance->wipe(instance->block_);
                     instance->available_ = 0;
                     instance->mutex_.unlock();
                   });
  }

  void fill(std::span<uint8_t> bytes) override {
    if (bytes.size() >= kBlockBytes) {
      read_system(bytes);
      return;
    }
    std::lock_guard lock(mutex_);
    if (available_ < bytes.size()) {
      read_system(block_);
      available_ = kBlockBytes;
    }
    const std::span<uint8_t> taken = std::span(block_).subspan(kBlockBytes - available_, bytes.size());
    std::copy(taken.begin(), taken.end(), bytes.begin());
    wipe(taken);
    available_ -= bytes.size();
  }

 private:
  static void wipe(std::span<uint8_t> bytes) { explicit_bzero(bytes.data(), bytes.size()); }

  std::mutex mutex_;
  std::array<uint8_t, kBlockBytes> block_{};
  size_t available_ = 0;
};

}  // namespace

std::shared_ptr<Clock> system_clock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

ManualClock::ManualClock(int64_t now_ms, int64_t monotonic_ms) : now_ms_(now_ms), monotonic_ms_(monotonic_ms) {}

int64_t ManualClock::now_ms() const {
  std::lock_guard lock(mutex_);
  return now_ms_;
}

int64_t ManualClock::monotonic_ms() const {
  std::lock_guard lock(mutex_);
  return monotonic_ms_;
}

void ManualClock::advance_ms(int64_t ms) {
  std::lock_guard lock(mutex_);
  ms = std::max<int64_t>(ms, 0);
  now_ms_ += ms;
  monotonic_ms_ += ms;
}

void ManualClock::set_now_ms(int64_t now_ms) {
  std::lock_guard lock(mutex_);
  now_ms_ = now_ms;
}

uint64_t RandomSource::next_u64() {
  uint8_t bytes[8];
  fill(bytes);
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
  return word;
}

std::vector<uint8_t> RandomSource::bytes(size_t count) {
  std::vector<uint8_t> out(count);
  fill(out);
  return out;
}

std::shared_ptr<RandomSource> system_random() {
  static const auto source = std::make_shared<SystemRandom>();
  return source;
}

std::function<uint64_t()> random_words(std::shared_ptr<RandomSource> source) {
  return [source = std::move(source)] { return source->next_u64(); };
}

SeededRandom::SeededRandom(uint64_t seed) : state_(seed) {}

void SeededRandom::fill(std::span<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < bytes.size(); i += 8) {
    // splitmix64: every seed gives a full-period, well-mixed sequence.
    state_ += 0x9E3779B97F4A7C15ULL;
    uint64_t word = state_;
    word = (word ^ (word >> 30)) * 0xBF58476D1CE4E5B9ULL;
    word = (word ^ (word >> 27)) * 0x94D049BB133111EBULL;
    word ^= word >> 31;
    for (size_t j = 0; j < 8 && i + j < bytes.size(); ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
}

void ScriptedRandom::push_bytes(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  script_.insert(script_.end(), bytes.begin(), bytes.end());
}

void ScriptedRandom::push_u64(uint64_t word) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  push_bytes(bytes);
}

void ScriptedRandom::fill(std::span<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  for (auto& byte : bytes) byte = next_ < script_.size() ? script_[next_++] : 0;
}

size_t ScriptedRandom::remaining() const {
  std::lock_guard lock(mutex_);
  return script_.size() - next_;
}

}  // namespace quv
