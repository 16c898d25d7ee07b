#include "Ctrl/container/CtrlStrings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace ctrl {

namespace {

struct Row {
    std::int32_t id;
    std::string_view text;
};

// Ids are fixed (callers name them); keep the rows sorted by id. Texts are kept byte for byte,
// spelling included.
constexpr Row kRows[] = {
    {1370, "Attemp to reconnect to the device|de|Versuche erneut, mit dem Gerät zu verbinden"},
    {1380, "Refresh Online Data|de|Online-Datensatz aktualisieren"},
};

} // namespace

std::string LoadResString(std::int32_t id) {
    const auto it =
        std::lower_bound(std::begin(kRows), std::end(kRows), id,
                         [](const Row& row, std::int32_t wanted) { return row.id < wanted; });
    if (it == std::end(kRows) || it->id != id)
        return {};
    return std::string(it->text);
}

} // namespace ctrl
