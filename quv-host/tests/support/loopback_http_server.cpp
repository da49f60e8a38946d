#include "quv-host/tests/support/loopback_http_server.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "quv-core/text/text.hpp"

namespace quv::test {
namespace {

bool write_all(int socket, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

// Reads from the socket into `buffer` until it holds `needed` bytes; false when the peer closed first.
bool fill(int socket, std::string& buffer, size_t needed) {
  char chunk[65536];
  while (buffer.size() < needed) {
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  const std::string wanted = ascii_lower(name);
  for (const auto& [key, value] : headers) {
    if (ascii_lower(key) == wanted) return value;
  }
  return std::nullopt;
}

std::vector<std::string> ReceivedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& [key, value] : headers) names.push_back(ascii_lower(key));
  return names;
}

ReceivedRequest read_request_head(std::string_view head) {
  ReceivedRequest request;
  size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const size_t first_space = request_line.find(' ');
  const size_t second_space = request_line.find(' ', first_space + 1);
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  while (line_end != std::string_view::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return request;
}

ScriptedAnswer ScriptedAnswer::json(int status, std::string body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = std::move(body);
  return answer;
}

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  listener_.stop();
}

std::string LoopbackHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

void LoopbackHttpServer::push(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(answer));
}

void LoopbackHttpServer::set_handler(std::function<ScriptedAnswer(const ReceivedRequest&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

size_t LoopbackHttpServer::request_count() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

bool LoopbackHttpServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

size_t LoopbackHttpServer::connection_count() const { return listener_.accepted(); }

ScriptedAnswer LoopbackHttpServer::next_answer(const ReceivedRequest& request) {
  std::function<ScriptedAnswer(const ReceivedRequest&)> handler;
  {
    std::lock_guard lock(mutex_);
    received_.push_back(request);
    if (!script_.empty()) {
      ScriptedAnswer answer = std::move(script_.front());
      script_.pop_front();
      changed_.notify_all();
      return answer;
    }
    handler = handler_;
  }
  changed_.notify_all();
  if (handler) return handler(request);
  ScriptedAnswer missing;
  missing.status = 404;
  return missing;
}

void LoopbackHttpServer::serve(int socket) {
  std::string buffer;
  for (;;) {
    // The head.
    size_t head_end = std::string::npos;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill(socket, buffer, buffer.size() + 1)) {
        close_connection(socket);
        return;
      }
    }
    ReceivedRequest request = read_request_head(std::string_view(buffer).substr(0, head_end));
    buffer.erase(0, head_end + 4);
    // The body: declared or chunked.
    if (const auto length = request.header("content-length")) {
      const size_t size = std::stoul(*length);
      if (!fill(socket, buffer, size)) break;
      request.body = buffer.substr(0, size);
      buffer.erase(0, size);
    } else if (const auto encoding = request.header("transfer-encoding"); encoding && ascii_lower(*encoding) == "chunked") {
      for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos) {
          if (!fill(socket, buffer, buffer.size() + 1)) break;
        }
        const size_t size = std::stoul(buffer.substr(0, end), nullptr, 16);
        buffer.erase(0, end + 2);
        if (!fill(socket, buffer, size + 2)) break;
        request.body += buffer.substr(0, size);
        buffer.erase(0, size + 2);
        if (size == 0) break;
      }
    }

    ScriptedAnswer answer = next_answer(request);
    if (answer.before_answer) answer.before_answer();
    if (!pause(answer.delay)) break;
    if (answer.drop) break;
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason_phrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
    switch (answer.framing) {
      case BodyFraming::Declared:
        out += "Content-Length: " + std::to_string(answer.declared_length.value_or(answer.body.size())) + "\r\n";
        break;
      case BodyFraming::Chunked: out += "Transfer-Encoding: chunked\r\n"; break;
      case BodyFraming::Close: out += "Connection: close\r\n"; break;
    }
    out += "\r\n";
    if (!write_all(socket, out)) break;
    if (answer.drop_after_head) break;
    if (!pause(answer.body_delay)) break;
    bool written = true;
    if (answer.framing == BodyFraming::Chunked) {
      constexpr size_t kChunk = 1 << 20;
      for (size_t offset = 0; written && offset < answer.body.size(); offset += kChunk) {
        const std::string_view piece = std::string_view(answer.body).substr(offset, kChunk);
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
        written = write_all(socket, size_line) && write_all(socket, piece) && write_all(socket, "\r\n");
      }
      written = written && write_all(socket, "0\r\n\r\n");
    } else {
      written = write_all(socket, answer.body);
    }
    if (!written || answer.framing == BodyFraming::Close) break;
    if (answer.declared_length && *answer.declared_length != answer.body.size()) break;
  }
  close_connection(socket);
}

bool LoopbackHttpServer::pause(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return true;
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

void LoopbackHttpServer::close_connection(int socket) { listener_.close(socket); }

}  // namespace quv::test
