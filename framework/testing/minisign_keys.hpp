// Minisign key pairs made in the test with libsodium, in the forms a build carries and a feed serves: the public
// key file in base64, and signature files over given bytes. No minisign program is needed.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quv-core/encoding/base64.hpp"

namespace quv::fw::testing {

class MinisignKeys {
 public:
  MinisignKeys() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The public key file ("untrusted comment: ...", then "Ed" + key id + key in base64), itself in base64: the
  // 152-character value of the build setting.
  std::string public_key_base64() const {
    std::string key_line = "Ed" + bytes(key_id_) + bytes(public_key_);
    std::string file = "untrusted comment: minisign public key " + key_id_hex() + "\n" + base64_encode(key_line) + "\n";
    return base64_encode(file);
  }

  // A release's signature: the trusted comment names the package's file and version, as the updater requires.
  std::string sign_release(std::string_view data, std::string_view file, std::string_view version) const {
    return sign(data, "timestamp:1700000000\tfile:" + std::string(file) + "\tversion:" + std::string(version));
  }

  // A signature file over `data`: prehashed ("ED", BLAKE2b-512 of the data) unless `legacy` ("Ed", the data).
  std::string sign(std::string_view data, std::string trusted_comment = "timestamp:1700000000\tfile:package",
                   bool legacy = false) const {
    std::string signed_bytes(data);
    if (!legacy) {
      std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
      crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                         nullptr, 0);
      signed_bytes = bytes(hash);
    }
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(signed_bytes.data()),
                         signed_bytes.size(), secret_key_.data());
    std::string global_input = bytes(signature) + trusted_comment;
    std::array<uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const uint8_t*>(global_input.data()),
                         global_input.size(), secret_key_.data());
    std::string signature_line = std::string(legacy ? "Ed" : "ED") + bytes(key_id_) + bytes(signature);
    return "untrusted comment: signature from minisign secret key\n" + base64_encode(signature_line) +
           "\ntrusted comment: " + trusted_comment + "\n" + base64_encode(bytes(global)) + "\n";
  }

 private:
  template <size_t N>
  static std::string bytes(const std::array<uint8_t, N>& data) {
    return std::string(reinterpret_cast<const char*>(data.data()), N);
  }
  std::string key_id_hex() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Minisign writes the key id as a little-endian number.
    for (size_t i = key_id_.size(); i-- > 0;) {
      out += digits[key_id_[i] >> 4];
      out += digits[key_id_[i] & 15];
    }
    return out;
  }

  std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<uint8_t, 8> key_id_{};
};

}  // namespace quv::fw::testing
