#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "quv-core/log/log.hpp"
#include "quv-core/settings/file_store.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/testing/temp_directory.hpp"

namespace quv::settings {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kPlaceA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kPlaceB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

using quv::testing::TempDirectory;

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> warnings(const log::Capture& capture) {
  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    if (record.target == kLogTarget && record.level == log::Level::Warn) lines.push_back(record.message);
  }
  return lines;
}

// A store whose file holds `content`, loaded through the real file store.
DesktopSettings load_from(std::string_view content, log::Capture& capture) {
  TempDirectory directory;
  write_text(directory.path() / "settings.json", content);
  FileStoreProvider provider(directory.path());
  capture.clear();
  return load_settings(provider);
}

class UnavailableProvider : public StoreProvider {
 public:
  Expected<std::shared_ptr<KeyValueStore>, std::string> settings_store() override {
    return unexpected(std::string("no store"));
  }
};

TEST(LoadSettings, AnEmptyOrMissingStoreGivesEveryDefaultSilently) {
  log::Capture capture;
  DesktopSettings defaults = load_from("{}", capture);
  EXPECT_EQ(defaults, DesktopSettings{});
  EXPECT_THAT(warnings(capture), IsEmpty());
  EXPECT_EQ(defaults.meeting_capture, (MeetingWatch{false, true, true, true, false}));

  TempDirectory directory;
  FileStoreProvider provider(directory.path() / "not-yet");
  EXPECT_EQ(load_settings(provider), DesktopSettings{});
  EXPECT_THAT(warnings(capture), IsEmpty());

  UnavailableProvider unavailable;
  EXPECT_EQ(load_settings(unavailable), DesktopSettings{});
  EXPECT_THAT(warnings(capture), ElementsAre("settings store unavailable: starting from defaults"));
}

TEST(LoadSettings, EachUnreadableKeyFallsBackAloneWithAWarning) {
  struct Case {
    const char* content;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {R"({"pause":{"paused":true,"pending":false}})", {}},
      {R"({"pause":{"paused":true}})", {"stored pause unreadable: using the default"}},
      {R"({"pause":{"paused":true,"pending":false,"until_ms":1.5}})", {"stored pause unreadable: using the default"}},
      {R"({"pause":{"paused":true,"pending":false,"until_ms":"5"}})", {"stored pause unreadable: using the default"}},
      {R"({"pause":{"paused":true,"pending":false,"until_ms":9223372036854775808}})",
       {"stored pause unreadable: using the default"}},
      {R"({"quick_log_shortcut":null,"capture_shortcut":"Ctrl+K"})", {}},
      {R"({"quick_log_shortcut":5})", {"stored quick_log_shortcut unreadable: using the default"}},
      {R"({"privacy":{"excluded":"x"},"keywords":[1],"places":[],"meeting_capture":{"on":1}})",
       {"stored privacy unreadable: using the default", "stored keywords unreadable: using the default",
        "stored places unreadable: using the default", "stored meeting_capture unreadable: using the default"}},
  };
  for (const auto& c : cases) {
    log::Capture capture;
    load_from(c.content, capture);
    EXPECT_EQ(warnings(capture), c.warnings) << c.content;
  }
}

TEST(LoadSettings, ReadsEveryKeyByItsRules) {
  log::Capture capture;
  auto settings = load_from(R"({
    "privacy": {"excluded": ["WWW.Example.COM."], "extra": 1},
    "pause": {"paused": true, "until_ms": 9223372036854775807, "changed_at_ms": null, "pending": true},
    "keywords": ["  Budget ", "budget"],
    "quick_log_shortcut": "Alt+Backquote",
    "capture_shortcut": null,
    "places": {"on": true},
    "meeting_capture": {"zoom": false},
    "unknown_key": [1, 2, 3]
  })", capture);
  EXPECT_THAT(warnings(capture), IsEmpty());
  // Lists come back as stored; the tracker normalises them.
  EXPECT_EQ(settings.privacy, (PrivacyLists{{"WWW.Example.COM."}, {}}));
  EXPECT_EQ(settings.pause, (StoredPause{true, INT64_MAX, std::nullopt, true}));
  EXPECT_THAT(settings.keywords, ElementsAre("  Budget ", "budget"));
  EXPECT_EQ(settings.quick_log_shortcut, "Alt+Backquote");
  EXPECT_EQ(settings.capture_shortcut, std::nullopt);
  EXPECT_EQ(settings.places, (PlaceList{{}, true}));
  EXPECT_EQ(settings.meeting_capture, (MeetingWatch{false, true, false, true, false}));
}

TEST(LoadSettings, PlacesAreCleanedOnLoadAndOneBadElementSpoilsTheList) {
  log::Capture capture;
  auto settings = load_from(std::string(R"({"places":{"on":true,"places":[{"id":")") + std::string(kPlaceA) +
                                R"(","wifi_names":[" Home ","Home"],"note":"x"},{"id":"nope","wifi_names":["A"]}]}})",
                            capture);
  EXPECT_EQ(settings.places, (PlaceList{{{std::string(kPlaceA), {"Home"}}}, true}));

  settings = load_from(std::string(R"({"places":{"on":true,"places":[{"id":")") + std::string(kPlaceA) +
                           R"(","wifi_names":["A"]},{"wifi_names":["B"]}]}})",
                       capture);
  EXPECT_EQ(settings.places, PlaceList{});
  EXPECT_THAT(warnings(capture), ElementsAre("stored places unreadable: using the default"));
}

