// Reading beside nlohmann::json::parse on the same text, for a command as the page sends one (about 110 bytes), an
// upload-sized batch (500 window events, about 115 KB) and one very wide object; and writing that batch.
#include "quv-core/json/json.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "side_by_side.hpp"

namespace {

std::string batch_text() {
  std::string out;
  quv::json::Writer writer(out);
  writer.begin_object().key("events").begin_array();
  for (int i = 0; i < 500; ++i) {
    writer.begin_object()
        .key("id").string("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b")
        .key("started_at").string("2024-05-01T08:00:00.000Z")
        .key("duration_ms").integer(60'000 + i)
        .key("source").string("desktop_window")
        .key("data").begin_object()
            .key("app").string("code")
            .key("title_keywords").begin_array().string("budget").string("planning").end_array()
            .key("domain").string("example.co.uk")
            .key("monitor").integer(1)
        .end_object()
        .end_object();
  }
  writer.end_array().end_object();
  return out;
}

constexpr std::string_view kCommand =
    R"({"cmd":"tracking_pause","callback":3141592653,"error":3141592654,"payload":{"forMs":3600000,"untilTomorrow":false}})";

void parse_side_by_side(benchmark::State& state, std::string_view text, int block) {
  if (!quv::json::parse(text)) throw std::runtime_error("the text does not read");
  quv::bench::side_by_side(
      state, [&] { benchmark::DoNotOptimize(quv::json::parse(text)); },
      [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); }, block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block * text.size()));
}

void ParseCommand(benchmark::State& state) { parse_side_by_side(state, kCommand, 64); }
BENCHMARK(ParseCommand)->UseManualTime();

void ParseBatch(benchmark::State& state) {
  const std::string text = batch_text();
  parse_side_by_side(state, text, 1);
}
BENCHMARK(ParseBatch)->UseManualTime();

// One object of 100,000 members (about 1.6 MB): the reader keeps their order and still tells a repeated key by
// one look-up, where walking the members for each would take quadratic time.
void ParseWideObject(benchmark::State& state) {
  std::string text = "{";
  for (int i = 0; i < 100'000; ++i) text += (i > 0 ? ",\"member-" : "\"member-") + std::to_string(i) + "\":1";
  text += "}";
  parse_side_by_side(state, text, 1);
}
BENCHMARK(ParseWideObject)->UseManualTime();

void WriteBatch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(batch_text());
}
BENCHMARK(WriteBatch);

void WriteValue(benchmark::State& state) {
  const auto value = *quv::json::parse(batch_text());
  for (auto _ : state) benchmark::DoNotOptimize(quv::json::to_text(value));
}
BENCHMARK(WriteValue);

}  // namespace
