#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace lib {

/// One row of a string table: a fixed id and its multi-language text (English first, then
/// "|" + language code + "|" + translation). Both libraries keep their tables as constant arrays
/// of rows sorted by id.
struct StringRow {
    std::int32_t id;
    std::string_view text;
};

/// Whether `rows` are sorted by id with each id once; for a static_assert beside the table.
template <std::size_t N> constexpr bool sortedById(const StringRow (&rows)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (rows[i - 1].id >= rows[i].id)
            return false;
    return true;
}

/// The text of the row with `id`, or an empty text when there is none.
template <std::size_t N> std::string findStringRow(const StringRow (&rows)[N], std::int32_t id) {
    const auto row =
        std::lower_bound(std::begin(rows), std::end(rows), id,
                         [](const StringRow& r, std::int32_t wanted) { return r.id < wanted; });
    if (row == std::end(rows) || row->id != id)
        return {};
    return std::string(row->text);
}

} // namespace lib
