/*
 * Raises errors by number and compares the caught ComError: a number other than zero has to pass
 * through, the source is fixed and the description is built from a German text for that number.
 * raised turns the exception into a return value, so its parts can be checked one by one.
 */
#include "Lib/common/FramewrightError.h"

#include <gtest/gtest.h>

namespace {

using platform::com::ComError;
using platform::com::HRESULT;

ComError raised(HRESULT number, const std::string& text) {
    try {
        lib::RaiseFrameError(number, text);
    } catch (const ComError& e) {
        return e;
    }
    ADD_FAILURE() << "RaiseFrameError returned";
    return ComError(0);
}

TEST(RaiseFrameError, RaisesTheGermanDescriptionOfTheNumber) {
    // The given text may be put in once, twice as for 0x80041003, not at all as for 0x80041004, or
    // be the whole description as for 0x80041005.
    const struct {
        std::uint32_t number;
        const char* text;
        const char* description;
    } cases[] = {
        {0x80041000u, "Tag", "Ungültiger Downloadparameter Tag"},
        {0x80041001u, "Tag", "Ungültiger Uploadparameter Tag"},
        {0x80041002u, "PT100", "Der Gerätetyp \"PT100\" wird vom Treiber %s nicht unterstützt"},
        {0x80041003u, "Web",
         "Der Benutzerinterfacetyp \"Web\" wird vom Treiber Web nicht unterstützt"},
        {0x80041004u, "ignored", "Benutzer Abbruch!"},
        {0x80041005u, "Kein Name", "Kein Name"},
        {0x80041005u, "", ""},
        {0x80041006u, "Unbekannte Version", "Unbekannte Version"},
        {0x80045002u, "Zeitüberschreitung", "Kommunikation fehlgeschlagen (Zeitüberschreitung)"},
        {0x80045003u, "ignored", "Kommunikations TIMEOUT"},
        {0x80004005u, "x", "Unbekannter Fehler"},
        {0x80004001u, "x", "Unbekannter Fehler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ComError e = raised(static_cast<HRESULT>(c.number), c.text);
        EXPECT_EQ(static_cast<std::uint32_t>(e.number()), c.number);
        EXPECT_EQ(e.source(), "Framewright Intern");
        EXPECT_EQ(e.description(), c.description);
    }
}

TEST(RaiseFrameError, NumberZeroStillReportsAFailure) {
    // Zero means success in COM, so E_FAIL takes its place; a handler testing the number would
    // otherwise see no error.
    const ComError e = raised(0, "");
    EXPECT_EQ(e.number(), platform::com::E_FAIL);
    EXPECT_EQ(e.description(), "Unbekannter Fehler");
}

} // namespace
