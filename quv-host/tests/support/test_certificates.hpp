// Certificates made at test time: a root of our own and a server certificate it signs, in PEM.
#pragma once

#include <string>
#include <vector>

namespace quv::test {

struct TestCertificates {
  std::string root_pem;         // trust this one
  std::string server_cert_pem;  // the server shows this one (its chain is the root alone)
  std::string server_key_pem;
};

// A server certificate for the given names ("DNS:localhost", "IP:127.0.0.1"), valid from an hour ago for a day.
TestCertificates make_test_certificates(const std::vector<std::string>& subject_alt_names);

}  // namespace quv::test
