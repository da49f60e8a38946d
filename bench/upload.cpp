// Draining 10,000 queued events to the stand-in service with the upload round, beside a bare HTTP client that posts
// the same batches (the same bytes, read from nothing) over one kept-alive connection in the same run. Both report
// the PSS of this process and its children (the stand-in among them) after their run.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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
  // Stores the events and forgets what the service logged, outside the timed part.
  void queue() {
    service.reset();
    auto guard = outbox->lock();
    if (!quv::outbox_insert(*guard, session.user_id, events())) throw std::runtime_error("insert failed");
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void BM_UploadDrain10k(benchmark::State& state) {
  Bench& b = bench();
  quv::sync::Runtime runtime;
  auto tokens = std::make_shared<FixedTokens>(b.session.access_token, b.session.user_id);
  auto api = quv::host::ApiClient::create(tokens, b.service.base_url(), "1.1.1");
  quv::app::UploadContext context{api, tokens, *b.outbox, quv::sync::make_channel<quv::app::TrackerCommand>().sender,
                                  std::make_shared<quv::app::UploadStatusSlot>(), quv::system_clock(),
                                  quv::app::upload_jitter, {}};
  for (auto _ : state) {
    state.PauseTiming();
    b.queue();
    state.ResumeTiming();
    quv::app::UploadState upload;
    auto receiver = runtime.spawn(quv::app::upload_round(context, upload));
    auto outcome = receiver.recv();
    if (!outcome || outcome->error) state.SkipWithError("the round failed");
  }
  auto guard = b.outbox->lock();
  if (*quv::outbox_pending_count(*guard) != 0) state.SkipWithError("events left pending");
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["pss_kB"] = static_cast<double>(quv::bench::tree_pss(::getpid()).pss_kib);
}
BENCHMARK(BM_UploadDrain10k)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same 20 batches as the round sends, posted one after the other by libcurl alone.
void BM_BareClientSameBatches10k(benchmark::State& state) {
  Bench& b = bench();
  CURL* curl = curl_easy_init();
  const std::string url = b.service.base_url() + "/v1/events";
  const std::string authorization = "authorization: Bearer " + b.session.access_token;
  for (auto _ : state) {
    state.PauseTiming();
    b.queue();
    // The bodies, built from the queued rows exactly as the round builds them, then the rows are taken away.
    std::vector<std::string> bodies;
    {
      auto guard = b.outbox->lock();
      for (;;) {
        quv::app::EventBatch batch;
        auto read = quv::outbox_pending_batch(*guard, b.session.user_id, 500,
                                              [&](quv::PendingRow&& row) { return batch.offer(std::move(row)); });
        if (!read || batch.empty()) break;
        bodies.push_back(batch.body());
        std::vector<quv::EventItemResult> done;
        for (const auto& row : batch.rows()) done.push_back({quv::EventResultStatus::Created, row.id, "1", {}});
        (void)quv::outbox_mark_uploaded(*guard, batch.rows(), done, quv::now_ms());
      }
    }
    state.ResumeTiming();
    for (const auto& body : bodies) {
      curl_slist* headers = nullptr;
      headers = curl_slist_append(headers, authorization.c_str());
      headers = curl_slist_append(headers, ("x-client-time: " + std::to_string(quv::now_ms())).c_str());
      headers = curl_slist_append(headers, "x-quv-app-version: 1.1.1");
      headers = curl_slist_append(headers, "content-type: application/json");
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
      long status = 0;
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("a post failed");
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      if (status != 200) state.SkipWithError("a post was refused");
      curl_slist_free_all(headers);
    }
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["pss_kB"] = static_cast<double>(quv::bench::tree_pss(::getpid()).pss_kib);
}
BENCHMARK(BM_BareClientSameBatches10k)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
