/*
 * Creates the Tools object by its ProgID and calls it through the `_Tools` interface, as a client
 * outside the library would. The first test compares its members with the library functions behind
 * them or with fixed results. The second goes from a named id through AccessStandardString to the
 * whole multilingual row, and through LangText to the English text, so it covers the enum, the
 * string table and the language selection together.
 */
#include "Lib/common/Tools.h"

#include "Lib/common/API32Helpers.h"
#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

using lib::Variant;

TEST(Tools, CreatedByItsProgIdAnswersItsMembers) {
    const auto tools = platform::com::CreateObjectAs<lib::_Tools>("TSYHKV_H__301Lib.Tools");
    // Stops the test on a null object, since the lines below dereference it.
    ASSERT_TRUE(tools);
    platform::com::Collection<Variant> values;
    // Stored under the key "1", which {1} in the format refers to; %[.1f] shows it with one
    // decimal.
    values.add(Variant(2.5), "1");
    EXPECT_EQ(tools->FormatDDString("v=%[.1f]{1}", &values), "v=2.5");
    EXPECT_EQ(tools->AccessStandardString(lib::idStrAbort).toString(), lib::LoadResourceText(100));
    EXPECT_EQ(tools->AccessStandardString(lib::idStrOnlineDialog).toString(), "");
    // The code is added to 1200, the value of idDDErrorCodes: 1 reads row 1201 and -2 row 1198.
    EXPECT_EQ(tools->GetDDErrorCode(1), lib::LoadResourceText(1201));
    EXPECT_EQ(tools->GetDDErrorCode(-2), lib::LoadResourceText(1198));
    // Adding 1200 to this largest int would overflow, so such a code has to end in an empty text.
    EXPECT_EQ(tools->GetDDErrorCode(2147483647), "");
    EXPECT_EQ(tools->LangText("Process Aborted|de|Vorgang abgebrochen", Variant("de")),
              "Vorgang abgebrochen");
    // A run of control characters becomes a single blank.
    EXPECT_EQ(tools->FilterCtrlChars("a\t\tb"), "a b");
    EXPECT_EQ(tools->StripMenuName("Setup [TSYHKV_H__301Ctrl.ctrlObserve]"), "Setup");
    EXPECT_EQ(tools->StripMenuGuiClass("Setup [TSYHKV_H__301Ctrl.ctrlObserve]", ""),
              "TSYHKV_H__301Ctrl.ctrlObserve");
    // The width 6 covers the whole pattern: two optional places, one digit, the point and two
    // decimals.
    EXPECT_EQ(tools->CFormatToDisplayPattern("6.2f"), "##0.00");
    // This name is called on the class itself. The cast checks nothing at run time and relies on
    // the ProgID creating a lib::Tools.
    EXPECT_EQ(std::static_pointer_cast<lib::Tools>(tools)->CFormatToVBFormat("6.2f"), "##0.00");
}

TEST(Tools, StandardStringsAreTheStringTableTextsOfTheirNamedIds) {
    // The control library asks for its texts by these names; a shifted id shows the wrong text.
    const auto tools = platform::com::CreateObjectAs<lib::_Tools>("TSYHKV_H__301Lib.Tools");
    // The ids are written as names and the texts as literals, so neither side is derived from the
    // other. idStrOnlineDialog has no row because its text is empty, as the test above expects.
    const struct {
        lib::enumDDResourceIDs id;
        const char* english;
    } cases[] = {
        {lib::idStrAbort, "Process Aborted"},
        {lib::idErrVarNameNotDefined, "Variable \"%{s}\" not defined!"},
        {lib::idErrMethodNotInList, "Method \"%{s}\" not in list!"},
        {lib::idErrNoConnection, "could not establish a connection"},
        {lib::idErrSynchronizationFailed, "synchronization failed"},
        {lib::idTitleSyntaxError, "Syntax error"},
        {lib::idTitleInputMessage, "Input Message"},
        {lib::idCommStatusEntry, "Communication error"},
        {lib::idBufferOverflow, "Buffer overflow"},
        {lib::idMessageTimeOutError, "Message Time-out"},
        {lib::idDeviceStatusEntry, "Hardware Device Status"},
        {lib::idDDErrorCodes, "Object Error"},
        {lib::idInitialValue, "initial value"},
        {lib::idErrorUnknown, "specific error"},
        {lib::idSHelp, "Help"},
        {lib::idTResponsCode, "Command Error"},
        {lib::idResponsCode, "Response Code"},
        {lib::idMenuCommunication, "Communication"},
        {lib::idMenuConfiguration, "Configuration"},
        {lib::idVarRefreshTime, "Dynamic Parameter Refresh"},
        {lib::idButtonHelpHelp, "Open the DTM Manual"},
        {lib::idResponseCodeEntry, "Data Response Codes"},
        {lib::idVarProgressValue, "Progress"},
        {lib::idVarLastCommErrorTitle, "Last Communication Error"},
        {lib::idErrCommunicationAborted, "The communication DTM sent abort."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(tools->LangText(tools->AccessStandardString(c.id).toString(), Variant("en")),
                  c.english);
    }
}

} // namespace
