// Draining 10,000 queued events to the stand-in service with the upload round, beside a bare HTTP client that posts
// the same batches (the same bytes, built beforehand) over one kept-alive connection in the same run, the two taking
// turns. The PSS of this process and its children (the stand-in among them) is reported after the run.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/upload/event_batch.hpp"
#include "app/upload/upload_round.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/time/time.hpp"
#include "tools/stand-in/testing/stand_in.hpp"
#include "memory.hpp"

namespace {

constexpr size_t kEvents = 10'000;

class FixedTokens final : public quv::host::TokenProvider {
 public:
  FixedTokens(std::string token, std::string user) : token_(std::move(token)), user_(std::move(user)) {}
  boost::asio::awaitable<quv::Expected<quv::host::AccessToken, quv::host::TokenError>> access_token() override {
    co_return quv::host::AccessToken{token_, user_, 1};
  }
  boost::asio::awaitable<bool> refresh_after_unauthorized(std::string) override { co_return false; }

 private:
  std::string token_;
  std::string user_;
};

struct Bench {
  quv::testing::StandIn service;
  quv::testing::StandInSession session = service.sign_in();
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quv-bench-upload-" + std::to_string(::getpid()));
  std::optional<quv::Outbox> outbox;

  Bench() {
    std::filesystem::remove_all(directory);
    auto opened = quv::open_outbox(directory);
    if (!opened) throw std::runtime_error(opened.error().text());
    outbox.emplace(std::move(*opened));
    auto guard = outbox->lock();
    (void)quv::outbox_claim(*guard, session.user_id);
  }
  ~Bench() {
    outbox.reset();
    std::filesystem::remove_all(directory);
  }

  std::vector<quv::NewEvent> events() const {
    std::vector<quv::NewEvent> out;
    const int64_t start = quv::now_ms() - 3'600'000;
    for (size_t i = 0; i < kEvents; ++i) {
      out.push_back(quv::NewEvent{start + static_cast<int64_t>(i) * 100, 100,
                                  quv::DesktopWindowData{"code", {"upload", "bench"}, "example.com", 1}});
    }
    return out;
  }
  // Stores the events and forgets what the service logged, outside the timed part. The rows uploaded before go,
  // so every drain starts from a table of the same size.
  void queue() {
    service.reset();
    auto guard = outbox->lock();
    (void)quv::outbox_prune_uploaded(*guard, quv::now_ms() + 1);
    if (!quv::outbox_insert(*guard, session.user_id, events())) throw std::runtime_error("insert failed");
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

// One drain by the upload round, from the settings request to the pruning; its wall time in ms.
double drain_once(Bench& b, quv::sync::Runtime& runtime, quv::app::UploadContext& context) {
  const auto start = std::chrono::steady_clock::now();
  quv::app::UploadState upload;
  auto receiver = runtime.spawn(quv::app::upload_round(context, upload));
  auto outcome = receiver.recv();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (!outcome || outcome->error) throw std::runtime_error("the round failed");
  auto guard = b.outbox->lock();
  if (*quv::outbox_pending_count(*guard) != 0) throw std::runtime_error("events left pending");
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The bodies the round would send for the queued rows, built as the round builds them; the rows are then taken
// away, so the service starts from the same state for both.
std::vector<std::string> batch_bodies(Bench& b) {
  std::vector<std::string> bodies;
  auto guard = b.outbox->lock();
  for (;;) {
    quv::app::EventBatch batch;
    auto read = quv::outbox_pending_batch(*guard, b.session.user_id, quv::app::kMaxBatchEvents,
                                          [&](quv::PendingRow&& row) { return batch.offer(std::move(row)); });
    if (!read || batch.empty()) break;
    bodies.push_back(batch.body());
    std::vector<quv::EventItemResult> done;
    for (const auto& row : batch.rows()) done.push_back({quv::EventResultStatus::Created, row.id, "1", {}});
    (void)quv::outbox_mark_uploaded(*guard, batch.rows(), done, quv::now_ms());
  }
  return bodies;
}

// The same batches posted one after the other by libcurl alone, with the request headers the round sends (the
// same user agent, no wait for an interim answer) over the one kept-alive connection of an easy handle; the
// answers are read and thrown away. Its wall time in ms.
double post_bare(CURL* curl, const std::string& url, const std::string& token, const std::vector<std::string>& bodies) {
  const std::string authorization = "authorization: Bearer " + token;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& body : bodies) {
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, authorization.c_str());
    headers = curl_slist_append(headers, ("x-client-time: " + std::to_string(quv::now_ms())).c_str());
    headers = curl_slist_append(headers, "x-client-rtt-ms: 1");
    headers = curl_slist_append(headers, "x-quv-app-version: 1.1.1");
    headers = curl_slist_append(headers, "content-type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "QUV-desktop/1.1.1");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) throw std::runtime_error("a post failed");
    if (status != 200) throw std::runtime_error("a post was refused");
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration drains once with the round and posts the same batches once with the bare client, taking turns at
// going first. The benchmark's time is the round's; "bare_ms" and "ours_ms" are the medians of the two, "ratio" is
// ours / bare of those medians, "load" the one-minute load average of the machine over the run. A table of every
// drain beside the bare posts of the same iteration is printed before the summary.
void BM_UploadDrain10k(benchmark::State& state) {
  Bench& b = bench();
  quv::sync::Runtime runtime;
  auto tokens = std::make_shared<FixedTokens>(b.session.access_token, b.session.user_id);
  auto api = quv::host::ApiClient::create(tokens, b.service.base_url(), "1.1.1");
  quv::app::UploadContext context{runtime, api, tokens, *b.outbox, quv::sync::make_channel<quv::app::TrackerCommand>().sender,
                                  std::make_shared<quv::app::UploadStatusSlot>(), quv::system_clock(),
                                  quv::app::upload_jitter, {}};
  CURL* curl = curl_easy_init();
  const std::string url = b.service.base_url() + "/v1/events";
  std::vector<double> ours;
  std::vector<double> bare;
  std::vector<double> loads;
  bool ours_first = true;
  for (auto _ : state) {
    double ours_ms = 0;
    try {
      for (int turn = 0; turn < 2; ++turn) {
        b.queue();
        if ((turn == 0) == ours_first) {
          ours_ms = drain_once(b, runtime, context);
          ours.push_back(ours_ms);
        } else {
          bare.push_back(post_bare(curl, url, b.session.access_token, batch_bodies(b)));
        }
      }
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    ours_first = !ours_first;
    double load = 0;
    if (::getloadavg(&load, 1) == 1) loads.push_back(load);
    state.SetIterationTime(ours_ms / 1000);
  }
  curl_easy_cleanup(curl);
  if (ours.empty() || bare.empty()) return;
  std::printf("\n| drain | ours ms | bare ms | ratio | load |\n|---|---|---|---|---|\n");
  for (size_t i = 0; i < std::min({ours.size(), bare.size(), loads.size()}); ++i) {
    std::printf("| %zu | %.1f | %.1f | %.2f | %.1f |\n", i + 1, ours[i], bare[i], ours[i] / bare[i], loads[i]);
  }
  std::printf("| median | %.1f | %.1f | %.2f | %.1f |\n\n", median(ours), median(bare), median(ours) / median(bare),
              median(loads));
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["ours_ms"] = median(ours);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio"] = median(ours) / median(bare);
  state.counters["load"] = loads.empty() ? 0 : median(loads);
  state.counters["pss_kB"] = static_cast<double>(quv::bench::tree_pss(::getpid()).pss_kib);
}
BENCHMARK(BM_UploadDrain10k)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
