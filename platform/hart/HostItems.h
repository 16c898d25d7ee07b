#pragma once

#include <string_view>

namespace platform::hart {

/// The prefix of the names a DTM reserves for its own host items beside a DD's (the variables,
/// menus and methods of its host data model). Every part of the system that tells the two apart,
/// and a frame that reads the DTM's documents, goes by this one prefix.
inline constexpr std::string_view kHostPrefix = "__TSY__";

} // namespace platform::hart
