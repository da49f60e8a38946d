#include "quv-host/net/http_client.hpp"

#include <curl/curl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <unordered_map>

#include "quv-core/files/descriptors.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/text/text.hpp"

namespace quv::host {

const char* http_method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Delete: return "DELETE";
  }
  return "GET";
}

bool is_header_value_safe(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != 0x09) || byte == 0x7F;
  });
}

namespace {


std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

struct Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  HttpRequest request;
  std::function<void(HttpResult)> complete;
  HttpResponse response;
  bool head_done = false;
  bool too_large = false;

  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }
};

// Called once per header line, the status line and the closing blank line included.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (transfer.head_done) return length;  // trailers
  const std::string_view line(data, length);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {  // an interim answer: the final one follows
      transfer.response.headers.clear();
      return length;
    }
    transfer.head_done = true;
    transfer.response.status = static_cast<uint16_t>(status);
    if (transfer.request.on_head) transfer.request.on_head();
    if (transfer.request.max_body_bytes) {
      for (const auto& [name, value] : transfer.response.headers) {
        if (!ascii_iequals(name, "content-length")) continue;
        uint64_t declared = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
        const bool parsed = error == std::errc() && end == value.data() + value.size();
        if ((parsed && declared > *transfer.request.max_body_bytes) || error == std::errc::result_out_of_range) {
          transfer.too_large = true;
          return 0;  // aborts before any of the body is read
        }
      }
    }
    return length;
  }
  if (line.starts_with("HTTP/")) {  // a status line starts a new answer
    transfer.response.headers.clear();
    return length;
  }
  if (line.front() == ' ' || line.front() == '\t') return length;  // obsolete line folding is not supported
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  transfer.response.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(trim_blanks(line.substr(colon + 1))));
  return length;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (transfer.request.max_body_bytes &&
      transfer.response.body.size() + length > *transfer.request.max_body_bytes) {
    transfer.too_large = true;
    return 0;
  }
  transfer.response.body.append(data, length);
  return length;
}

// Every connection is opened close-on-exec: a process started meanwhile (the web engine starts several) would
// otherwise hold it, with the session's tokens travelling on it, and keep it open after the program closed it.
curl_socket_t open_close_on_exec(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The sockets open now, as (descriptor, inode) pairs: a number alone may be the listing's own descriptor in one
// listing and a socket in the next.
std::set<std::pair<int, ino_t>> open_sockets() {
  std::set<std::pair<int, ino_t>> out;
  for (const int fd : files::open_descriptors()) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) out.emplace(fd, status.st_ino);
  }
  return out;
}

// A multi handle whose own sockets are close-on-exec too: libcurl opens the pair that wakes it without the flag and
// keeps it for the handle's life, so the sockets that appeared during the call are marked here.
CURLM* multi_close_on_exec() {
  const std::set<std::pair<int, ino_t>> before = open_sockets();
  CURLM* multi = curl_multi_init();
  for (const auto& socket : open_sockets()) {
    if (!before.contains(socket)) files::keep_from_children(socket.first);
  }
  return multi;
}

HttpFailure classify(CURLcode code) {
  return code == CURLE_OPERATION_TIMEDOUT ? HttpFailure::Timeout : HttpFailure::Network;
}

}  // namespace

class HttpEngine {
 public:
  HttpEngine() : multi_(multi_close_on_exec()) {
    if (multi_ == nullptr) return;
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    auto driver = sync::spawn_named("quv-http", [this] { run(); });
    if (!driver) {
      // Without its driver no transfer would ever finish: the engine is unusable and no client is made.
      log::error("quv_host::net", "HTTP driver thread not started: {}", driver.error());
      curl_multi_cleanup(multi_);
      multi_ = nullptr;
      return;
    }
    driver_ = std::move(*driver);
  }

  ~HttpEngine() {
    if (multi_ == nullptr) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    driver_.join();
    curl_multi_cleanup(multi_);
  }

  bool usable() const { return multi_ != nullptr; }

  uint64_t submit(std::unique_ptr<Transfer> transfer) {
    std::lock_guard lock(mutex_);
    const uint64_t id = ++last_id_;
    transfer->id = id;
    incoming_.push_back(std::move(transfer));
    curl_multi_wakeup(multi_);
    return id;
  }

  void cancel(uint64_t id) {
    std::lock_guard lock(mutex_);
    cancelled_.push_back(id);
    curl_multi_wakeup(multi_);
  }

