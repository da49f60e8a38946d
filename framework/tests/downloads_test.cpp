// Files the page saves: the names they get, the folder they go to, and which navigations may start one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "framework/downloads.hpp"
#include "framework/tests/harness.hpp"
#include "quv-core/log/log.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Sets environment variables for the life of a test and puts the old values back.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::filesystem::path test_dir() {
  auto dir = std::filesystem::path(::testing::TempDir()) /
             ("fw-downloads-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir)) names.push_back(item.path().filename().string());
  return names;
}

TEST(DownloadName, KeepsOnlyASafeBaseName) {
  const std::string long_stem(300, 'x');
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      {"quv-export-2026-03-01.json", "quv-export-2026-03-01.json"},
      {"Timeline für März.csv", "Timeline für März.csv"},
      // No folder part, whichever separator.
      {"../../.ssh/authorized_keys", "authorized_keys"},
      {"/etc/cron.d/job", "job"},
      {"..\\..\\Startup\\run.bat", "run.bat"},
      {"report.csv/", "download"},
      // Nothing hidden, nothing that is a folder's own name.
      {".bashrc", "bashrc"},
      {"...profile", "profile"},
      {".", "download"},
      {"..", "download"},
      {"", "download"},
      {"   ", "download"},
      {"notes. ", "notes"},
      // No control characters, nor direction overrides that make "exe.txt" read "txt.exe".
      {"a\nb\tc\x7f.txt", "abc.txt"},
      {"invoice\xe2\x80\xaetxt.exe", "invoicetxt.exe"},
      {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
      // Names Windows keeps for devices, whatever the case or extension.
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com1.csv", "_com1.csv"},
      {"Lpt9", "_Lpt9"},
      {"console.txt", "console.txt"},
      {"com10.txt", "com10.txt"},
      // Long names are cut at a character boundary, keeping the extension.
      {long_stem + ".csv", std::string(196, 'x') + ".csv"},
      {std::string(199, 'x') + "\xc3\xa9" + "tail", std::string(199, 'x')},
  };
  for (const Case& item : cases) {
    EXPECT_EQ(safe_download_name(item.suggested), item.expected) << item.suggested;
  }
}

TEST(DownloadName, NumbersANameThatIsTakenInsteadOfReplacingIt) {
  const auto dir = test_dir();
  std::ofstream(dir / "report.csv") << "earlier";
  std::filesystem::create_directories(dir / "notes");
  auto first = reserve_download(dir, "report.csv");
  auto second = reserve_download(dir, "report.csv");
  auto folder = reserve_download(dir, "notes");
  auto archive = reserve_download(dir, "backup.tar.gz");
  ASSERT_TRUE(first && second && folder && archive);
  EXPECT_EQ(first->filename(), "report (1).csv");
  EXPECT_EQ(second->filename(), "report (2).csv");
  EXPECT_EQ(folder->filename(), "notes (1)");
  EXPECT_EQ(archive->filename(), "backup.tar.gz");
  EXPECT_EQ(read(dir / "report.csv"), "earlier");
  // A link left in the folder is never followed.
  std::filesystem::create_symlink("/etc/passwd", dir / "passwd");
  auto linked = reserve_download(dir, "passwd");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->filename(), "passwd (1)");
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(reserve_download(dir / "file", "a.txt"));  // a folder that is a file
}

TEST(DownloadFolder, FollowsTheUsersXdgSetting) {
  const auto dir = test_dir();
  ScopedEnvironment environment({{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}});
  std::filesystem::create_directories(dir / "config");
  EXPECT_EQ(user_download_dir(), dir / "home" / "Downloads");  // no user-dirs.dirs
  struct Case {
    std::string line;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"", dir / "home" / "Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/srv/incoming\"", "/srv/incoming"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"", dir / "home"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/My \\\"files\\\"\"", dir / "home" / "My \"files\""},
      {"XDG_DOWNLOAD_DIR=\"relative/path\"", dir / "home" / "Downloads"},
      {"# XDG_DOWNLOAD_DIR=\"/commented\"", dir / "home" / "Downloads"},
  };
  for (const Case& item : cases) {
    std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << item.line << "\n";
    EXPECT_EQ(user_download_dir(), item.expected) << item.line;
  }
}

class PageDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_dir();
    environment.emplace(std::map<std::string, std::string>{{"HOME", (dir / "home").string()},
                                                            {"XDG_CONFIG_HOME", (dir / "config").string()}});
    harness.start();
    main = harness.window("main");
  }
  std::filesystem::path dir;
  std::optional<ScopedEnvironment> environment;
  Harness harness;
  std::shared_ptr<headless::HeadlessWindow> main;
};

TEST_F(PageDownloadTest, ObjectUrlsAndDataUrlsAreSavedInTheDownloadFolder) {
  quv::log::Capture capture;
  auto first = main->download("blob:quv://localhost/6c0d6c6e-8f1b-4a7e-9c52-0d1c5b3e2a11", "../quv-export.json", "{}");
  auto second = main->download("blob:quv://localhost/9a4e", "quv-export.json", "{\"n\":2}");
  auto third = main->download("data:text/csv,a%2Cb", ".hidden.csv", "a,b");
  ASSERT_TRUE(first && second && third);
  const auto downloads = dir / "home" / "Downloads";
  EXPECT_THAT(names_in(downloads), UnorderedElementsAre("quv-export.json", "quv-export (1).json", "hidden.csv"));
  EXPECT_EQ(read(downloads / "quv-export (1).json"), "{\"n\":2}");
  EXPECT_TRUE(capture.contains(quv::log::Level::Info, "quv_fw",
                               "download saved to " + (downloads / "quv-export.json").string()));
  EXPECT_EQ(main->url(), "quv://localhost/index.html");  // the page stays
}

TEST_F(PageDownloadTest, NothingElseNavigatesTheWindowOrSavesAFile) {
  for (const char* url : {"https://example.com/report.csv", "http://ipc.localhost/x", "blob:https://example.com/1",
                          "blob:quv://localhost.example.com/1", "file:///etc/passwd", "quv://other/index.html"}) {
    EXPECT_FALSE(main->download(url, "x.csv", "x")) << url;
    EXPECT_FALSE(main->navigate(url)) << url;
  }
  EXPECT_FALSE(main->download("javascript:alert(1)", "x.csv", "x"));
  // The page's own object URLs are files, never documents of the window.
  EXPECT_FALSE(main->navigate("blob:quv://localhost/6c0d6c6e"));
  EXPECT_FALSE(std::filesystem::exists(dir / "home" / "Downloads"));
  EXPECT_EQ(main->url(), "quv://localhost/index.html");
}

TEST_F(PageDownloadTest, AFailedDownloadLeavesNoFileBehind) {
  quv::log::Capture capture;
  main->fail_next("download", "the disk is full");
  auto failed = main->download("blob:quv://localhost/1", "week.csv", "x");
  EXPECT_FALSE(failed);
  EXPECT_TRUE(names_in(dir / "home" / "Downloads").empty());
  bool logged = false;
  for (const quv::log::Record& record : capture.records()) {
    logged |= record.level == quv::log::Level::Warn && record.message.find("the disk is full") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace quv::fw
