#include "quv-core/captions/assembly.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quv::captions {
namespace {

using ::testing::ElementsAre;

CaptionLine line(std::string text, std::optional<std::string> speaker = std::nullopt) {
  return CaptionLine{std::move(speaker), std::move(text)};
}

// The slots of one update.
std::vector<std::string> slots(CaptionTracker& tracker, std::vector<CaptionLine> lines,
                               CaptionOrigin origin = CaptionOrigin::App) {
  std::vector<std::string> out;
  for (const CaptionEntry& entry : caption_tracker_update(tracker, 1, 0, origin, std::move(lines)).entries) {
    out.push_back(entry.slot);
  }
  return out;
}

TEST(LineMatch, SpeakersMustAgreeAndTextsContinue) {
  struct Case {
    std::string what;
    std::optional<std::string> tracked_speaker;
    std::string tracked;
    std::optional<std::string> speaker;
    std::string text;
    LineMatch match;
  };
  const std::vector<Case> cases = {
      {"equal", "Ana", "hello", "Ana", "hello", LineMatch::Equal},
      {"another speaker", "Ana", "hello", "Bo", "hello", LineMatch::None},
      {"a speaker and none", "Ana", "hello", std::nullopt, "hello", LineMatch::None},
      {"grown", std::nullopt, "hello", std::nullopt, "hello there", LineMatch::Continues},
      {"cut back", std::nullopt, "hello there", std::nullopt, "hello", LineMatch::Continues},
      {"a correction after the ninth character", std::nullopt, "we will ship it now", std::nullopt,
       "we will shop it now", LineMatch::LongPrefix},
      {"seven shared characters only through the half rule", std::nullopt, "abcdefgXYZ0123", std::nullopt,
       "abcdefgQ", LineMatch::HalfPrefix},
      {"seven shared characters of long texts", std::nullopt, "abcdefgXYZ01234", std::nullopt, "abcdefgQRS45678",
       LineMatch::None},
      {"six-character texts sharing three", std::nullopt, "abcxyz", std::nullopt, "abcdef", LineMatch::HalfPrefix},
      {"six-character texts sharing two", std::nullopt, "abxxyz", std::nullopt, "abcdef", LineMatch::None},
      {"different first characters", std::nullopt, "hello", std::nullopt, "jello", LineMatch::None},
      // Characters, not bytes: "é" is two bytes, and the texts share one character of two.
      {"counted in characters", std::nullopt, "éa", std::nullopt, "éb", LineMatch::HalfPrefix},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_match(TrackedCaption{c.tracked_speaker, c.tracked, 1}, CaptionLine{c.speaker, c.text}), c.match)
        << c.what;
  }
}

TEST(CaptionTracker, SlotsFollowLinesAsTheyGrowScrollAndArrive) {
  CaptionTracker tracker;
  EXPECT_THAT(slots(tracker, {line("Good morning"), line("Let us begin")}), ElementsAre("w1", "w2"));
  EXPECT_EQ(tracker.slot_counter, 2u);
  // A grows, B stays, C is new.
  EXPECT_THAT(slots(tracker, {line("Good morning everyone"), line("Let us begin"), line("First item")}),
              ElementsAre("w1", "w2", "w3"));
  // A scrolls away; D arrives.
  EXPECT_THAT(slots(tracker, {line("Let us begin"), line("First item"), line("Quarterly numbers")}),
              ElementsAre("w2", "w3", "w4"));
  // A new line above known ones: the search starts again where it was, so the known lines keep their slots.
  EXPECT_THAT(slots(tracker, {line("Zebra"), line("First item"), line("Quarterly numbers")}),
              ElementsAre("w5", "w3", "w4"));
  // A skipped line cannot be matched again in the same update.
  EXPECT_THAT(slots(tracker, {line("Quarterly numbers"), line("Zebra")}), ElementsAre("w4", "w6"));
}

TEST(CaptionTracker, SameTextUnderAnotherSpeakerIsANewLine) {
  CaptionTracker tracker;
  EXPECT_THAT(slots(tracker, {line("yes", "Ana")}), ElementsAre("w1"));
  EXPECT_THAT(slots(tracker, {line("yes", "Bo")}), ElementsAre("w2"));
}

TEST(CaptionTracker, OriginChangesForgetTheLinesButNotTheCounter) {
  CaptionTracker tracker;
  EXPECT_THAT(slots(tracker, {line("one"), line("two")}), ElementsAre("w1", "w2"));
  EXPECT_THAT(slots(tracker, {line("one"), line("two")}, CaptionOrigin::LiveCaptions), ElementsAre("w3", "w4"));
  tracker.forget();
  EXPECT_THAT(slots(tracker, {line("one")}, CaptionOrigin::LiveCaptions), ElementsAre("w5"));
  const MeetingSnapshot empty = caption_tracker_update(tracker, 4, 99, CaptionOrigin::App, {});
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_TRUE(tracker.tracked.empty());
  EXPECT_EQ(tracker.origin, CaptionOrigin::App);
}

// Two lines that begin alike: when the first scrolls out, the second keeps its own slot instead of taking over the
// first one's, which would lose the first line's last text for whoever follows the slots.
TEST(CaptionTracker, AScrolledOutLineIsNotTakenOverByALineThatLooksLikeIt) {
  CaptionTracker tracker;
  EXPECT_THAT(slots(tracker, {line("I think we should ship it", "Ana"), line("I think we should wait", "Ana")}),
              ElementsAre("w1", "w2"));
  EXPECT_THAT(slots(tracker, {line("I think we should wait a week", "Ana"), line("Agreed", "Bo")}),
              ElementsAre("w2", "w3"));
  // A correction still keeps its slot when nothing continues the line more closely.
  EXPECT_THAT(slots(tracker, {line("I think we should wait a weak", "Ana"), line("Agreed.", "Bo")}),
              ElementsAre("w2", "w3"));
}

TEST(MeetingSnapshot, WritesCompactJsonInFieldOrder) {
  CaptionTracker tracker;
  tracker.slot_counter = 9;
  const MeetingSnapshot snapshot =
      caption_tracker_update(tracker, 3, 1'700'000'000'123, CaptionOrigin::LiveCaptions,
                             {line("say \"hi\"\tnow"), line("ünïcode", "Zoë")});
  EXPECT_EQ(meeting_snapshot_json(snapshot),
            R"({"call":3,"at":1700000000123,"origin":"live_captions","entries":[)"
            R"({"speaker":null,"text":"say \"hi\"\tnow","slot":"w10"},{"speaker":"Zoë","text":"ünïcode","slot":"w11"}]})");
  EXPECT_EQ(meeting_snapshot_json(MeetingSnapshot{0, 0, CaptionOrigin::App, {}}),
            R"({"call":0,"at":0,"origin":"app","entries":[]})");
}

}  // namespace
}  // namespace quv::captions
