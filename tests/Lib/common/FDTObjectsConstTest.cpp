/*
 * Looks up functions that a device library registers below its Functions key, by number, and
 * checks what reaches the three output arguments. The test text becomes a registry that stays
 * installed while its ScopedRegistry lives, and lookUp then calls GetRegisteredFunction with
 * outputs preset to marker values. These markers tell a written output from one left alone, also
 * when the search fails half way.
 */
#include "Lib/common/FDTObjectsConst.h"

#include "platform/com/WholeFile.h"
#include "platform/registry/Registry.h"
#include "tests/Lib/common/RegistryFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using lib::FDTObjectsConst::GetRegisteredFunction;
using platform::registry::Registry;
using platform::registry::ScopedRegistry;
using testsupport::dtmSection;
using testsupport::registryOf;

namespace {

struct Lookup {
    bool found = false;
    std::string label = "untouched";
    std::string startEntry = "untouched";
    bool onlineUse = false;
};

Lookup lookUp(std::int32_t id, const std::string& dataModelKey) {
    Lookup result;
    result.onlineUse = true; // so that "not written" shows
    result.found =
        GetRegisteredFunction(id, dataModelKey, result.label, result.startEntry, result.onlineUse);
    return result;
}

// functionSection("Dev", "a_first") opens the section for Dev.DDDataModel\Functions\a_first;
// callers append the values as plain text behind it.
std::string functionSection(const std::string& library, const std::string& function) {
    return dtmSection(library + ".DDDataModel\\Functions\\" + function);
}

std::string shippedRegistryText() {
    // With no file to read, the text is empty; the lookups then fail on their checks.
    return platform::com::readWholeFileIfAny(std::string(TSY_SOURCE_DIR) + "/devices/SamplePT7.reg")
        .value_or(std::string());
}

} // namespace

TEST(GetRegisteredFunction, FindsTheSampleDeviceFunctionsById) {
    const auto shipped = Registry::loadFromText(shippedRegistryText(), "SamplePT7.reg");
    for (const auto& diagnostic : shipped->diagnostics())
        ADD_FAILURE() << diagnostic.text();
    const ScopedRegistry registry(shipped);

    // The label comes back with all its languages, none picked. A start entry is the start object
    // and, if there is one, the start control in square brackets behind a blank.
    const struct {
        std::int32_t id;
        const char* label;
        const char* startEntry;
        bool onlineUse;
    } cases[] = {
        {4, "Unit setup|de|Einheiten|fr|Unités", "unit_setup_menu", false},
        {2304, "Analog output trim|de|Stromausgang abgleichen", "analog_trim_menu", true},
        {2305, "Device variables|de|Gerätevariablen",
         "device_variables_menu [TSYHKV_H__301Ctrl.ctrlObserve]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Lookup found = lookUp(c.id, "SamplePT7.DDDataModel");
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.label, c.label);
        EXPECT_EQ(found.startEntry, c.startEntry);
        EXPECT_EQ(found.onlineUse, c.onlineUse);
    }

    // The first pair asks for a number that is not registered, the second for a library that is
    // not; neither may touch the outputs.
    for (const auto& [id, key] :
         {std::pair{4097, "SamplePT7.DDDataModel"}, std::pair{4, "Ghost.DDDataModel"}}) {
        SCOPED_TRACE(id);
        const Lookup missing = lookUp(id, key);
        EXPECT_FALSE(missing.found);
        EXPECT_EQ(missing.label, "untouched");
        EXPECT_EQ(missing.startEntry, "untouched");
        EXPECT_TRUE(missing.onlineUse);
    }
}