TEST(SanitizePlaces, KeepsValidDistinctPlacesWithCleanNames) {
  std::string upper_a(kPlaceA);
  for (char& c : upper_a) c = static_cast<char>(std::toupper(c));
  std::string version_zero(kPlaceB);
  version_zero[14] = '0';
  std::string version_nine(kPlaceB);
  version_nine[14] = '9';
  std::vector<WifiPlace> input = {
      {"00000000-0000-0000-0000-000000000000", {"Nil"}},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", {"Max in capitals"}},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", {"Max"}},
      {version_zero, {"v0"}},
      {version_nine, {"v9"}},
      {upper_a, {"Office", " Office\t", "office", "", "  "}},
      {std::string(kPlaceA), {"Second with the same id"}},
      {std::string(kPlaceB), {" ", ""}},
  };
  PlaceList cleaned = sanitize_places(input, false);
  EXPECT_FALSE(cleaned.on);
  ASSERT_EQ(cleaned.places.size(), 3u);
  EXPECT_EQ(cleaned.places[0], (WifiPlace{"00000000-0000-0000-0000-000000000000", {"Nil"}}));
  EXPECT_EQ(cleaned.places[1].id, "ffffffff-ffff-ffff-ffff-ffffffffffff");
  EXPECT_EQ(cleaned.places[2], (WifiPlace{std::string(kPlaceA), {"Office", "office"}}));
}

TEST(SanitizePlaces, LimitsNamesAndPlaces) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("net" + std::to_string(i));
  PlaceList cleaned = sanitize_places({{std::string(kPlaceA), names}}, true);
  ASSERT_EQ(cleaned.places.size(), 1u);
  EXPECT_EQ(cleaned.places[0].wifi_names.size(), 10u);
  EXPECT_EQ(cleaned.places[0].wifi_names.back(), "net9");

  std::vector<WifiPlace> many;
  for (int i = 0; i < 250; ++i) {
    char id[37];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-000000000000", i);
    many.push_back({id, {"n"}});
  }
  cleaned = sanitize_places(many, true);
  ASSERT_EQ(cleaned.places.size(), 200u);
  EXPECT_EQ(cleaned.places.back().id, "000000c7-0000-4000-8000-000000000000");
}

TEST(SettingsStoreSet, WritesOneKeyAndSavesAtOnce) {
  TempDirectory directory;
  {
    FileStoreProvider provider(directory.path() / "data");  // the folder is made on the first save
    settings_store_set(provider, kKeywordsKey, keywords_value({"Q3 report"}));
    settings_store_set(provider, kPauseKey, to_value(StoredPause{true, 5, 4, false}));
    settings_store_set(provider, kMeetingCaptureKey, to_value(MeetingWatch{}));
    settings_store_set(provider, kPauseKey, to_value(StoredPause{}));
  }
  fs::path file = directory.path() / "data" / "settings.json";
  EXPECT_EQ(read_text(file),
            R"({"keywords":["Q3 report"],"meeting_capture":{"live_captions":true,"offered":false,"on":false,)"
            R"("teams":true,"zoom":true},"pause":{"changed_at_ms":null,"paused":false,"pending":false,)"
            R"("until_ms":null}})");
  // Owner-only, and no temporary file left beside it.
  EXPECT_EQ(fs::status(directory.path() / "data").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path() / "data"), fs::directory_iterator()), 1);

  // A new process reads back what was written.
  FileStoreProvider again(directory.path() / "data");
  DesktopSettings settings = load_settings(again);
  EXPECT_THAT(settings.keywords, ElementsAre("Q3 report"));
  EXPECT_EQ(settings.pause, StoredPause{});
}

TEST(SettingsStoreSet, RoundTripsEveryValue) {
  TempDirectory directory;
  FileStoreProvider provider(directory.path());
  DesktopSettings wanted;
  wanted.privacy = {{"slack"}, {"example.com"}};
  wanted.pause = {true, -5, 1'700'000'000'000, true};
  wanted.keywords = {"Budget Review", "\xC3\xA9t\xC3\xA9"};
  wanted.quick_log_shortcut = "Alt+Backquote";
  wanted.capture_shortcut = "Ctrl+Alt+Backquote";
  wanted.places = {{{std::string(kPlaceA), {"Home", "Home 5G"}}}, true};
  wanted.meeting_capture = {true, false, true, false, true};
  settings_store_set(provider, kPrivacyKey, to_value(wanted.privacy));
  settings_store_set(provider, kPauseKey, to_value(wanted.pause));
  settings_store_set(provider, kKeywordsKey, keywords_value(wanted.keywords));
  settings_store_set(provider, kQuickLogShortcutKey, shortcut_value(wanted.quick_log_shortcut));
  settings_store_set(provider, kCaptureShortcutKey, shortcut_value(wanted.capture_shortcut));
  settings_store_set(provider, kPlacesKey, to_value(wanted.places));
  settings_store_set(provider, kMeetingCaptureKey, to_value(wanted.meeting_capture));
  FileStoreProvider reopened(directory.path());
  EXPECT_EQ(load_settings(reopened), wanted);
}

