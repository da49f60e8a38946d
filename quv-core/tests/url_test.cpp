// The URL module against Node's built-in URL and URLSearchParams: one Node process answers every table below, and
// each of our fields must equal Node's.
#include "quv-core/url/url.hpp"

#include "quv-core/text/text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "quv-core/testing/source_dir.hpp"

namespace quv::url {
namespace {

using namespace std::literals;

struct UrlCase {
  std::string_view input;
  const char* base = nullptr;
};

// Chosen so that every parser state and serialisation rule is reached at least once.
const UrlCase kUrlCases[] = {
    // schemes, case, the authority slashes
    {"https://example.com"}, {"HTTPS://EXAMPLE.COM/A/B?C#D"}, {"hTtP://a"}, {"http:example.com/x"},
    {"http:/example.com/"}, {"http:///example.com/"}, {"http:\\\\example.com\\a\\b"}, {"a+b-c.d:x"},
    {"1http://a/"}, {"-abc:x"}, {"://a"}, {"ht tp://a"}, {"web+demo:/x"}, {"https:"}, {"http:///"},
    {"http://?"}, {"http://#"}, {"quv:"},
    // stripping: leading and trailing C0 controls and spaces, tabs and newlines anywhere
    {"  \t http://example.com/ \n "}, {"ht\ttp://exa\nmple.com/p\ra"}, {"\x01\x1Fhttp://a/\x7F"}, {"\0http://a/"sv},
    {"http://a/\0b"sv}, {"http://a/b \x01"}, {"quv:b  ?x"}, {"quv:b  #x"}, {"quv:b  "},
    // userinfo
    {"http://user:pass@example.com:8080/p?q#f"}, {"http://us er:p@ss:w@rd@host/"}, {"http://@host/"},
    {"http://:@host/"}, {"http://user@/"}, {"http://u:p@/"}, {"http://%41@host/"}, {"http://ü:ö@host/"},
    {"http://a;b=c[d]^|`{}@host/"}, {"http://u:@host/"}, {"http://:p@host/"}, {"quv://u:p@/"}, {"quv://u@h/"},
    // ports
    {"http://example.com:80/"}, {"https://example.com:443/"}, {"ws://a:80/"}, {"wss://a:443"}, {"ftp://a:21/"},
    {"ftp://a:22/"}, {"http://a:443/"}, {"https://a:0/"}, {"http://a:65535/"}, {"http://a:65536/"},
    {"http://a:00080/"}, {"http://a:0000000000000000008080/"}, {"http://a:8a/"}, {"http://a:/"}, {"http://a:-1/"},
    {"http://a: 80/"}, {"http://:80/"}, {"file://host:80/"}, {"quv://a:80/"}, {"quv://a:99999/"}, {"quv://h:/"},
    {"http://a:99999999999999999999/"},
    // domains and forbidden code points
    {"http://EXAMPLE.com/"}, {"http://example.com./"}, {"http://a..b/"}, {"http://./"}, {"http://../"},
    {"http://exa mple.com/"}, {"http://exa%20mple.com/"}, {"http://a%2Eb/"}, {"http://%zz/"}, {"http://a<b/"},
    {"http://a^b/"}, {"http://a|b/"}, {"http://a_b/"}, {"http://a*b~$/"}, {"http://a%25b/"}, {"http://a%00b/"},
    {"http://a\x7F" "b/"}, {"http://a%7Fb/"}, {"http://[a/"}, {"http://a]/"}, {"http://a\\b/"},
    // UTS #46: mapping, case, fullwidth, punycode, joiners, bidi, invalid labels
    {"http://BÜCHER.de/"}, {"http://bücher.de/"}, {"http://ｅｘａｍｐｌｅ．ｃｏｍ/"}, {"http://xn--bcher-kva.de/"},
    {"http://XN--BCHER-KVA.de/"}, {"http://xn--/"}, {"http://xn--a/"}, {"http://xn--ab.com"}, {"http://a.xn--/"},
    {"http://xn--a-ecp.ru/"}, {"http://xn--ls8h.la/"}, {"http://xn--zca.com/"}, {"http://faß.de/"},
    {"http://\u00AD/"}, {"http://a\u00ADb/"}, {"http://a\u200Db/"}, {"http://\u05D0a.com/"},
    {"http://\u05D0\u05D1.com/"}, {"http://☃.net/"}, {"http://日本語。ＪＰ/"}, {"http://%E2%98%83.net/"},
    {"http://%C3%28/"}, {"http://\uFFFD/"}, {"http://a.b-/"}, {"http://-a.b/"}, {"http://ab--c.com/"},
    {"http://⒈com/"}, {"http://A\u030A.com/"}, {"http://💩.la/"}, {"http://\u0301a.com/"}, {"http://\u3002/"},
    {"http://x\u3002y/"}, {"http://ΣΑΣ.gr/"}, {"http://i̇.tr/"}, {"https://münchen.DE:443/ü?ü#ü"},
    {"http://xn--55qx5d.cn/"}, {"http://a.xn--55qx5d/"}, {"http://xn--n3h.xn--n3h/"}, {"http://xn--a.xn--n3h/"},
    {"http://\u0080/"}, {"http://\u2028/"}, {"http://ü.ab--c/"}, {"http://ü-.de/"}, {"http://-ü.de/"},
    {"http://ü..de/"}, {"http://ü.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
    {"http://\uFF05\uFF14\uFF11.com/"}, {"http://%ef%bc%85%ef%bc%94%ef%bc%91.com/"}, {"http://a\0b/"sv},
    {"http://\uFF10\uFF38\uFF43\uFF10\uFF0E\uFF10\uFF12\uFF15\uFF10\uFF0E\uFF10\uFF11/"}, {"http://ÄÖ.de/"},
    {"http://a\u3000b/"}, {"http://a\uFEFFb/"}, {"http://\u00DF\u200C.de/"}, {"http://xn--zca\u200C.de/"},
    // IPv4 number forms and failures
    {"http://127.0.0.1/"}, {"http://0x7f.1/"}, {"http://2130706433/"}, {"http://0177.0.0.1/"},
    {"http://0x7F000001/"}, {"http://127.1/"}, {"http://127.0.1/"}, {"http://1.2.3.4./"}, {"http://1.2.3.4.5/"},
    {"http://256.0.0.1/"}, {"http://1.2.3.256/"}, {"http://1.2.65536/"}, {"http://1.2.65535/"},
    {"http://4294967295/"}, {"http://4294967296/"}, {"http://0x100000000/"}, {"http://1.0x/"}, {"http://09.1/"},
    {"http://1.09/"}, {"http://a.1/"}, {"http://1.a/"}, {"http://0x/"}, {"http://1.2.3.0x/"}, {"http://foo.0x1g/"},
    {"http://１２７.０.０.１/"}, {"http://0..0x300/"}, {"http://1.2.3.4.5.6/"}, {"http://999999999999999999999/"},
    {"http://00000000000000000001/"}, {"http://0x7f.0x0.0x0.0x1/"}, {"http://%31%32%37.1/"}, {"http://1.2.3.4../"},
    {"http://..1/"}, {"http://0/"}, {"quv://127.1/"}, {"http://1.2.3.08/"}, {"http://1.2.3.0X7F/"},
    // IPv6 forms and failures
    {"http://[::1]/"}, {"http://[0:0:0:0:0:0:0:1]/"}, {"http://[2001:DB8::1]/"}, {"http://[2001:db8:0:0:1:0:0:1]/"},
    {"http://[1:0:0:2::3:0]/"}, {"http://[::]/"}, {"http://[::ffff:192.168.0.1]/"}, {"http://[::1.2.3.4]/"},
    {"http://[1::2::3]/"}, {"http://[1:2:3:4:5:6:7:8:9]/"}, {"http://[::1/"}, {"http://[::1]:8080/"},
    {"http://[::1.2.3.]/"}, {"http://[::1.2.3.4.5]/"}, {"http://[::01.2.3.4]/"}, {"http://[::1.2.3.256]/"},
    {"http://[12345::]/"}, {"http://[:1]/"}, {"http://[1:]/"}, {"http://[g::]/"}, {"http://[1:2:3:4:5:6:1.2.3.4]/"},
    {"http://[1:2:3:4:5:6:7:1.2.3.4]/"}, {"http://[::%31]/"}, {"http://[0:0::0:1]/"}, {"http://[1:0:0:0:0:0:0:0]/"},
    {"http://[0:1:0:1:0:1:0:1]/"}, {"http://[1:0:0:2:0:0:0:3]/"}, {"http://[fe80::1%25eth0]/"}, {"http://[]/"},
    {"http://[::1]x/"}, {"http://x[::1]/"}, {"quv://[::1]/"}, {"quv://[::1/"}, {"quv://[zz]/"}, {"http://[::1.2]/"},
    {"http://[1:2:3:4:5:6:7::]/"}, {"http://[::1:2:3:4:5:6:7]/"}, {"http://[1:2:3:4:5:6:7:8::]/"},
    // opaque hosts and non-special URLs
    {"quv://auth/verify?token=abc"}, {"QUV://AUTH/verify"}, {"quv://a b/"}, {"quv://a%20b/"}, {"quv://ü/"},
    {"quv://a<b/"}, {"quv://a^b/"}, {"quv://a%zz/"}, {"quv://"}, {"quv:///p"}, {"quv:/p"}, {"quv:p"},
    {"quv://EXAMPLE.com/"}, {"quv://host\\path"}, {"quv://h?q"}, {"quv://h#f"}, {"quv://h/p\\q"},
    {"quv://\x01/"}, {"quv://a\x7F/"}, {"quv:/a/../b"}, {"quv://h/a/./b/../c"}, {"quv:a b"}, {"quv:/.//p"},
    {"quv:/..//p"}, {"quv:////p"}, {"quv://h//p"}, {"mailto:Joe@Example.COM"}, {"about:blank"},
    {"javascript:alert(1)"}, {"data:text/plain,a b\"<>`{}"}, {"quv:\x01\x7Fü"}, {"blob:https://a.com:8/p"},
    {"blob:quv://a/p"}, {"blob:x"},
    {"quv://!\"$&'()*+,-.;=_`{}~/"}, {"quv://h?ü ' \"#ü"}, {"http://a:1:2/"}, {"http://a:1@b/"},
    {"http://[::1]@h/"}, {"http://h:80@x:81/"}, {"quv://a:1:2/"}, {"quv://[::1]:/"},
    // dot segments and path encoding
    {"http://a/b/c/../d"}, {"http://a/b/./c"}, {"http://a/b/c/.."}, {"http://a/b/c/."}, {"http://a/%2e%2E/b"},
    {"http://a/b/.%2e/c"}, {"http://a/b/%2E./c"}, {"http://a/../../x"}, {"http://a/b/..%2f"}, {"http://a/b/..."},
    {"http://a/b/c/%2e"}, {"http://a/b/c/..?q"}, {"http://a/b/c/.#f"}, {"http://a/.\\..\\c"},
    {"http://a/ \"<>`{}|^[]"}, {"http://a/ü"}, {"http://a/%zz%"}, {"http://a/?#"}, {"http://a/C|/x"},
    {"http://a/p?q=1 2\"'<>`{}#f g\"<>`{}"}, {"quv://h/p?'\""}, {"http://a/p?'"}, {"http://a/#ü ` x%"},
    {"http://a/#a#b"}, {"http://a/??q"}, {"http://a/p;x=1"}, {"http://a?q/r"}, {"http://a#f/g"},
    // relative resolution against a special base
    {"", "http://user:pw@h:8080/a/b/c?q#f"}, {"d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"./d", "http://user:pw@h:8080/a/b/c?q#f"}, {"../d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"../../../../d", "http://user:pw@h:8080/a/b/c?q#f"}, {"/d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"//other/d", "http://user:pw@h:8080/a/b/c?q#f"}, {"\\\\other\\d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"?x", "http://user:pw@h:8080/a/b/c?q#f"}, {"#x", "http://user:pw@h:8080/a/b/c?q#f"},
    {"..", "http://user:pw@h:8080/a/b/c?q#f"}, {".", "http://user:pw@h:8080/a/b/c?q#f"},
    {"d?x#y", "http://user:pw@h:8080/a/b/c?q#f"}, {"g;x", "http://user:pw@h:8080/a/b/c?q#f"},
    {"http:d", "http://user:pw@h:8080/a/b/c?q#f"}, {"HTTP:/d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"https:d", "http://user:pw@h:8080/a/b/c?q#f"}, {"quv:d", "http://user:pw@h:8080/a/b/c?q#f"},
    {"/\\x/y", "http://user:pw@h:8080/a/b/c?q#f"}, {"\\d", "http://user:pw@h:8080/a/b/c?q#f"},
    {" \t ", "http://h/a?q#f"}, {"/v1/live", "https://api.example.com/api/?x#y"},
    {"//", "http://h/a"}, {"///x", "http://h/a"}, {"http:", "http://h/a?q"}, {"http:#x", "http://h/a?q"},
    // relative resolution against non-special and opaque bases
    {"c", "quv://h/a/b"}, {"../c", "quv://h/a/b"}, {"//x/y", "quv://h/a/b"}, {"?q", "quv://h/a/b"},
    {"\\c", "quv://h/a/b"}, {"/c", "quv:/a/b"}, {"//", "quv:/a/b"}, {"c", "quv:/a"}, {"#f", "mailto:x?q"},
    {"y", "mailto:x"}, {"?y", "mailto:x"}, {"#x", "about:blank"}, {"/p", nullptr}, {"", nullptr},
    {"x", "not a url"},
    // file URLs
    {"file:///C:/a/b"}, {"file:///C|/a"}, {"file:/C|/a"}, {"file:C:/x"}, {"file://localhost/etc"},
    {"file://LOCALHOST/x"}, {"file://host/share/x"}, {"file:///a/../../b"}, {"file:///C:/../x"},
    {"file://C:/x"}, {"file://C|/x"}, {"FILE:///x"}, {"file:x"}, {"file:"}, {"file:///a?q#f"}, {"file://%41/"},
    {"file://[::1]/x"}, {"file://1.2.3.4/x"}, {"file://0x7f.1/"}, {"file://ü/x"}, {"file:\\\\server\\share"},
    {"file://user@host/"}, {"file://h/C:/x/.."}, {"file:///C:"}, {"file:///C:/"}, {"file:///c:/x/../../.."},
    {"file:///C:a"}, {"file:///CC:/x"}, {"file://xn--/x"}, {"file://a b/"}, {"file:?q"}, {"file:#f"},
    {"file:/.//p"},
    {"d", "file:///C:/a/b"}, {"/d", "file:///C:/a/b"}, {"..", "file:///C:/a/b"}, {"../../..", "file:///C:/a/b"},
    {"//h/x", "file:///C:/a/b"}, {"C|/y", "file:///C:/a/b"}, {"/C|/y", "file:///C:/a/b"}, {"?q", "file:///C:/a/b"},
    {"#f", "file:///C:/a/b"}, {"file:d", "file:///C:/a/b"}, {"", "file:///C:/a/b?q#f"}, {"/c", "file://host/a/b"},
    {"c", "file://host/a/b"}, {"//", "file://host/a/b"}, {"\\\\x", "file://host/a/b"}, {"x", "file:///"},
    {"file:///C%3A/x"}, {"file:///C|"}, {"file://localhost/C:"}, {"file:///C:/a/%2e%2e/%2E"}, {"file:/C|\\x"},
    {"file://h/x?q", "file:///C:/a"}, {"\\\\", "file:///C:/a"}, {"C|", "file://host/dir/f"},
    {"C|#f", "file://host/dir/f"}, {"C|\\x", "file://host/dir/f"}, {"/C:", "file://host/D:/f"},
    {"D:", "file:///C:/a"}, {"/D:", "file:///C:/a"}, {"file:..", "http://h/a"},
};

struct SetterCase {
  const char* href;
  const char* name;
  std::string_view value;
};

const SetterCase kSetterCases[] = {
    {"https://a/", "protocol", "wss"}, {"https://a/", "protocol", "quv"}, {"quv://a/", "protocol", "https"},
    {"http://a:443/", "protocol", "https"}, {"https://a/", "protocol", "ws:x"}, {"http://u@a/", "protocol", "file"},
    {"http://a:1/", "protocol", "file"}, {"file:///x", "protocol", "http"}, {"file://h/x", "protocol", "http"},
    {"https://a/", "protocol", "WSS"}, {"https://a/", "protocol", "1x"}, {"quv://a/", "protocol", "web+x"},
    {"https://a/", "protocol", ""}, {"https://a/", "protocol", "h\ttt\nps"},
    {"https://a/p?x#f", "search", ""}, {"https://a/p?x#f", "search", "a=b c'"}, {"https://a/p", "search", "?a=b"},
    {"https://a/p", "search", "??a"}, {"https://a/p", "search", "#"}, {"quv://a/p", "search", "'#"},
    {"quv:b  ?x", "search", ""}, {"quv:b  ?x#f", "search", ""}, {"https://a/p", "search", "\x01 \t"},
    {"https://a/p#x", "hash", ""}, {"https://a/p#x", "hash", "y z`"}, {"https://a/p", "hash", "#y#z"},
    {"quv:b  #x", "hash", ""}, {"quv:b  ?q#x", "hash", ""},
    {"https://a/x", "pathname", "/a b/../c?d#e"}, {"https://a/x", "pathname", ""}, {"https://a/x", "pathname", "a\\b"},
    {"quv://h/x", "pathname", "%2e%2E/a?b#c"}, {"file:///x", "pathname", "C|/y"}, {"https://a/x", "pathname", "\t"},
    {"mailto:x", "pathname", "y"}, {"quv://h", "pathname", "p"}, {"quv://h/x", "pathname", ""},
    {"quv:/x", "pathname", "//y"}, {"quv:/x", "pathname", ""}, {"file:///C:/x", "pathname", "/../D|"},
    {"https://a:1/x", "host", "b:2"}, {"https://a:1/x", "host", "b"}, {"https://a:1/x", "host", "b:"},
    {"https://a:1/x", "host", "b:abc"}, {"https://a/x", "host", "[::1]:3"}, {"https://a/x", "host", ""},
    {"https://a/x", "host", "ü"}, {"https://a/x", "host", "b/c?d"}, {"https://a/x", "host", "c:443"},
    {"https://a/x", "host", "b:99999"}, {"quv://a/", "host", "B c"}, {"quv://a/", "host", "B"},
    {"quv://u@a/", "host", ""}, {"quv://a/", "host", ""}, {"file:///x", "host", "h"},
    {"file://h/x", "host", "localhost"}, {"file://h/x", "host", ""}, {"mailto:x", "host", "h"},
    {"file://h/x", "hostname", "localhost"}, {"file://h/x", "hostname", "a b"}, {"https://a/", "hostname", "b/c"},
    {"https://a:1/", "hostname", "b:2"}, {"https://a:1/", "hostname", "b"}, {"quv://a/", "hostname", ""},
    {"https://a/", "hostname", "0x7f.1"}, {"https://a/", "hostname", "[::1"},
    {"https://a/", "port", "8080"}, {"https://a:1/", "port", "443"}, {"https://a:1/", "port", "99999"},
    {"https://a/", "port", "80abc"}, {"https://a:1/", "port", ""}, {"https://a:1/", "port", "abc"},
    {"file:///x", "port", "1"}, {"quv://h/", "port", "1"}, {"quv:///p", "port", "1"},
    {"https://a/", "username", "u s@:"}, {"file:///x", "username", "u"}, {"quv:x", "username", "u"},
    {"https://a/", "password", "p:w/é"}, {"https://u:p@a/", "username", ""}, {"https://u:p@a/", "password", ""},
    {"https://a/", "href", "quv://x/"}, {"https://a/", "href", "not a url"},
};

// Query texts for the form reader and writer, including the UTF-16 order of names for sorting.
const std::string_view kFormCases[] = {
    "", "a=b", "a=b&c=d", "?a=b", "??a=b", "a", "a=", "=b", "=", "&&a=1&&", "a=b=c", "a+b=c+d", "a%20b=%2B%3D",
    "%zz=%4", "%C3%28=%FF", "%F0%9F%98=x", "ü=ä", "b=1&a=2&b=0&A=x", "\uFFFD=1&\U0001F600=2&\uE000=3&z=4",
    "a=1&a=2", "~!'()*-._=x y", "a=%7E%21", "%00=%0A", "a\tb=c", "x=%2525",
};

std::string field(const Url& url, const std::string& name) {
  if (name == "href") return url.href();
  if (name == "protocol") return url.protocol();
  if (name == "username") return url.username();
  if (name == "password") return url.password();
  if (name == "host") return url.host();
  if (name == "hostname") return url.hostname();
  if (name == "port") return url.port_text();
  if (name == "pathname") return url.pathname();
  if (name == "search") return url.search();
  if (name == "hash") return url.hash();
  if (name == "origin") return url.origin();
  ADD_FAILURE() << "unknown field " << name;
  return {};
}

void apply_setter(Url& url, std::string_view name, std::string_view value) {
  if (name == "href") url.set_href(value);
  else if (name == "protocol") url.set_protocol(value);
  else if (name == "username") url.set_username(value);
  else if (name == "password") url.set_password(value);
  else if (name == "host") url.set_host(value);
  else if (name == "hostname") url.set_hostname(value);
  else if (name == "port") url.set_port(value);
  else if (name == "pathname") url.set_pathname(value);
  else if (name == "search") url.set_search(value);
  else if (name == "hash") url.set_hash(value);
  else ADD_FAILURE() << "unknown setter " << name;
}

// Runs Node once over all tables and returns its answers.
nlohmann::json node_answers() {
  nlohmann::json request = {{"urls", nlohmann::json::array()}, {"setters", nlohmann::json::array()},
                            {"forms", nlohmann::json::array()}};
  for (const auto& c : kUrlCases) {
    request["urls"].push_back({{"input", std::string(c.input)},
                               {"base", c.base ? nlohmann::json(c.base) : nlohmann::json(nullptr)}});
  }
  for (const auto& c : kSetterCases) {
    request["setters"].push_back({{"href", c.href}, {"name", c.name}, {"value", std::string(c.value)}});
  }
  for (const auto& text : kFormCases) request["forms"].push_back(std::string(text));

  const auto dir = std::filesystem::path(::testing::TempDir()) / ("quv-url-reference-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto input_path = dir / "url_reference_input.json";
  std::ofstream(input_path) << request.dump();

  const auto script = quv::testing::source_dir() / "quv-core/tests/url_reference.js";
  const std::string command = "node '" + script.string() + "' '" + input_path.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start node";
    return {};
  }
  std::string output;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  const int status = pclose(pipe);
  std::filesystem::remove_all(dir);
  if (status != 0) {
    ADD_FAILURE() << (WIFEXITED(status) && WEXITSTATUS(status) == 127
                          ? "node is needed for the URL tests (scripts/install-deps installs nodejs): "
                          : "node failed: ")
                  << command << "\n"
                  << output;
    return {};
  }
  return nlohmann::json::parse(output);
}

void expect_fields(const Url& url, const nlohmann::json& expected, const std::string& label) {
  for (const auto& [name, value] : expected.items()) {
    EXPECT_EQ(field(url, name), value.get<std::string>()) << label << " field " << name;
  }
}

void expect_parsing_like_node(const nlohmann::json& expected) {
  ASSERT_EQ(expected.size(), std::size(kUrlCases));
  for (size_t i = 0; i < std::size(kUrlCases); ++i) {
    const auto& c = kUrlCases[i];
    const std::string label = nlohmann::json(std::string(c.input)).dump() + (c.base ? " against "s + c.base : ""s);
    const ParseResult parsed = c.base ? parse(c.input, std::string_view(c.base)) : parse(c.input);
    if (expected[i].contains("failure")) {
      EXPECT_FALSE(parsed.has_value()) << label << " should fail but gave " << (parsed ? parsed->href() : "");
      continue;
    }
    if (!parsed) {
      ADD_FAILURE() << label << " failed (" << error_text(parsed.error()) << "), Node gave "
                    << expected[i]["href"].get<std::string>();
      continue;
    }
    expect_fields(*parsed, expected[i], label);
    // A serialised URL reads back as itself.
    const ParseResult again = parse(parsed->href());
    ASSERT_TRUE(again.has_value()) << label;
    EXPECT_EQ(again->href(), parsed->href()) << label;
  }
}

void expect_setters_like_node(const nlohmann::json& expected) {
  ASSERT_EQ(expected.size(), std::size(kSetterCases));
  for (size_t i = 0; i < std::size(kSetterCases); ++i) {
    const auto& c = kSetterCases[i];
    const std::string label =
        std::string(c.href) + " with " + c.name + " = " + nlohmann::json(std::string(c.value)).dump();
    ParseResult parsed = parse(c.href);
    ASSERT_TRUE(parsed.has_value()) << label;
    Url url = std::move(parsed).value();
    apply_setter(url, c.name, c.value);
    expect_fields(url, expected[i], label);
  }
}

void expect_forms_like_node(const nlohmann::json& expected) {
  ASSERT_EQ(expected.size(), std::size(kFormCases));
  for (size_t i = 0; i < std::size(kFormCases); ++i) {
    const std::string label = nlohmann::json(std::string(kFormCases[i])).dump();
    SearchParams params(kFormCases[i]);
    FormPairs pairs;
    for (const auto& pair : expected[i]["pairs"]) pairs.emplace_back(pair[0], pair[1]);
    EXPECT_EQ(params.pairs(), pairs) << label;
    EXPECT_EQ(params.to_string(), expected[i]["serialized"].get<std::string>()) << label;
    params.sort();
    EXPECT_EQ(params.to_string(), expected[i]["sorted"].get<std::string>()) << label;
  }
}

// One Node process answers all three tables.
TEST(UrlAgainstNode, ParsingSettersAndFormsMatchNode) {
  const nlohmann::json answers = node_answers();
  ASSERT_TRUE(answers.is_object());
  {
    SCOPED_TRACE("parsing");
    expect_parsing_like_node(answers.at("urls"));
  }
  {
    SCOPED_TRACE("setters");
    expect_setters_like_node(answers.at("setters"));
  }
  {
    SCOPED_TRACE("form encoding");
    expect_forms_like_node(answers.at("forms"));
  }
}

// What callers branch on and Node does not show: the kind of host.
TEST(UrlHost, KindOfEachHostForm) {
  const struct {
    const char* input;
    HostKind kind;
    const char* hostname;
  } cases[] = {
      {"https://Example.COM./x", HostKind::kDomain, "example.com."},
      {"http://0x7f.1/", HostKind::kIpv4, "127.0.0.1"},
      {"http://[0:0::1]/", HostKind::kIpv6, "[::1]"},
      {"quv://Auth/verify", HostKind::kOpaque, "Auth"},
      {"quv:///p", HostKind::kEmpty, ""},
      {"file:///etc", HostKind::kEmpty, ""},
      {"file://localhost/etc", HostKind::kEmpty, ""},
      {"quv:/p", HostKind::kNone, ""},
      {"about:blank", HostKind::kNone, ""},
  };
  for (const auto& c : cases) {
    const ParseResult url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->host_kind(), c.kind) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
    EXPECT_EQ(url->has_host(), c.kind != HostKind::kNone) << c.input;
  }
  const auto parsed = parse_host("xn--BCHER-kva.DE");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->kind, HostKind::kDomain);
  EXPECT_EQ(parsed->serialized, "xn--bcher-kva.de");
  EXPECT_EQ(parse_host("Auth", false)->serialized, "Auth");
  EXPECT_EQ(parse_host("[::1", false).error(), ParseError::kInvalidIpv6);
}

// The bidi rule holds for every label of a domain that has a right-to-left label. Node 20 lets these through;
// browsers built on ICU, and the standard, refuse them.
TEST(UrlHost, BidiRuleAppliesToEveryLabel) {
  const struct {
    const char* host;
    const char* ascii;  // nullptr: refused
  } cases[] = {
      {"ab\u05D0.com", nullptr},     // a left-to-right label ending in a right-to-left letter
      {"1\u05D0.com", nullptr},      // a label of a bidi domain starting with a digit
      {"\u05D0.1a", nullptr},
      {"xn--ab-wld.com", nullptr},   // the first case written in punycode
      {"\u05D01.com", "xn--1-zhc.com"},
      {"a.\u05D0", "a.xn--4db"},
  };
  for (const auto& c : cases) {
    const ParseResult url = parse("https://"s + c.host + "/");
    if (c.ascii == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.host;
    } else {
      ASSERT_TRUE(url.has_value()) << c.host;
      EXPECT_EQ(url->hostname(), c.ascii);
    }
  }
}

// Where Node 20 departs from the standard, the standard holds.
TEST(UrlParse, StandardWhereNodeDeparts) {
  const struct {
    const char* input;
    const char* base;
    const char* href;  // nullptr: failure
  } parses[] = {
      {"..", "quv:/a", "quv:/"},  // ".." leaves one empty segment
      {"..?q", "quv:/a", "quv:/?q"},
      {"a#b", "mailto:x", nullptr},  // only a lone fragment resolves against an opaque path
      {"#b", "mailto:x", "mailto:x#b"},
      {"ws://xn--zca}-/", nullptr, nullptr},  // a punycode label that decodes to ASCII only
  };
  for (const auto& c : parses) {
    const ParseResult url = c.base ? parse(c.input, std::string_view(c.base)) : parse(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.input;
    } else {
      ASSERT_TRUE(url.has_value()) << c.input;
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }

  const struct {
    const char* href;
    const char* name;
    const char* value;
    const char* after;
  } setters[] = {
      {"https://a:1/", "port", "x8", "https://a:1/"},  // a port not starting with a digit is refused
      {"quv://u@h:5/", "host", "C:x", "quv://u@C:5/"},  // the host is kept, the bad port refused
      {"quv://u@h:5/", "host", ":x", "quv://u@h:5/"},
      {"quv:/p", "host", "", "quv:///p"},  // a path-only URL gains the empty host
  };
  for (const auto& c : setters) {
    Url url = parse(c.href).value();
    apply_setter(url, c.name, c.value);
    EXPECT_EQ(url.href(), c.after) << c.href << " " << c.name << " = " << c.value;
  }
}

TEST(UrlParse, NamesTheReasonOfAFailure) {
  const struct {
    const char* input;
    ParseError error;
  } cases[] = {
      {"/v1/events", ParseError::kMissingScheme}, {"http://", ParseError::kMissingHost},
      {"http://u@/", ParseError::kMissingHost},   {"http://a b/", ParseError::kInvalidHost},
      {"http://xn--a/", ParseError::kInvalidHost}, {"http://1.2.3.256/", ParseError::kInvalidIpv4},
      {"http://[1::2::3]/", ParseError::kInvalidIpv6}, {"http://a:65536/", ParseError::kInvalidPort},
      {"http://a:8x/", ParseError::kInvalidPort},
  };
  for (const auto& c : cases) {
    const ParseResult url = parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error(), c.error) << c.input;
    EXPECT_FALSE(error_text(url.error()).empty());
  }
}

// Bytes that are not UTF-8 read as U+FFFD wherever they stand, so they can never smuggle a delimiter.
TEST(UrlParse, InvalidUtf8ReadsAsReplacementCharacter) {
  const ParseResult path = parse("http://a/\xFF\xC3?\xE0\x80#\xED\xA0\x80");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->href(), "http://a/%EF%BF%BD%EF%BF%BD?%EF%BF%BD%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(parse("http://a\xFF/").has_value());
  EXPECT_FALSE(parse("http://a%FF/").has_value());
  EXPECT_EQ(parse_form("a%FF=%C3"), (FormPairs{{"a\uFFFD", "\uFFFD"}}));
}

// Whatever the input, a URL's text reads back as the same URL, so a URL can be stored and sent as text.
TEST(UrlParse, SerialisationReadsBackUnchanged) {
  const std::string_view pieces[] = {
      "http:", "quv:", "file:", "/", "//", "\\", "?", "#", "@", ":", ":8", "[::1]", ".", "..", "%2e", "%", "a",
      "1", "0x", "C|", " ", "\t", "\x01", "ü", "\xFF", "\xC3", "xn--", "\u3002", "'", "`", "^",
  };
  std::mt19937 random(20240501);  // fixed seed: the same inputs every run
  const Url base = parse("quv://h/a/b?q").value();
  for (int i = 0; i < 3000; ++i) {
    std::string input;
    for (int n = static_cast<int>(random() % 10); n > 0; --n) input += pieces[random() % std::size(pieces)];
    const ParseResult url = (i % 2 == 0) ? parse(input) : parse(input, &base);
    if (!url) continue;
    const ParseResult again = parse(url->href());
    ASSERT_TRUE(again.has_value()) << nlohmann::json(to_valid_utf8(input)).dump() << " gave " << url->href();
    EXPECT_EQ(again->href(), url->href()) << nlohmann::json(to_valid_utf8(input)).dump();
  }
}

TEST(UrlOrigin, PortsAndOrigins) {
  const ParseResult service = parse("https://api.quv.example/");
  ASSERT_TRUE(service.has_value());
  EXPECT_EQ(service->effective_port(), 443);
  EXPECT_EQ(parse("quv://auth/verify")->effective_port(), std::nullopt);
  EXPECT_EQ(parse("ws://h:8080/")->effective_port(), 8080);

  const struct {
    const char* input;
    bool same;
  } cases[] = {
      {"https://API.quv.example:443/v1/me", true}, {"https://api.quv.example./v1/me", false},
      {"http://api.quv.example/v1/me", false},     {"https://api.quv.example:8443/", false},
      {"https://u:p@api.quv.example/x", true},     {"wss://api.quv.example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.input)->same_origin(*service), c.same) << c.input;
  const ParseResult file = parse("file:///x");
  EXPECT_FALSE(file->same_origin(*file));  // opaque origins are never the same
}

// How the live socket's address is built: a path resolved on the service's base, the scheme changed, and one
// form-encoded pair as the whole query.
TEST(UrlBuild, LiveSocketAddress) {
  ParseResult joined = parse("/v1/live", "https://api.quv.example:8443/api/?x#y");
  ASSERT_TRUE(joined.has_value());
  Url url = std::move(joined).value();
  EXPECT_TRUE(url.set_protocol("wss"));
  url.set_query("token=" + form_encode("a+b/c=d e*-._~"));
  EXPECT_EQ(url.href(), "wss://api.quv.example:8443/v1/live?token=a%2Bb%2Fc%3Dd+e*-._%7E");
  EXPECT_FALSE(url.set_protocol("quv"));  // a special scheme never becomes a non-special one
  EXPECT_EQ(url.scheme(), "wss");
  url.set_query("a#b c'%41");  // a raw query cannot open a fragment
  EXPECT_EQ(url.href(), "wss://api.quv.example:8443/v1/live?a%23b%20c%27%41");
  url.set_query(std::nullopt);
  EXPECT_EQ(url.href(), "wss://api.quv.example:8443/v1/live");
}

// Text put into one segment of a path cannot end the segment, climb out of it, or start a query or fragment.
TEST(PathSegment, EncodesEverythingButTheUnreservedBytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0190a5b0-0000-7000-8000-00000000abcd", "0190a5b0-0000-7000-8000-00000000abcd"},
      {"a/../b", "a%2F..%2Fb"},
      {"x?y#z", "x%3Fy%23z"},
      {"50% off", "50%25%20off"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"back\\slash", "back%5Cslash"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(path_segment_encode(text), encoded) << text;
  const ParseResult joined = parse("https://api.quv.example/v1/meetings/" + path_segment_encode("../../v1/me?x"));
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->pathname(), "/v1/meetings/..%2F..%2Fv1%2Fme%3Fx");
  EXPECT_EQ(joined->search(), "");
}

TEST(UrlSearchParams, EditsKeepOrder) {
  SearchParams params("?b=1&a=2&b=3&c=");
  EXPECT_EQ(params.get("b"), "1");
  EXPECT_EQ(params.get_all("b"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(params.get("z"), std::nullopt);
  EXPECT_TRUE(params.has("c"));
  EXPECT_TRUE(params.has("b", "3"));
  EXPECT_FALSE(params.has("b", "2"));

  params.set("b", "x y");  // first one replaced in place, later ones gone
  EXPECT_EQ(params.to_string(), "b=x+y&a=2&c=");
  params.set("d", "&=");
  params.append("a", "4");
  params.remove("a", "2");
  EXPECT_EQ(params.to_string(), "b=x+y&c=&d=%26%3D&a=4");
  params.remove("a");
  params.remove("b");
  EXPECT_EQ(params.to_string(), "c=&d=%26%3D");

  ParseResult link = parse("quv://auth/verify?token=abc&state=y#f");
  ASSERT_TRUE(link.has_value());
  Url url = std::move(link).value();
  SearchParams query = search_params(url);
  query.remove("state");
  set_search_params(url, query);
  EXPECT_EQ(url.href(), "quv://auth/verify?token=abc#f");
  set_search_params(url, SearchParams());
  EXPECT_EQ(url.query(), std::nullopt);  // an empty list removes the "?" as well
  EXPECT_EQ(url.href(), "quv://auth/verify#f");
}

}  // namespace
}  // namespace quv::url
