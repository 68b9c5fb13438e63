// File names as the file filters can take them. Filters convert the wide path they get
// to the ANSI code page (1252) in a 260-byte buffer, so a name with other characters,
// or a long one, cannot reach them; such names are passed through a short symbolic link
// in a private temporary folder instead.
#pragma once

#include <string>

#include "host/plugin_catalog.h"

namespace kelv::host {

// True when the filters can open path as it is.
bool FilterCanTake(const std::string& path);

// A name for a file or folder that filters can take: the path itself when it can, else
// a link to it (removed with the object).
class FilterPath {
 public:
  FilterPath() = default;
  ~FilterPath();
  FilterPath(const FilterPath&) = delete;
  FilterPath& operator=(const FilterPath&) = delete;

  // target must exist (a file for an import, the output's folder for an export). For a
  // folder, leaf is the name the filter will join to it: the joined name must fit too.
  Status Prepare(const std::string& target, const std::string& leaf = {});
  // The name to use instead of target.
  const std::string& path() const { return path_; }
  std::u16string wide() const;

 private:
  void Remove();
  std::string path_;
  std::string linkDir_;
  std::string link_;
};

}  // namespace kelv::host
