// The token and Host header checks of the studio server.
#include "host/studio/access_check.h"

#include <cctype>
#include <cstdint>
#include <random>

namespace kelv::host::studio {

// Makes a studio's access token and answers two separate questions about a request: whether its
// Host header names loopback with the right port, and whether the token it gives equals the
// expected one. Nothing is kept between calls, so the caller holds the token.
std::string NewAccessToken() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  token.reserve(32);
  // random_device gives 32 bits a call; four calls make the 128 bits.
  for (int word = 0; word < 4; ++word) {
    uint32_t bits = device();
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) token.push_back(kDigits[bits & 0xF]);
  }
  return token;
}

bool HostAllowed(const std::string& hostHeader, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // For port 8080 the suffix is ":8080". A header no longer than that has no name in front, and
  // refusing it first keeps the subtractions from wrapping.
  if (hostHeader.size() <= suffix.size() ||
      hostHeader.compare(hostHeader.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::string name = hostHeader.substr(0, hostHeader.size() - suffix.size());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "127.0.0.1" || name == "localhost";
}

bool TokenMatches(const std::string& given, const std::string& token) {
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char difference = 0;
  // The loop runs to the end even after a mismatch; difference stays 0 only when every byte pair
  // is equal.
  for (size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace kelv::host::studio