TEST(GetRegisteredFunction, TakesTheFirstMatchInRegistryOrderAndComparesNumbers) {
    // By byte value the capital B would sort before the small a, yet a_first has to win. Its
    // ONLINEUSE of 2 counts as true and its empty STARTCONTROL adds no brackets. The third entry
    // holds number and flag as text: "8" matches 8 and "0" is false.
    const ScopedRegistry registry(
        registryOf(functionSection("Dev", "a_first") +
                   "\"FUNCTIONID\"=dword:7\n\"LABEL\"=\"First\"\n\"ONLINEUSE\"=dword:2\n"
                   "\"STARTOBJECT\"=\"menu_a\"\n\"STARTCONTROL\"=\"\"\n" +
                   functionSection("Dev", "B_second") +
                   "\"FUNCTIONID\"=dword:7\n\"LABEL\"=\"Second\"\n\"ONLINEUSE\"=dword:0\n"
                   "\"STARTOBJECT\"=\"menu_b\"\n" +
                   functionSection("Dev", "c_text_id") +
                   "\"FUNCTIONID\"=\"8\"\n\"LABEL\"=\"Text id\"\n\"ONLINEUSE\"=\"0\"\n"
                   "\"STARTOBJECT\"=\"menu_c\"\n\"STARTCONTROL\"=\"Ctl.View\"\n"));

    const struct {
        std::int32_t id;
        const char* label;
        const char* startEntry;
        bool onlineUse;
    } cases[] = {
        {7, "First", "menu_a", true},
        {8, "Text id", "menu_c [Ctl.View]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Lookup found = lookUp(c.id, "Dev.DDDataModel");
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.label, c.label);
        EXPECT_EQ(found.startEntry, c.startEntry);
        EXPECT_EQ(found.onlineUse, c.onlineUse);
    }
}

TEST(GetRegisteredFunction, DamagedTableAnswersFalseKeepingWhatWasWritten) {
    // Leaves out FUNCTIONID, so a section can add a good one, a bad one or none.
    const std::string complete = "\"LABEL\"=\"L\"\n\"ONLINEUSE\"=dword:0\n\"STARTOBJECT\"=\"m\"\n";
    const ScopedRegistry registry(registryOf(
        // A broken entry sorted before the wanted one ends the search.
        functionSection("NoId", "a") + complete + functionSection("NoId", "b") +
        "\"FUNCTIONID\"=dword:1\n" + complete + functionSection("TextId", "a") +
        "\"FUNCTIONID\"=\"one\"\n" + complete + functionSection("TextId", "b") +
        "\"FUNCTIONID\"=dword:1\n" + complete + functionSection("NoLabel", "a") +
        "\"FUNCTIONID\"=dword:1\n\"ONLINEUSE\"=dword:0\n\"STARTOBJECT\"=\"m\"\n" +
        functionSection("NoOnline", "a") +
        "\"FUNCTIONID\"=dword:1\n\"LABEL\"=\"L\"\n\"STARTOBJECT\"=\"m\"\n" +
        functionSection("NoStart", "a") +
        "\"FUNCTIONID\"=dword:1\n\"LABEL\"=\"L\"\n\"ONLINEUSE\"=dword:0\n" +
        dtmSection("Empty.DDDataModel\\Functions")));

    // Outputs are written one after the other, label, online use, start entry, until a value is
    // missing. NoOnline therefore has the label only, while NoStart also has false from its dword
    // 0 in place of the preset true.
    const struct {
        const char* library;
        const char* label;
        bool onlineUse;
    } cases[] = {
        {"NoId", "untouched", true}, {"TextId", "untouched", true}, {"NoLabel", "untouched", true},
        {"NoOnline", "L", true},     {"NoStart", "L", false},       {"Empty", "untouched", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // In NoId and TextId entry b does have the number 1, so false shows that the search ended
        // at a.
        const Lookup result = lookUp(1, std::string(c.library) + ".DDDataModel");
        EXPECT_FALSE(result.found);
        EXPECT_EQ(result.label, c.label);
        EXPECT_EQ(result.onlineUse, c.onlineUse);
        EXPECT_EQ(result.startEntry, "untouched");
    }
}
