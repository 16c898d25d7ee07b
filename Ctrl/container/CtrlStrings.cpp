#include "Ctrl/container/CtrlStrings.h"

#include "Lib/common/StringRows.h"

namespace ctrl {

namespace {

// Ids are fixed (callers name them); keep the rows sorted by id. Texts are kept byte for byte,
// spelling included.
constexpr lib::StringRow kRows[] = {
    {1370, "Attemp to reconnect to the device|de|Versuche erneut, mit dem Gerät zu verbinden"},
    {1380, "Refresh Online Data|de|Online-Datensatz aktualisieren"},
    {4001, "Visible|de|Sichtbar"},
    {4002, "Bar color|de|Balkenfarbe"},
    {4003, "Range|de|Bereich"},
    {4004, "Minimum|de|Minimum"},
    {4005, "Maximum|de|Maximum"},
    {4006, "Reset to default value|de|Auf Standardwert zurücksetzen"},
    {4007, "Display format|de|Anzeigeformat"},
    {4008, "Cancel|de|Abbrechen"},
    {4009, "Apply|de|Übernehmen"},
    {4100, "Simulation Switch|de|Simulationsschalter"},
    {4101, "Fixed Current Out Status|de|Status fester Ausgangsstrom"},
};
static_assert(lib::sortedById(kRows), "string table rows must be sorted by id, each id once");

} // namespace

std::string LoadResString(std::int32_t id) {
    return lib::findStringRow(kRows, id);
}

} // namespace ctrl
