#include "Ctrl/container/CtrlStrings.h"

#include "Lib/common/StringRows.h"

namespace ctrl {

namespace {

// Ids are fixed (callers name them); keep the rows sorted by id. Texts are kept byte for byte,
// spelling included.
constexpr lib::StringRow kRows[] = {
    {1370, "Attemp to reconnect to the device|de|Versuche erneut, mit dem Gerät zu verbinden"},
    {1380, "Refresh Online Data|de|Online-Datensatz aktualisieren"},
    {21600, "Please close the function \"%TITLE%\" first.|de|Bitte zuerst Funktion \"%TITLE%\" "
            "schließen."},
};
static_assert(lib::sortedById(kRows), "string table rows must be sorted by id, each id once");

} // namespace

std::string LoadResString(std::int32_t id) {
    return lib::findStringRow(kRows, id);
}

} // namespace ctrl
