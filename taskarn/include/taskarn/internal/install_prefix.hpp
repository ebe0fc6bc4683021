#pragma once
#include "orlith/cxx20.hpp"
// Finding the installation prefix from where the library file itself lies.
#include <string>
#include <string_view>

namespace taskarn::internal {

// The prefix P of an installed library file at P/<libdir>/<name>. libraryFile is
// the file's absolute path with symbolic links resolved; libdir is the library
// directory relative to the prefix that the build installs into ("lib",
// "lib/x86_64-linux-gnu"). When the file does not lie directly in such a
// directory (the build tree, say), or libdir is absolute or climbs with "..",
// the prefix is `configured`.
[[nodiscard]] std::string installPrefixFor(std::string_view libraryFile, std::string_view libdir,
                                           std::string_view configured);

// A directory under prefix: prefix then suffix (which begins with "/"), with no
// doubled "/" where the prefix ends in one (the root prefix "/" included).
[[nodiscard]] std::string dirUnder(std::string_view prefix, std::string_view suffix);

}  // namespace taskarn::internal
