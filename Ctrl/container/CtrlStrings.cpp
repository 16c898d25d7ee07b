#include "Ctrl/container/CtrlStrings.h"

#include "Lib/common/StringRows.h"

namespace ctrl {

namespace {

// Ids are fixed (callers name them); keep the rows sorted by id. Texts are kept byte for byte,
// spelling included.
constexpr lib::StringRow kRows[] = {
    {1370, "Attemp to reconnect to the device|de|Versuche erneut, mit dem Gerät zu verbinden"},
    {1380, "Refresh Online Data|de|Online-Datensatz aktualisieren"},
    {2100, "Time|de|Zeit"},
    {2101, "set Y scales to fit the current data ranges|de|Y-Skalen an die aktuellen Datenbereiche "
           "anpassen"},
    {2102, "set  X scales to fit the current data range|de|X-Skala an den aktuellen Datenbereich "
           "anpassen"},
    {2103, "set all scales to fit the current data ranges|de|Alle Skalen an die aktuellen "
           "Datenbereiche anpassen"},
    {2104, "switch loop zoom on/off|de|Lupe ein/aus"},
    {2105, "magnify with factor five|de|Mit Faktor fünf vergrößern"},
    {2106, "magnify with factor two|de|Mit Faktor zwei vergrößern"},
    {2107, "miniaturization with factor two|de|Mit Faktor zwei verkleinern"},
    {2108, "miniaturization with factor five|de|Mit Faktor fünf verkleinern"},
    {2109, "trend configuration|de|Trendkonfiguration"},
    {2110, "curve assignment|de|Kurvenzuordnung"},
    {2111, "optimize all Y scales|de|Alle Y-Skalen optimieren"},
    {2200, "Curve Assignment|de|Kurvenzuordnung"},
    {2201, "%1. Curve|de|%1. Kurve"},
    {2202, "not assigned|de|nicht zugeordnet"},
    {2203, "Ok|de|Ok"},
    {2204, "Cancel|de|Abbruch"},
    {4001, "Visible|de|Sichtbar"},
    {4002, "Bar color|de|Balkenfarbe"},
    {4003, "Range|de|Bereich"},
    {4004, "Minimum|de|Minimum"},
    {4005, "Maximum|de|Maximum"},
    {4006, "Reset to default value|de|Auf Standardwert zurücksetzen"},
    {4007, "Display format|de|Anzeigeformat"},
    {4008, "Cancel|de|Abbrechen"},
    {4009, "Apply|de|Übernehmen"},
    {4010, "Configure variables|de|Variablen konfigurieren"},
    {4011, "\"%1\" is not a number.|de|\"%1\" ist keine Zahl."},
    {4100, "Simulation Switch|de|Simulationsschalter"},
    {4101, "Fixed Current Out Status|de|Status fester Ausgangsstrom"},
    {21504, "Device|de|für Gerät"},
    {21505, "Manufacturer|de|Hersteller"},
    {21506, "Version"},
    {21507, "Device Description Version|de|DD-Version"},
    {21508, "Installation Paths|de|Installationspfade"},
    {21509, "Plinthware|de|Plinthware"},
    {21510, "Device Code|de|Geräte-Code"},
    {21511, "This DTM was automatically generated with|de|Der DTM wurde generiert mit"},
    {21512, "DTM builder|de|DTM-Generator"},
    {21600, "Please close the function \"%TITLE%\" first.|de|Bitte zuerst Funktion \"%TITLE%\" "
            "schließen."},
    {21601, "Set default values|de|Standardwerte setzen"},
    {21602, "Every value of the data set will be replaced by its default value. Continue?|de|"
            "Jeder Wert des Datensatzes wird durch seinen Standardwert ersetzt. Fortfahren?"},
};
static_assert(lib::sortedById(kRows), "string table rows must be sorted by id, each id once");

} // namespace

std::string LoadResString(std::int32_t id) {
    return lib::findStringRow(kRows, id);
}

} // namespace ctrl
