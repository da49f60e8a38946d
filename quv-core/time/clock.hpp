// Injected time and randomness: code that reads the time or needs random bytes takes a Clock or a RandomSource, so
// tests decide what it sees. The system ones are shared, stateless and safe to use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace quv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time in milliseconds since the Unix epoch (as `quv::now_ms`); it may jump when the system time is set.
  virtual int64_t now_ms() const = 0;
  // Milliseconds from an arbitrary origin that never goes back; for time-outs, intervals and back-off.
  virtual int64_t monotonic_ms() const = 0;
};

// `quv::now_ms` and the steady clock of the system.
std::shared_ptr<Clock> system_clock();

// A clock that moves only when told; every member may be called from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t now_ms = 0, int64_t monotonic_ms = 0);

  int64_t now_ms() const override;
  int64_t monotonic_ms() const override;

  // Moves both clocks on by `ms` (not below 0).
  void advance_ms(int64_t ms);
  // Sets the wall clock alone, backwards too, as when the user changes the system time.
  void set_now_ms(int64_t now_ms);

 private:
  mutable std::mutex mutex_;
  int64_t now_ms_;
  int64_t monotonic_ms_;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills the whole buffer.
  virtual void fill(std::span<uint8_t> bytes) = 0;

  // Eight bytes read as a little-endian word.
  uint64_t next_u64();
  std::vector<uint8_t> bytes(size_t count);
};

// The operating system's cryptographic generator (getrandom), read ahead in blocks of 512 bytes for small draws.
// A system that cannot give random bytes ends the process rather than hand out predictable ones.
std::shared_ptr<RandomSource> system_random();

// The source as a function of 64-bit words, the form the id generators take.
std::function<uint64_t()> random_words(std::shared_ptr<RandomSource> source);

// Reproducible bytes from a seed, for tests that need many values but not particular ones. Thread-safe.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint64_t seed);
  void fill(std::span<uint8_t> bytes) override;

 private:
  std::mutex mutex_;
  uint64_t state_;
};

// Hands out exactly the bytes it was given, in order; once they run out it hands out zeros. Thread-safe.
class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom() = default;
  void push_bytes(std::span<const uint8_t> bytes);
  // Queues the bytes that make `next_u64` return `word`.
  void push_u64(uint64_t word);
  void fill(std::span<uint8_t> bytes) override;
  // Bytes queued and not yet handed out.
  size_t remaining() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> script_;
  size_t next_ = 0;
};

}  // namespace quv
