// Helpers shared by the platform tests: the shared temporary folder and file queries.
#pragma once

#include <sys/stat.h>

#include <string>

#include "support/run_command.h"

namespace kelv::test {

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace kelv::test
