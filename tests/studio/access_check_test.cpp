// The studio's token and Host header checks.
#include "host/studio/access_check.h"

#include <gtest/gtest.h>

#include <set>

namespace kelv::host::studio {
namespace {

TEST(AccessCheck, TokensAre128RandomBitsInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    const std::string token = NewAccessToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 16u);
}

TEST(AccessCheck, OnlyTheLoopbackAddressAtThisPortIsAHost) {
  struct Case {
    const char* host;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LocalHost:8080", true},
      {"127.0.0.1:808", false},    // another port
      {"127.0.0.1:80800", false},  // a port that ends like this one
      {"127.0.0.1", false},        // no port
      {":8080", false},            // no name
      {"", false},
      {"evil.example:8080", false},  // a name that resolves wherever its owner wants
      {"127.0.0.1.evil.example:8080", false},
      {"localhost.:8080", false},
      {"127.0.0.2:8080", false},
      {"[::1]:8080", false},  // the server listens on 127.0.0.1 only
      {"0.0.0.0:8080", false},
      {"127.0.0.1:8080@evil.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostAllowed(c.host, 8080), c.allowed) << c.host;
}

TEST(AccessCheck, TheTokenMustMatchWhole) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(TokenMatches(token, token));
  EXPECT_FALSE(TokenMatches("", token));
  EXPECT_FALSE(TokenMatches(token.substr(0, 31), token));
  EXPECT_FALSE(TokenMatches(token + "0", token));
  EXPECT_FALSE(TokenMatches("1123456789abcdef0123456789abcdef", token));
  EXPECT_FALSE(TokenMatches("0123456789abcdef0123456789abcdee", token));
  EXPECT_FALSE(TokenMatches("0123456789ABCDEF0123456789ABCDEF", token));
  // A server without a token lets nobody in, not everybody.
  EXPECT_FALSE(TokenMatches("", ""));
}

}  // namespace
}  // namespace kelv::host::studio
