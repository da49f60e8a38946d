// Build-time generator: turns the built interface directory into a C++ table of Brotli streams with one SHA-256
// hash per script, so that the program carries its interface and reads nothing from disk at run time.
// Usage: quv_asset_gen <dist dir> <output .cpp> <function name>
// A missing dist directory gives an empty table, so the program still builds before the interface exists.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

std::string compress(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string hash_source(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'";
}

// Inline scripts of an HTML document: <script ...>text</script> without a src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> scripts;
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    size_t close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    std::string tag = lower.substr(at, tag_end - at);
    if (tag.find(" src=") == std::string::npos && close > tag_end + 1) {
      scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    at = close;
  }
  return scripts;
}

bool is_script(const std::string& key) {
  auto ends = [&](const char* s) {
    std::string suffix(s);
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return ends(".js") || ends(".mjs");
}

std::string literal(const std::string& bytes) {
  std::string out = "\"";
  size_t column = 0;
  for (unsigned char c : bytes) {
    if (column >= 120) {
      out += "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
      column += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
      column += 4;
    }
  }
  return out + "\"";
}

std::string quoted(const std::string& text) { return literal(text); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: quv_asset_gen <dist dir> <output .cpp> <function name>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  const std::string function = argv[3];
  try {
    struct Item {
      std::string key;
      std::string data;
    };
    std::vector<Item> items;
    std::vector<std::string> hashes;
    std::vector<std::pair<std::string, std::vector<std::string>>> inline_hashes;
    if (fs::is_directory(dist)) {
      for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
        std::string plain = read_file(entry.path());
        if (is_script(key)) hashes.push_back(hash_source(plain));
        if (key.size() > 5 && key.compare(key.size() - 5, 5, ".html") == 0) {
          std::vector<std::string> list;
          for (const std::string& script : inline_scripts(plain)) list.push_back(hash_source(script));
          std::sort(list.begin(), list.end());
          inline_hashes.emplace_back(key, std::move(list));
        }
        items.push_back({key, compress(plain)});
      }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    std::sort(hashes.begin(), hashes.end());
    std::sort(inline_hashes.begin(), inline_hashes.end());

    std::ostringstream out;
    out << "// Generated by quv_asset_gen from the built interface; do not edit.\n"
        << "#include \"framework/assets.hpp\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < items.size(); ++i) {
      out << "const unsigned char kData" << i << "[" << items[i].data.size() + 1 << "] =\n    "
          << literal(items[i].data) << ";\n";
    }
    out << "\nconst quv::fw::AssetEntry kEntries[] = {\n";
    for (size_t i = 0; i < items.size(); ++i) {
      out << "    {" << quoted(items[i].key) << ", kData" << i << ", " << items[i].data.size() << "},\n";
    }
    if (items.empty()) out << "    {\"\", nullptr, 0},\n";
    out << "};\n\nconst std::string_view kHashes[] = {\n";
    for (const std::string& hash : hashes) out << "    " << quoted(hash) << ",\n";
    if (hashes.empty()) out << "    \"\",\n";
    out << "};\n\n";
    for (size_t i = 0; i < inline_hashes.size(); ++i) {
      out << "const std::string_view kInline" << i << "[] = {";
      for (const std::string& hash : inline_hashes[i].second) out << quoted(hash) << ", ";
      if (inline_hashes[i].second.empty()) out << "\"\"";
      out << "};\n";
    }
    out << "\nconst quv::fw::InlineScriptHashes kInline[] = {\n";
    for (size_t i = 0; i < inline_hashes.size(); ++i) {
      out << "    {" << quoted(inline_hashes[i].first) << ", std::span<const std::string_view>(kInline" << i << ", "
          << inline_hashes[i].second.size() << ")},\n";
    }
    if (inline_hashes.empty()) out << "    {\"\", {}},\n";
    out << "};\n\n}  // namespace\n\nnamespace quv::generated {\n\n"
        << "const quv::fw::AssetTable& " << function << "() {\n"
        << "  static const quv::fw::AssetTable table{\n"
        << "      std::span<const quv::fw::AssetEntry>(kEntries, " << items.size() << "),\n"
        << "      std::span<const std::string_view>(kHashes, " << hashes.size() << "),\n"
        << "      std::span<const quv::fw::InlineScriptHashes>(kInline, " << inline_hashes.size() << ")};\n"
        << "  return table;\n}\n\n}  // namespace quv::generated\n";

    // Write through a temporary file so an interrupted build never leaves half a table behind.
    fs::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << out.str();
      if (!file) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "quv_asset_gen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
