#include "quv-host/tests/support/loopback_ws_server.hpp"

#include "quv-core/encoding/base64.hpp"

#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <thread>

namespace quv::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string accept_key(std::string_view key) {
  const std::string joined = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

bool WsPeer::fill(size_t needed, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  char chunk[16384];
  while (buffer_.size() < needed) {
    if (ended_) return false;
    if (tls_ == nullptr || SSL_pending(tls_) == 0) {
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, remaining_ms(deadline)) <= 0) return false;
    }
    const int got = tls_ != nullptr ? SSL_read(tls_, chunk, sizeof chunk)
                                    : static_cast<int>(::recv(socket_, chunk, sizeof chunk, 0));
    if (got <= 0) {
      if (tls_ != nullptr && SSL_get_error(tls_, got) == SSL_ERROR_WANT_READ) continue;
      ended_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

void WsPeer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = tls_ != nullptr ? SSL_write(tls_, bytes.data(), static_cast<int>(bytes.size()))
                                        : static_cast<int>(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

bool WsPeer::read_request() {
  size_t end = std::string::npos;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(buffer_.size() + 1, std::chrono::seconds(10))) return false;
  }
  request_ = read_request_head(std::string_view(buffer_).substr(0, end));
  buffer_.erase(0, end + 4);
  return true;
}

void WsPeer::accept(const std::vector<std::pair<std::string, std::string>>& extra_headers) {
  std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  answer += "Sec-WebSocket-Accept: " + accept_key(request_.header("sec-websocket-key").value_or("")) + "\r\n";
  for (const auto& [name, value] : extra_headers) answer += name + ": " + value + "\r\n";
  write(answer + "\r\n");
}

void WsPeer::answer_http(int status, std::string_view body) {
  write("HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + std::string(body));
  ::shutdown(socket_, SHUT_WR);
}

void WsPeer::send_frame(uint8_t opcode, std::string_view payload, bool fin) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
  if (payload.size() < 126) {
    frame += static_cast<char>(payload.size());
  } else if (payload.size() <= 0xFFFF) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xFF);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
  }
  frame += payload;
  write(frame);
}

void WsPeer::send_close(std::optional<uint16_t> code) {
  std::string payload;
  if (code) {
    payload += static_cast<char>(*code >> 8);
    payload += static_cast<char>(*code & 0xFF);
  }
  send_frame(0x8, payload);
}

void WsPeer::send_raw(std::string_view bytes) { write(bytes); }

std::optional<WsFrame> WsPeer::end_after_close(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::optional<WsFrame> close;
  while (auto frame = read_frame(std::chrono::milliseconds(remaining_ms(deadline)))) {
    if (frame->opcode == 0x8) {
      close = std::move(frame);
      break;
    }
  }
  end();
  return close;
}

void WsPeer::end() {
  ::shutdown(socket_, SHUT_RDWR);
  ended_ = true;
}

std::optional<WsFrame> WsPeer::read_frame(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const auto left = [&] { return std::chrono::milliseconds(remaining_ms(deadline)); };
  if (!fill(2, left())) return std::nullopt;
  WsFrame frame;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(buffer_[i]); };
  frame.fin = (byte(0) & 0x80) != 0;
  frame.opcode = byte(0) & 0x0F;
  frame.masked = (byte(1) & 0x80) != 0;
  uint64_t length = byte(1) & 0x7F;
  size_t offset = 2;
  if (length == 126 || length == 127) {
    const size_t bytes = length == 126 ? 2 : 8;
    if (!fill(offset + bytes, left())) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = (length << 8) | byte(offset + i);
    offset += bytes;
  }
  std::string mask;
  if (frame.masked) {
    if (!fill(offset + 4, left())) return std::nullopt;
    mask = buffer_.substr(offset, 4);
    offset += 4;
  }
  if (!fill(offset + length, left())) return std::nullopt;
  frame.payload = buffer_.substr(offset, length);
  for (size_t i = 0; i < frame.payload.size() && frame.masked; ++i) frame.payload[i] ^= mask[i % 4];
  buffer_.erase(0, offset + length);
  return frame;
}

bool WsPeer::wait_for_end(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ended_) {
    if (Clock::now() >= deadline) return false;
    buffer_.clear();
    (void)fill(1, std::chrono::milliseconds(remaining_ms(deadline)));
  }
  return true;
}

void WsPeer::reset() {
  const linger abort{1, 0};
  ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  // Closing with a zero linger sends the reset; the number stays taken (by /dev/null) until the server closes it.
  const int placeholder = ::open("/dev/null", O_RDONLY);
  ::dup2(placeholder, socket_);
  ::close(placeholder);
  ended_ = true;
}

bool WsPeer::wait_until_acknowledged(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int outstanding = 0;  // bytes sent and not yet acknowledged, or not yet sent
    if (::ioctl(socket_, SIOCOUTQ, &outstanding) != 0) return false;
    if (outstanding == 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WsPeer::vanish() {
  // A socket filter that keeps nothing: TCP drops what it refuses before acknowledging it. No privilege needed, and
  // only this connection is affected.
  sock_filter drop_all[] = {{BPF_RET | BPF_K, 0, 0, 0}};
  const sock_fprog program{1, drop_all};
  if (::setsockopt(socket_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
    throw std::runtime_error("test server: the socket filter could not be attached");
  }
}

uint16_t WsPeer::client_port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

LoopbackWsServer::LoopbackWsServer(std::optional<Tls> tls) {
  if (tls) {
    // OpenSSL writes to the socket without MSG_NOSIGNAL: a client that went away must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    tls_ = SSL_CTX_new(TLS_server_method());
    std::unique_ptr<BIO, decltype(&BIO_free)> cert(BIO_new_mem_buf(tls->cert_pem.data(), -1), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> key(BIO_new_mem_buf(tls->key_pem.data(), -1), BIO_free);
    X509* certificate = PEM_read_bio_X509(cert.get(), nullptr, nullptr, nullptr);
    EVP_PKEY* private_key = PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr);
    if (certificate == nullptr || private_key == nullptr || SSL_CTX_use_certificate(tls_, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(tls_, private_key) != 1) {
      throw std::runtime_error("test server: unusable certificate");
    }
    X509_free(certificate);
    EVP_PKEY_free(private_key);
  }
}

LoopbackWsServer::~LoopbackWsServer() {
  listener_.stop();
  if (tls_ != nullptr) SSL_CTX_free(tls_);
}

void LoopbackWsServer::set_script(std::function<void(WsPeer&)> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

std::vector<ReceivedRequest> LoopbackWsServer::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool LoopbackWsServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool LoopbackWsServer::wait_until_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return running_ == 0; });
}

void LoopbackWsServer::serve(int socket) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  SSL* tls = nullptr;
  bool ready = true;
  if (tls_ != nullptr) {
    tls = SSL_new(tls_);
    SSL_set_fd(tls, socket);
    ready = SSL_accept(tls) == 1;
  }
  WsPeer peer(socket, tls);
  if (ready && peer.read_request()) {
    std::function<void(WsPeer&)> script;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(peer.request());
      script = script_;
    }
    changed_.notify_all();
    if (script) {
      script(peer);
    } else {
      peer.answer_http(404);
    }
  }
  if (tls != nullptr) {
    (void)SSL_shutdown(tls);
    SSL_free(tls);
  }
  listener_.close(socket);
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  changed_.notify_all();
}

}  // namespace quv::test