TEST(SettingsStoreSet, FailuresAreLoggedAndNeverStopTheCaller) {
  log::Capture capture;
  UnavailableProvider unavailable;
  settings_store_set(unavailable, kKeywordsKey, keywords_value({"lost"}));
  EXPECT_THAT(warnings(capture), ElementsAre("settings store unavailable (keywords not saved)"));

  TempDirectory directory;
  FileStoreProvider provider(directory.path());
  settings_store_set(provider, kKeywordsKey, keywords_value({"first"}));
  // A folder where the file goes makes the next save fail, whoever runs the test.
  fs::remove(directory.path() / "settings.json");
  fs::create_directory(directory.path() / "settings.json");
  capture.clear();
  settings_store_set(provider, kKeywordsKey, keywords_value({"second"}));
  ASSERT_EQ(warnings(capture).size(), 1u);
  EXPECT_THAT(warnings(capture)[0], ::testing::StartsWith("saving the settings store failed ("));
  // The value stays in memory, and the failed save leaves no temporary file behind.
  EXPECT_THAT(load_settings(provider).keywords, ElementsAre("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);
}

TEST(JsonFileStore, AnUnreadableFileIsKeptBesideBeforeAnythingOverwritesIt) {
  const char* unreadable[] = {"{\"keywords\": [\"a\"", "[1,2]", "{\"a\":1,\"a\":2}", "", "\xFF\xFE"};
  for (const char* content : unreadable) {
    log::Capture capture;
    TempDirectory directory;
    write_text(directory.path() / "settings.json", content);
    FileStoreProvider provider(directory.path());
    EXPECT_EQ(load_settings(provider), DesktopSettings{}) << content;
    EXPECT_EQ(read_text(directory.path() / "settings.json.corrupt"), content);
    EXPECT_TRUE(capture.contains(log::Level::Warn, kLogTarget,
                                 "settings file unreadable: kept as settings.json.corrupt and starting empty"));
    settings_store_set(provider, kKeywordsKey, keywords_value({"new"}));
    EXPECT_EQ(read_text(directory.path() / "settings.json"), R"({"keywords":["new"]})");
    EXPECT_EQ(read_text(directory.path() / "settings.json.corrupt"), content);
  }
}

TEST(JsonFileStore, EachUnreadableFileKeepsACopyOfItsOwn) {
  TempDirectory directory;
  const fs::path file = directory.path() / "settings.json";
  const std::string contents[] = {"{first", "{second", "{third"};
  const std::string kept_names[] = {"settings.json.corrupt", "settings.json.corrupt.2", "settings.json.corrupt.3"};
  for (size_t i = 0; i < std::size(contents); ++i) {
    log::Capture capture;
    write_text(file, contents[i]);
    FileStoreProvider provider(directory.path());
    EXPECT_EQ(load_settings(provider), DesktopSettings{});
    EXPECT_TRUE(capture.contains(log::Level::Warn, kLogTarget,
                                 "settings file unreadable: kept as " + kept_names[i] + " and starting empty"));
  }
  for (size_t i = 0; i < std::size(contents); ++i) EXPECT_EQ(read_text(directory.path() / kept_names[i]), contents[i]);
}

TEST(JsonFileStore, AFileThatCannotBeReadMakesTheStoreUnavailable) {
  TempDirectory directory;
  fs::create_directory(directory.path() / "settings.json");  // a folder where the file should be
  log::Capture capture;
  FileStoreProvider provider(directory.path());
  EXPECT_EQ(load_settings(provider), DesktopSettings{});
  EXPECT_THAT(warnings(capture), ElementsAre("settings store unavailable: starting from defaults"));
  EXPECT_TRUE(fs::is_directory(directory.path() / "settings.json"));
}

TEST(JsonFileStore, ConcurrentWritersEachLandTheirKey) {
  TempDirectory directory;
  FileStoreProvider provider(directory.path());
  std::vector<std::thread> writers;
  const std::string_view keys[] = {kPrivacyKey, kKeywordsKey, kPlacesKey, kPauseKey};
  for (auto key : keys) {
    writers.emplace_back([&provider, key] {
      for (int i = 0; i < 5; ++i) settings_store_set(provider, key, json::Value(i));
    });
  }
  for (auto& writer : writers) writer.join();
  auto parsed = json::parse(read_text(directory.path() / "settings.json"));
  ASSERT_TRUE(parsed.has_value());
  for (auto key : keys) EXPECT_EQ((*parsed)[std::string(key)], 4) << key;
}

}  // namespace
}  // namespace quv::settings
