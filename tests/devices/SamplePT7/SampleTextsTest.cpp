// Every multi-language text the sample DD shows a user has English and German: labels and help
// of every object, enumeration and bit texts, response-code texts, units, and the prompts of its
// methods. A text without language segments is a name or unit ("kPa", "TPX-700"), the same in
// every language.
#include "tests/support/SampleDDSet.h"

#include "Lib/common/modDDPrintF.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

/// What is wrong with a multi-language text: empty when it has a non-empty English text first, a
/// non-empty German one, and every segment is read (no empty segment ends the walk early).
std::string faultOf(const std::string& text) {
    std::string rest = text;
    std::map<std::string, std::string> segments;
    bool first = true;
    while (!rest.empty()) {
        const std::string before = rest;
        std::string code;
        std::string segment;
        if (!lib::NextLanguageSegment(rest, code, segment))
            return "the segment that begins \"" + before +
                   "\" is empty or cut, which ends the walk";
        if (first && code != "en")
            return "does not begin with its English text";
        first = false;
        segments[code] += segment;
    }
    if (segments["en"].empty())
        return "has no English text";
    if (segments["de"].empty())
        return "has no German text";
    return {};
}

class SampleTexts : public ::testing::Test {
protected:
    testsupport::SampleDDSet dd;
    /// Each text with where it was found.
    std::vector<std::pair<std::string, std::string>> texts;

    void add(const std::string& where, const std::string& text) {
        if (text.find('|') != std::string::npos)
            texts.emplace_back(where, text);
    }
    void expectEveryTextInBothLanguages() const {
        ASSERT_FALSE(texts.empty());
        for (const auto& [where, text] : texts)
            EXPECT_EQ(faultOf(text), "") << where << ": \"" << text << "\"";
    }
};

} // namespace

TEST(MultiLanguageText, FaultsAreFound) {
    const struct {
        const char* text;
        bool sound;
    } cases[] = {
        {"Damping|de|Dämpfung", true},
        {"Damping|049Dämpfung|033Amortissement", true},
        {"PV|de|PV|fr|PV", true},
        {"Damping|049|Dämpfung", false}, // the bar after the numeric code leaves German empty
        {"Damping|de||fr|Amortissement", false},
        {"Damping|fr|Amortissement", false},
        {"|de|Dämpfung", false},
        {"Damping|d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(faultOf(c.text).empty(), c.sound) << faultOf(c.text);
    }
}

TEST_F(SampleTexts, EveryTextOfTheObjectsHasEnglishAndGerman) {
    for (const auto kind :
         {DDObjectKind::Variable, DDObjectKind::Command, DDObjectKind::Menu,
          DDObjectKind::EditDisplay, DDObjectKind::Method, DDObjectKind::WriteAsOne,
          DDObjectKind::Array, DDObjectKind::Collection}) {
        for (const auto& name : dd.workerDB->namesOf(kind)) {
            const DDObjectRef ref(name, kind);
            const auto entry = dd.workerDB->ReadObject(ref);
            ASSERT_TRUE(entry) << name;
            add(name + " label", entry->UntypedObject().Label());
            add(name + " help", entry->UntypedObject().Help());
        }
    }
    for (const auto& name : dd.workerDB->namesOf(DDObjectKind::Variable)) {
        // The kernel's copy, with the attributes the DD computes.
        const auto variable = dd.kernel->GetVariable(DDObjectRef(name, DDObjectKind::Variable));
        ASSERT_TRUE(variable) << name;
        add(name + " label", variable->Label());
        add(name + " help", variable->Help());
        add(name + " unit", variable->ConstantUnit());
        const auto& type = variable->TypeInfo();
        if (type.EnumList())
            for (const auto& item : *type.EnumList()) {
                add(name + " entry", item.Description());
                add(name + " entry help", item.Help());
            }
        if (type.BitEnumList())
            for (const auto& bit : *type.BitEnumList()) {
                add(name + " bit", bit.Description());
                add(name + " bit help", bit.Help());
                if (bit.StatusClasses())
                    for (const auto& status : bit.StatusClasses()->Items()) {
                        add(name + " status", status.Description());
                        add(name + " status help", status.Help());
                    }
            }
    }
    for (const auto& name : dd.workerDB->namesOf(DDObjectKind::Command)) {
        const auto command = dd.kernel->GetCommand(DDObjectRef(name, DDObjectKind::Command));
        ASSERT_TRUE(command) << name;
        for (const auto& code : command->ResponseCodes()) {
            add(name + " response " + std::to_string(code.Value()), code.Description());
            add(name + " response help", code.Help());
        }
    }
    expectEveryTextInBothLanguages();
}

/// Each method runs once, answered so that it takes each choice it offers (the loop test's
/// levels, "Other" with a current, then "End"); what it shows on that way is checked.
TEST_F(SampleTexts, EveryPromptOfTheMethodsHasEnglishAndGerman) {
    // The texts among the arguments of the builtins that show something, by argument index.
    const std::map<std::string, std::vector<std::size_t>> shown = {
        {"Acknowledge", {0}},      {"Delay", {1}},
        {"Display", {0}},          {"GetDevVarValue", {0}},
        {"GetLocalVarValue", {0}}, {"PutMessage", {0}},
        {"SelectFromList", {0, 2}}};
    for (const auto& name : dd.workerDB->namesOf(DDObjectKind::Method)) {
        const DDObjectRef ref(name, DDObjectKind::Method);
        auto context = *dd.workerDB->ReadObject(ref);
        bool inAbort = false;
        dd.script->calls.clear();
        dd.script->arguments.clear();
        dd.script->answers.clear();
        for (const int choice : {0, 1, 2, 3})
            dd.script->answers["SelectFromList"].push_back(choice);
        dd.script->answers["GetLocalVarValue"].push_back(platform::com::Variant(12.0f));
        dd.kernel->ExecuteMethod(ref, context, inAbort);
        for (std::size_t call = 0; call < dd.script->arguments.size(); ++call) {
            const auto& [member, arguments] = dd.script->arguments[call];
            if (const auto found = shown.find(member); found != shown.end())
                for (const std::size_t index : found->second)
                    if (index < arguments.size())
                        add(name + " " + member, arguments[index]);
            // The refusal of a check method: the text it passes to the host function 4000.
            if (member == "Func2" && !arguments.empty() && arguments[0] == "4000")
                add(name + " refusal", arguments.at(1));
        }
    }
    expectEveryTextInBothLanguages();
}
