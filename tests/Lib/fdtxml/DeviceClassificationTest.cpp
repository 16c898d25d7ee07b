/*
 * Checks that the first word of a description, compared without regard to case, selects the
 * classification in the list's own spelling, and that other descriptions give "dtmSpecific".
 */
#include "Lib/fdtxml/DeviceClassification.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceClassification, FirstWordOfTheDescriptionAsTheListSpellsIt) {
    // A hyphen does not end a word, so "Pressure-Transmitter" is looked up whole and matches
    // nothing.
    const struct {
        const char* description;
        const char* classification;
    } cases[] = {
        {"Pressure Transmitter TPX-700", "pressure"},
        {"  SPEEDDRIVE unit", "speedDrive"},
        {"electrochemicalanalyser", "electrochemicalAnalyser"},
        {"Pressure-Transmitter", "dtmSpecific"},
        {"Gateway", "dtmSpecific"},
        {"", "dtmSpecific"},
        {"   ", "dtmSpecific"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(lib::DeviceClassification(c.description), c.classification);
    }
}

} // namespace