 private:
  void run() {
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> incoming;
      std::vector<uint64_t> cancelled;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        incoming.swap(incoming_);
        cancelled.swap(cancelled_);
      }
      for (auto& transfer : incoming) {
        const uint64_t id = transfer->id;
        if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
          finish(std::move(transfer), HttpFailure::Network);
          continue;
        }
        active_.emplace(id, std::move(transfer));
      }
      for (const uint64_t id : cancelled) {
        const auto found = active_.find(id);
        if (found == active_.end()) continue;
        auto transfer = std::move(found->second);
        active_.erase(found);
        curl_multi_remove_handle(multi_, transfer->easy);
        finish(std::move(transfer), HttpFailure::Cancelled);
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        const CURLcode code = message->data.result;
        const auto found = active_.find(raw->id);
        auto transfer = std::move(found->second);
        active_.erase(found);
        curl_multi_remove_handle(multi_, transfer->easy);
        if (transfer->too_large) {
          finish(std::move(transfer), HttpFailure::TooLarge);
        } else if (code != CURLE_OK) {
          finish(std::move(transfer), classify(code));
        } else {
          HttpResult result = std::move(transfer->response);
          finish(std::move(transfer), std::move(result));
        }
      }
      // While transfers run, libcurl shortens the wait to its own next timeout; with none, only a wake-up (a new
      // transfer, a cancel, the stop) can give the thread work, so it sleeps until one comes.
      curl_multi_poll(multi_, nullptr, 0, active_.empty() ? std::numeric_limits<int>::max() : 1000, nullptr);
    }
    for (auto& [id, transfer] : active_) {
      curl_multi_remove_handle(multi_, transfer->easy);
      finish(std::move(transfer), HttpFailure::Cancelled);
    }
    active_.clear();
    for (auto& transfer : incoming_) finish(std::move(transfer), HttpFailure::Cancelled);
    incoming_.clear();
  }

  static void finish(std::unique_ptr<Transfer> transfer, HttpResult result) {
    auto complete = std::move(transfer->complete);
    transfer.reset();
    complete(std::move(result));
  }

  CURLM* multi_;
  sync::NamedThread driver_;
  std::mutex mutex_;
  bool stopping_ = false;
  uint64_t last_id_ = 0;
  std::deque<std::unique_ptr<Transfer>> incoming_;
  std::vector<uint64_t> cancelled_;
  std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active_;  // driver thread only
};

namespace {

std::shared_ptr<HttpEngine> shared_engine() {
  static std::mutex mutex;
  static std::weak_ptr<HttpEngine> current;
  std::lock_guard lock(mutex);
  if (auto engine = current.lock()) return engine;
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return nullptr;
  auto engine = std::make_shared<HttpEngine>();
  if (!engine->usable()) return nullptr;
  current = engine;
  return engine;
}

}  // namespace

std::optional<HttpClient> HttpClient::create(HttpClientOptions options) {
  auto engine = shared_engine();
  if (!engine) return std::nullopt;
  return HttpClient(std::move(options), std::move(engine));
}

void HttpClient::cancel(HttpEngine& engine, uint64_t id) { engine.cancel(id); }

uint64_t HttpClient::start(HttpRequest request, std::function<void(HttpResult)> complete) {
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->complete = std::move(complete);
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    transfer->complete(HttpFailure::Network);
    return 0;
  }
  transfer->easy = easy;
  const HttpRequest& r = transfer->request;
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  set(CURLOPT_PRIVATE, transfer.get());
  set(CURLOPT_URL, r.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, options_.https_only ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could carry the bearer token to another host
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_OPENSOCKETFUNCTION, &open_close_on_exec);
  set(CURLOPT_USERAGENT, options_.user_agent.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<int64_t>(options_.connect_timeout_ms, 1)));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(r.timeout_ms, 1)));
  set(CURLOPT_HEADERFUNCTION, &on_header_line);
  set(CURLOPT_HEADERDATA, transfer.get());
  set(CURLOPT_WRITEFUNCTION, &on_body_bytes);
  set(CURLOPT_WRITEDATA, transfer.get());
  switch (r.method) {
    case HttpMethod::Get: set(CURLOPT_HTTPGET, 1L); break;
    case HttpMethod::Post: set(CURLOPT_POST, 1L); break;
    default: set(CURLOPT_CUSTOMREQUEST, http_method_name(r.method)); break;
  }
  if (r.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    set(CURLOPT_POSTFIELDS, r.body->data());
  } else if (r.method == HttpMethod::Post) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : r.headers) {
    // "name:" would remove a header in curl's notation; "name;" sends it with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (longer == nullptr) {
      ok = false;
      break;
    }
    list = longer;
  }
  // Bodies go out at once; no waiting for an interim answer.
  if (curl_slist* longer = curl_slist_append(list, "Expect:")) list = longer;
  transfer->header_list = list;
  set(CURLOPT_HTTPHEADER, list);
  if (!ok) {
    auto failed = std::move(transfer->complete);
    transfer.reset();
    failed(HttpFailure::Network);
    return 0;
  }
  return engine_->submit(std::move(transfer));
}

}  // namespace quv::host
