// Who may drive a studio: a request must carry the access token printed at start-up and
// name the loopback address in its Host header, so that neither another local user nor
// a web page from elsewhere (through DNS rebinding or a form post) can operate it.
#pragma once

#include <string>

namespace kelv::host::studio {

// 128 random bits from the system's random device as 32 lower-case hexadecimal digits.
std::string NewAccessToken();

// The Host header names this server on the loopback address: "127.0.0.1:PORT" or
// "localhost:PORT" (the name in any case), with exactly this port.
bool HostAllowed(const std::string& hostHeader, int port);

// given is the token (compared in time independent of where they differ); an empty
// token never matches.
bool TokenMatches(const std::string& given, const std::string& token);

}  // namespace kelv::host::studio
