// URL parsing as the tracker's title scan and the API proxy use it: plain and internationalised hosts, relative
// resolution on the service's base, and form-encoded queries.
#include "quv-core/url/url.hpp"

#include <benchmark/benchmark.h>

namespace {

void parse_ascii_host(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(quv::url::parse("https://Docs.Example.co.uk/spreadsheets/d/1x?usp=sharing#gid=0"));
  }
}
BENCHMARK(parse_ascii_host);

void parse_international_host(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quv::url::parse("https://Bücher.München.de/straße?q=ü"));
}
BENCHMARK(parse_international_host);

void resolve_api_path(benchmark::State& state) {
  const quv::url::Url base = quv::url::parse("https://api.quv.example/").value();
  for (auto _ : state) benchmark::DoNotOptimize(quv::url::parse("/v1/events?limit=50", &base));
}
BENCHMARK(resolve_api_path);

void form_round_trip(benchmark::State& state) {
  for (auto _ : state) {
    const quv::url::SearchParams params("token=abcDEF0123456789_-abcDEF0123456789&state=x+y%2Fz&empty=");
    benchmark::DoNotOptimize(params.to_string());
  }
}
BENCHMARK(form_round_trip);

}  // namespace
