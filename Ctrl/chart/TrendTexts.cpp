#include "Ctrl/chart/TrendTexts.h"

#include "Ctrl/chart/Trend.h"

namespace ctrl {

namespace {

struct Row {
    const char* english;
    const char* german;
    const char* french;
};

// In the order of TrendTexts::Id.
constexpr Row kRows[] = {
    {"Follow", "Folgen", "Suivre"},
    {"Chart settings", "Diagrammeinstellungen", "Param\xC3\xA8tres du graphique"},
    {"Curves", "Kurven", "Courbes"},
    {"Scales", "Skalen",
     "\xC3\x89"
     "chelles"},
    {"Name", "Name", "Nom"},
    {"Colour", "Farbe", "Couleur"},
    {"Scale", "Skala",
     "\xC3\x89"
     "chelle"},
    {"Text", "Text", "Texte"},
    {"Range from", "Bereich von", "Plage de"},
    {"Range to", "Bereich bis", "Plage \xC3\xA0"},
    {"Shown from", "Anzeige von", "Affichage de"},
    {"Shown to", "Anzeige bis", "Affichage \xC3\xA0"},
    {"Fit", "Anpassen", "Ajuster"},
    {"This is not a number.", "Das ist keine Zahl.", "Ce n'est pas un nombre."},
    {"no value", "kein Wert", "pas de valeur"},
    {"OK", "OK", "OK"},
    {"Cancel", "Abbrechen", "Annuler"},
    {"Curve", "Kurve", "Courbe"},
    {"Data", "Daten",
     "Donn\xC3\xA9"
     "es"},
};

} // namespace

std::string TrendTexts::text(Id id, std::int32_t language) {
    const Row& row = kRows[id];
    if (language == Trend::kGerman)
        return row.german;
    if (language == Trend::kFrench)
        return row.french;
    return row.english;
}

} // namespace ctrl
