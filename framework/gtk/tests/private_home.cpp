// The GTK tests run as a user of their own: the web engine, GTK and the program's data folders write under a home
// made for the run and removed after it, never into the home of whoever runs the tests.
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <optional>

#include "quv-core/testing/temp_directory.hpp"

namespace quv::fw {
namespace {

class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    // A run of this program that another one started (for a second start) keeps the home it was given.
    if (std::getenv(kMarker) != nullptr) return;
    home_.emplace();
    ::setenv(kMarker, "1", 1);
    const std::filesystem::path& home = home_->path();
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_STATE_HOME", home / ".local/state"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
    };
    for (const auto& [name, path] : folders) {
      std::filesystem::create_directories(path);
      ::setenv(name, path.c_str(), 1);
    }
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  }
  void TearDown() override { home_.reset(); }

 private:
  static constexpr const char* kMarker = "QUV_TEST_PRIVATE_HOME";

  std::optional<quv::testing::TempDirectory> home_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
}  // namespace quv::fw
