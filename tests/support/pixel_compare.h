// Comparison and printing of pixels for test assertions: EXPECT_EQ on Pixel64 and Pixel32
// values, with the channels shown on failure.
#pragma once

#include <ostream>

#include "server/records.h"

// Beside the types, so that argument-dependent lookup finds them.
namespace kelv {

inline bool operator==(const Pixel64& a, const Pixel64& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

inline std::ostream& operator<<(std::ostream& out, const Pixel64& p) {
  return out << "{b " << p.blue << ", g " << p.green << ", r " << p.red << ", a " << p.alpha << "}";
}

inline bool operator==(const Pixel32& a, const Pixel32& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

inline std::ostream& operator<<(std::ostream& out, const Pixel32& p) {
  return out << "{b " << int{p.blue} << ", g " << int{p.green} << ", r " << int{p.red} << ", a "
             << int{p.alpha} << "}";
}

}  // namespace kelv
