// The checkout's root folder, which the test runner passes in $QUV_SOURCE_DIR: no path is compiled into a test, so a
// clone at another path builds the same objects and finds them in the compiler cache.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quv::testing {

inline std::filesystem::path source_dir() {
  const char* dir = std::getenv("QUV_SOURCE_DIR");
  if (dir == nullptr || *dir == '\0') {
    throw std::runtime_error("QUV_SOURCE_DIR is not set: run the tests through ctest, or set it to the checkout");
  }
  return dir;
}

}  // namespace quv::testing
