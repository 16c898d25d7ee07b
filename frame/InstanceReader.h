#pragma once

#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

/// Reads the bag of an instance file line by line, as the file is read piece by piece, so that
/// loading costs memory in proportion to what a DTM's data set holds, never to what the file
/// holds: each line is looked at before the bag reader takes it, and
/// - an entry of the bag itself under a key no saved instance has is refused before its value is
///   read, as is an item beyond its list's count (or beyond the most a list holds) and an array
///   where only a single value can stand;
/// - a line longer than kMaxLineBytes is refused after those first bytes (a variable's value and
///   its attributes take a few hundred);
/// - the bag as a whole may cost at most kMaxBagBytes (the sample DD's instance costs some
///   hundred kilobytes, a DD ten times its size a few megabytes).
/// finish() then checks the bag read whole (checkInstanceContent()).
///
/// Errors are ComError E_FAIL "ORIGIN, line N: REASON", as the bag reader's own.
class InstanceReader {
public:
    static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 10;
    static constexpr std::uint64_t kMaxBagBytes = std::uint64_t{16} << 20;

    explicit InstanceReader(std::string origin);

    /// The next line of the file, without its line end: the whole line, or its first
    /// kMaxLineBytes when `whole` is false (the line goes on).
    void line(std::string_view text, bool whole);
    /// The bag read, checked; `lines` gets the line of each of its entries, in the order of its
    /// names().
    platform::com::PropertyBag finish(std::vector<std::size_t>& lines);

private:
    [[noreturn]] void refuse(const std::string& why) const;
    /// Checks an entry of the bag itself before its value is read.
    void checkEntry(std::string_view text, bool whole);

    std::string m_origin;
    platform::com::PropertyBag::LineParser m_parser;
    /// What the bag read so far costs, as counted against kMaxBagBytes.
    std::uint64_t m_cost = 0;
};

} // namespace frame
