#include "quv-core/files/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quv-core/testing/temp_directory.hpp"

namespace quv::files {
namespace {

namespace fs = std::filesystem;
using quv::testing::TempDirectory;

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

size_t entries(const fs::path& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(PrivateDirectories, CreatesEachMissingFolderOwnerOnlyAndLeavesExistingOnesAlone) {
  TempDirectory directory;
  const fs::path shared = directory.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(create_private_directories(shared / "data" / "logs"));
  EXPECT_EQ(fs::status(shared).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(fs::status(shared / "data").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(shared / "data" / "logs").permissions(), fs::perms::owner_all);
  EXPECT_FALSE(create_private_directories(shared / "data"));  // already there

  std::ofstream(directory.path() / "file") << "x";
  EXPECT_TRUE(create_private_directories(directory.path() / "file"));
  EXPECT_TRUE(create_private_directories(directory.path() / "file" / "below"));
}

TEST(PrivateFile, CreatesAnEmptyOwnerOnlyFileAndLeavesAnExistingOneAsItIs) {
  TempDirectory directory;
  const fs::path fresh = directory.path() / "fresh";
  EXPECT_FALSE(create_private_file(fresh));
  EXPECT_EQ(fs::status(fresh).permissions(), kOwnerReadWrite);
  EXPECT_EQ(fs::file_size(fresh), 0u);

  const fs::path existing = directory.path() / "existing";
  std::ofstream(existing) << "kept";
  fs::permissions(existing, fs::perms::owner_all);
  EXPECT_FALSE(create_private_file(existing));
  EXPECT_EQ(read_text(existing), "kept");
  EXPECT_EQ(fs::status(existing).permissions(), fs::perms::owner_all);

  // A file an earlier build left readable by others keeps its content and becomes owner-only.
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(create_private_file(existing));
  EXPECT_EQ(read_text(existing), "kept");
  EXPECT_EQ(fs::status(existing).permissions(), kOwnerReadWrite);
}

// An earlier build's data folder (0755) with a store, its log and its index (0644): all owner-only once a store is
// prepared there, a folder above them left alone, and a link not followed.
TEST(PrivateDatabase, AnEarlierBuildsFolderAndStoreFilesBecomeOwnerOnly) {
  TempDirectory directory;
  const fs::path folder = directory.path() / "data";
  fs::create_directory(folder);
  const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  for (const char* name : {"store.sqlite3", "store.sqlite3-wal", "store.sqlite3-shm"}) {
    std::ofstream(folder / name) << "x";
    fs::permissions(folder / name, readable);
  }
  std::ofstream(directory.path() / "elsewhere") << "x";
  fs::permissions(directory.path() / "elsewhere", readable);
  fs::create_symlink(directory.path() / "elsewhere", folder / "store.sqlite3-journal");
  const auto above = fs::status(directory.path()).permissions();

  EXPECT_FALSE(prepare_private_database(folder, "store.sqlite3"));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  for (const char* name : {"store.sqlite3", "store.sqlite3-wal", "store.sqlite3-shm"}) {
    EXPECT_EQ(fs::status(folder / name).permissions(), kOwnerReadWrite) << name;
    EXPECT_EQ(read_text(folder / name), "x") << name;
  }
  EXPECT_EQ(fs::status(directory.path() / "elsewhere").permissions(), readable);
  EXPECT_EQ(fs::status(directory.path()).permissions(), above);

  // A fresh folder is made owner-only with an empty store in it, and nothing else.
  EXPECT_FALSE(prepare_private_database(directory.path() / "fresh", "store.sqlite3"));
  EXPECT_EQ(fs::status(directory.path() / "fresh").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(directory.path() / "fresh" / "store.sqlite3").permissions(), kOwnerReadWrite);
  EXPECT_EQ(entries(directory.path() / "fresh"), 1u);
}

TEST(ReplaceFile, WritesTheWholeContentOwnerOnlyAndLeavesNothingElse) {
  TempDirectory directory;
  const fs::path file = directory.path() / "settings.json";
  for (const std::string& content : {std::string("first"), std::string(), std::string(100'000, 'x')}) {
    EXPECT_FALSE(replace_file(file, content));
    EXPECT_EQ(read_text(file), content);
    EXPECT_EQ(fs::status(file).permissions(), kOwnerReadWrite);
    EXPECT_EQ(entries(directory.path()), 1u);
  }
}

TEST(ReplaceFile, AFailedReplaceKeepsWhatWasThereAndLeavesNoTemporaryFile) {
  TempDirectory directory;
  EXPECT_TRUE(replace_file(directory.path() / "missing" / "file", "text"));
  const fs::path folder = directory.path() / "folder";  // a folder cannot be replaced by a file
  fs::create_directory(folder);
  std::ofstream(folder / "inside") << "kept";
  EXPECT_TRUE(replace_file(folder, "text"));
  EXPECT_EQ(read_text(folder / "inside"), "kept");
  EXPECT_EQ(entries(directory.path()), 1u);
}

TEST(ReplaceFile, ConcurrentWritersNeverMixTheirBytes) {
  TempDirectory directory;
  const fs::path file = directory.path() / "store.json";
  std::vector<std::string> contents;
  for (char c = 'a'; c < 'a' + 6; ++c) contents.emplace_back(50'000, c);
  std::vector<std::thread> writers;
  for (const auto& content : contents) {
    writers.emplace_back([&file, &content] {
      for (int i = 0; i < 20; ++i) EXPECT_FALSE(replace_file(file, content));
    });
  }
  for (auto& writer : writers) writer.join();
  const std::set<std::string> written(contents.begin(), contents.end());
  EXPECT_TRUE(written.contains(read_text(file)));
  EXPECT_EQ(entries(directory.path()), 1u);
}

// The numbering is shown by the settings store's corrupt copies.
TEST(MoveAside, AMissingFileIsAnError) {
  TempDirectory directory;
  auto missing = move_aside(directory.path() / "missing", ".corrupt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace quv::files
