// A long caption session replayed from a fixture transcript: each line appears on a Teams window two words at a
// time, some with a misheard word corrected a moment later, and lines scroll out at the top as new ones start. Read
// once a second by the caption thread, the snapshots must give every final line exactly once, in order, to
// whoever follows the slots (each slot's last text, slots in the order they first appeared).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/tests/caption_fixture.hpp"

namespace quv::app::testing {
namespace {

using fake::FakeNode;
namespace type = captions::control_type;

struct SpokenLine {
  std::string speaker;
  std::vector<std::string> words;
  std::optional<std::pair<size_t, std::string>> misheard;  // word index, shown as
};

struct Transcript {
  size_t visible_lines = 3;
  std::vector<SpokenLine> lines;
};

Transcript load_transcript() {
  std::ifstream file(meeting_fixture_path("long_session"));
  std::stringstream text;
  text << file.rdbuf();
  const json::Value value = *json::parse(text.str());
  Transcript transcript;
  transcript.visible_lines = value["visible_lines"].get<size_t>();
  for (const auto& line : value["lines"]) {
    SpokenLine spoken{line["speaker"].get<std::string>(), {}, std::nullopt};
    std::stringstream words(line["text"].get<std::string>());
    for (std::string word; words >> word;) spoken.words.push_back(word);
    if (line.contains("misheard")) {
      spoken.misheard = std::pair{line["misheard"]["word"].get<size_t>(), line["misheard"]["as"].get<std::string>()};
    }
    transcript.lines.push_back(std::move(spoken));
  }
  return transcript;
}

std::string joined(const std::vector<std::string>& words, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + words[i];
  return text;
}

// What the line shows after `count` words: the misheard word is shown wrong until two more words follow it.
std::string shown(const SpokenLine& line, size_t count) {
  std::vector<std::string> words(line.words.begin(), line.words.begin() + static_cast<std::ptrdiff_t>(count));
  if (line.misheard && line.misheard->first < count && count <= line.misheard->first + 2 && count < line.words.size()) {
    words[line.misheard->first] = line.misheard->second;
  }
  return joined(words, count);
}

FakeNode teams_window(const std::vector<std::pair<std::string, std::string>>& items) {
  FakeNode list = fake::element(type::kList, "Live Captions");
  for (const auto& [speaker, text] : items) {
    list.children.push_back(
        fake::element(type::kListItem, "", "", {fake::element(type::kText, speaker), fake::element(type::kText, text)}));
  }
  return fake::element(type::kWindow, "Weekly sync | Microsoft Teams", "",
                       {fake::element(type::kButton, "Leave", "hangup-button"), list});
}

TEST(CaptionReplay, ALongSessionYieldsEveryFinalLineOnceInOrder) {
  const Transcript transcript = load_transcript();
  ASSERT_GT(transcript.lines.size(), 50u);
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);

  std::vector<std::pair<std::string, std::string>> screen;  // lines shown above the one being spoken
  size_t ticks = 0;
  for (const SpokenLine& line : transcript.lines) {
    if (screen.size() == transcript.visible_lines - 1) screen.erase(screen.begin());
    for (size_t count = std::min<size_t>(2, line.words.size());; count = std::min(count + 2, line.words.size())) {
      auto items = screen;
      items.emplace_back(line.speaker, shown(line, count));
      desk.bus->set_tree(kTeamsWindow, teams_window(items));
      worker->tick();
      desk.clock->advance_ms(1'000);
      ++ticks;
      if (count == line.words.size()) break;
    }
    screen.emplace_back(line.speaker, joined(line.words, line.words.size()));
  }

  const auto snapshots = desk.snapshots();
  EXPECT_EQ(snapshots.size(), ticks);
  EXPECT_GT(snapshots.size(), 300u);
  std::vector<std::string> order;
  std::map<std::string, std::string> last_text;
  for (const auto& snapshot : snapshots) {
    for (const auto& entry : snapshot["entries"]) {
      const std::string slot = entry["slot"].get<std::string>();
      if (!last_text.contains(slot)) order.push_back(slot);
      last_text[slot] = entry["speaker"].get<std::string>() + ": " + entry["text"].get<std::string>();
    }
  }
  std::vector<std::string> followed, spoken;
  for (const std::string& slot : order) followed.push_back(last_text[slot]);
  for (const SpokenLine& line : transcript.lines) spoken.push_back(line.speaker + ": " + joined(line.words, line.words.size()));
  EXPECT_EQ(followed, spoken);
}

}  // namespace
}  // namespace quv::app::testing
