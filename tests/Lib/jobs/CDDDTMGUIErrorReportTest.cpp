#include "Lib/jobs/CDDDTMGUI.h"

#include "tests/Lib/jobs/GuiBridgeFixture.h"
#include "tests/support/DDVariableBuilder.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/IDDErrorHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace guibridgetest {
namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::StatusByteArray;
using platform::hart::WorkerDBEntry;
using testsupport::DDVariableBuilder;
using Message = testsupport::RecordingGuiBridge::UserMessageCall;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kCallStack = "Call Stack Information:\r\nNo Trace Info Available!";
constexpr std::int32_t kAnswer =
    lib::kMessageAnswerCancelled; // what the message object answers a critical message

/// An error handler that answers `answer` to every report (or raises) and counts the reports.
class Handler : public platform::hart::IDDErrorHandler {
public:
    std::int32_t answer = 1;
    bool raises = false;
    int reports = 0;

    std::int32_t ObjectError(const WorkerDBEntry&, std::int32_t) override { return report(); }
    std::int32_t ResponseCodeError(const StatusByteArray&,
                                   const platform::hart::DDTransactionDef&) override {
        return report();
    }
    std::int32_t EvaluationError(const std::string&) override { return report(); }

private:
    std::int32_t report() {
        ++reports;
        if (raises)
            throw platform::com::ComError(platform::com::E_FAIL, "Handler", "handler broke");
        return answer;
    }
};

class CDDDTMGUIErrorReportTest : public GuiBridgeTest {
protected:
    CDDDTMGUIErrorReportTest() { makeBridge("en"); }

    void makeBridge(const std::string& language) {
        bridge = attachedBridge(language);
        messages = std::make_shared<Control>();
        messages->userMessageAnswer = kAnswer;
        bridge->SetMessageControl(messages);
    }
    TestComponents& set() { return *setOf(*bridge); }

    static WorkerDBEntry pressure() {
        return DDVariableBuilder("PV").label("Pressure|de|Druck").entry();
    }
    static std::string text(std::int32_t id) { return lib::LoadResourceText(id); }
    static std::string english(std::int32_t id) {
        const std::string all = text(id);
        return all.substr(0, all.find('|'));
    }

    static platform::hart::DDTransactionDef command48() {
        platform::hart::DDCommand command(
            DDObjectRef("read_additional_status", DDObjectKind::Command));
        command.SetNumber(48);
        command.ResponseCodes().Add(5, 3, "Too few|de|Zu wenige", "Send more|de|Mehr senden");
        platform::hart::DDTransaction transaction(1);
        transaction.ResponseCodes().Add(8, 2, "Warning: update in progress");
        transaction.ResponseCodes().Add(14, 0, "Success with note");
        command.Transactions().Add(transaction);
        return platform::hart::DDTransactionDef(command, 1);
    }

    std::shared_ptr<TickCountingBridge> bridge;
    std::shared_ptr<Control> messages;
};

TEST_F(CDDDTMGUIErrorReportTest, ObjectErrorsAreTracedAndShownByTheirNumber) {
    const struct {
        std::int32_t index;
        bool shown;
        bool setsLastResult;
        std::vector<RecordingWorkerDB::ErrorCall> dbErrors;
        bool madeAvailable;
    } cases[] = {
        {0, true, false, {{"PV", 0, text(1200)}}, false},
        {1, false, false, {{"PV", 1, text(1201)}}, true},
        {2, true, true, {{"PV", 2, text(1202)}}, false},
        {3, false, false, {{"PV", 0, ""}, {"PV", 0, ""}}, false},
        {4, true, false, {{"PV", 4, text(1204)}}, false},
        {5, true, false, {{"PV", 5, text(1205)}}, false},
        {6, false, false, {{"PV", 6, text(1206)}}, false},
        {7, true, false, {{"PV", 7, text(1207)}}, false},
        {12, false, false, {{"PV", 12, text(1212)}}, false},
        {13, true, false, {{"PV", 13, text(1213)}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        makeBridge("en");
        bridge->ObjectError(pressure(), c.index);

        const std::string prompt = "Pressure (PV):\r\n" + english(1200 + c.index);
        const auto traces = traced("TraceObjectError");
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_THAT(traces[0], StartsWith("Object Error: " + prompt + "\r\n\r\n"));
        EXPECT_THAT(traces[0], EndsWith(std::string(kCrLf) + kCallStack));
        if (c.shown) {
            EXPECT_THAT(messages->userMessages,
                        ElementsAre(Message{0, 16, "Object Error", prompt, kCallStack, -1, ""}));
            // The message window's id is handed back to be hidden.
            EXPECT_THAT(messages->hiddenMessages, ElementsAre(1));
        } else {
            EXPECT_THAT(messages->userMessages, IsEmpty());
        }
        EXPECT_EQ(set().comm->lastResult, c.setsLastResult ? kAnswer : 100);
        EXPECT_EQ(set().db->errors, c.dbErrors);
        EXPECT_EQ(set().db->madeAvailable.size(), c.madeAvailable ? 1u : 0u);
    }
}

TEST_F(CDDDTMGUIErrorReportTest, ObjectErrorKeepsTheErrorOfALocalOrAlreadyFailedVariable) {
    const WorkerDBEntry entries[] = {
        DDVariableBuilder("PV").local().entry(),
        DDVariableBuilder("PV").error(7, "earlier").entry(),
    };
    for (const auto& entry : entries) {
        makeBridge("en");
        bridge->ObjectError(entry, 4);
        const auto& variable = entry.MakeVariable();
        EXPECT_THAT(set().db->errors, ElementsAre(RecordingWorkerDB::ErrorCall{
                                          "PV", variable.ErrorCode(), variable.ErrorText()}));
    }
}

TEST_F(CDDDTMGUIErrorReportTest, AHandledObjectErrorIsTracedAndBookedButNotShown) {
    auto handler = std::make_shared<Handler>();
    for (const std::int32_t index : {-2, -1, 1, 2, 7}) {
        SCOPED_TRACE(index);
        makeBridge("en");
        handler->answer = 3; // any answer with its lowest bit set
        bridge->SetErrorHandler(handler);
        EXPECT_NO_THROW(bridge->ObjectError(pressure(), index));
        EXPECT_EQ(traced("TraceObjectError").size(), 1u);
        EXPECT_THAT(messages->userMessages, IsEmpty());
        EXPECT_EQ(set().comm->lastResult, 100);
    }
    EXPECT_EQ(handler->reports, 5);

    // An answer without the lowest bit leaves the report to the user.
    makeBridge("en");
    handler->answer = 2;
    bridge->SetErrorHandler(handler);
    bridge->ObjectError(pressure(), 7);
    EXPECT_EQ(messages->userMessages.size(), 1u);
}

TEST_F(CDDDTMGUIErrorReportTest, ARecursionIsTracedAndRaisedBackUntranslated) {
    for (const std::int32_t index : {-2, -1}) {
        SCOPED_TRACE(index);
        makeBridge("de");
        const std::string recursion = text(1200 + index);
        try {
            bridge->ObjectError(pressure(), index);
            ADD_FAILURE() << "no error raised";
        } catch (const platform::com::ComError& error) {
            EXPECT_EQ(error.number(), platform::com::E_UNEXPECTED);
            EXPECT_EQ(error.description(), recursion);
        }
        const auto traces = traced("TraceObjectError");
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_THAT(traces[0], StartsWith("Object Error: " + recursion + "\r\n\r\n"));
        EXPECT_THAT(messages->userMessages, IsEmpty());
    }
}

TEST_F(CDDDTMGUIErrorReportTest, ObjectErrorMessagesNameTheObjectInTheBridgesLanguage) {
    platform::hart::DDMenu menu(DDObjectRef("main_menu", DDObjectKind::Menu));
    menu.SetLabel("Main menu|de|Hauptmenü");
    platform::hart::DDCommand command(DDObjectRef("write_pv_unit", DDObjectKind::Command));
    command.SetLabel("Write unit|de|Einheit schreiben");

    const struct {
        int showDDInformation;
        WorkerDBEntry entry;
        std::string description;
    } cases[] = {
        {1, menu.Entry(), "Hauptmenü (main_menu)"},
        {0, menu.Entry(), "Hauptmenü"},
        {1, command.Entry(), "write_pv_unit"},
        {0, pressure(), "Druck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        Settings settings;
        settings.showDDInformation = c.showDDInformation;
        configure(settings);
        makeBridge("de");
        bridge->ObjectError(c.entry, 7);
        ASSERT_EQ(messages->userMessages.size(), 1u);
        EXPECT_EQ(messages->userMessages[0].prompt, c.description + ":\r\nunbekannter Menüeintrag");
        EXPECT_EQ(messages->userMessages[0].title, "Objektfehler");
    }
}

TEST_F(CDDDTMGUIErrorReportTest, ResponseCodesAreReportedByTheirDefinition) {
    const std::string head = "Command 48, Transaction 1\r\nResponse Code: ";
    const struct {
        std::uint8_t code;
        std::string text; ///< after the head and the code
        std::optional<int> icon;
        std::string help;
    } cases[] = {
        {32, "Device is busy", 16, kCallStack},
        {33, "Device is busy", 16, kCallStack},
        {64, "Command not implemented", 16, kCallStack},
        {7, "In write protect mode", 16, kCallStack},
        {9, "specific error", 16, kCallStack},
        {5, "Too few", 16, std::string("Send more\r\n\r\n") + kCallStack},
        {8, "Warning: update in progress", 64, std::string("\r\n\r\n") + kCallStack},
        {14, "Success with note", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        makeBridge("en");
        set().comm->lastResult = 100;
        bridge->ResponseCodeError({c.code, 0, 0}, command48());

        const std::string prompt = head + std::to_string(c.code) + "\r\n" + c.text;
        EXPECT_THAT(traced("TraceResponseCodeError"),
                    ElementsAre("Response Code Error: " + prompt + "\r\n" +
                                command48().TraceText(1) + "\r\n" + kCallStack));
        if (c.icon) {
            EXPECT_THAT(messages->userMessages,
                        ElementsAre(Message{0, *c.icon, "Command Error", prompt, c.help, -1, ""}));
            EXPECT_EQ(set().comm->lastResult, kAnswer);
        } else {
            EXPECT_THAT(messages->userMessages, IsEmpty());
            EXPECT_EQ(set().comm->lastResult, 0);
        }
        EXPECT_THAT(messages->hiddenMessages, ElementsAre(c.icon ? 1 : 0));
    }
}

TEST_F(CDDDTMGUIErrorReportTest, ResponseCodeHeadsWithoutDDInformation) {
    Settings settings;
    settings.showDDInformation = 0;
    configure(settings);
    makeBridge("en");
    bridge->ResponseCodeError({64, 0, 0}, command48());
    bridge->ResponseCodeError({0, 0x88, 0}, command48());
    ASSERT_EQ(messages->userMessages.size(), 2u);
    EXPECT_EQ(messages->userMessages[0].prompt, "Command 48(1): \r\nCommand not implemented");
    EXPECT_EQ(messages->userMessages[1].prompt, "Command 48(1)\r\nCommunication error: 136");
}

TEST_F(CDDDTMGUIErrorReportTest, ACommunicationErrorIsReportedWithItsStatusByte) {
    bridge->ResponseCodeError({0, 0x90, 0}, command48());
    const std::string prompt = "Command 48, Transaction 1\r\nCommunication error: 144";
    EXPECT_THAT(traced("TraceResponseCodeError"),
                ElementsAre("Response Code Error: " + prompt + "\r\n" + command48().TraceText(1) +
                            "\r\n" + kCallStack));
    EXPECT_THAT(messages->userMessages,
                ElementsAre(Message{0, 16, "Command Error", prompt, kCallStack, -1, ""}));
    EXPECT_EQ(set().comm->lastResult, kAnswer);
}

TEST_F(CDDDTMGUIErrorReportTest, ACleanReplyOnlyResetsTheLastResult) {
    set().comm->lastResult = -1;
    bridge->ResponseCodeError({0, 0, 0x40}, command48());
    EXPECT_THAT(traced("TraceResponseCodeError"), IsEmpty());
    EXPECT_THAT(messages->userMessages, IsEmpty());
    EXPECT_EQ(set().comm->lastResult, 0);
}

TEST_F(CDDDTMGUIErrorReportTest, AHandledResponseCodeLeavesTheLastResultAlone) {
    auto handler = std::make_shared<Handler>();
    bridge->SetErrorHandler(handler);
    set().comm->lastResult = -3;
    bridge->ResponseCodeError({32, 0, 0}, command48());
    EXPECT_EQ(traced("TraceResponseCodeError").size(), 1u);
    EXPECT_THAT(messages->userMessages, IsEmpty());
    EXPECT_EQ(set().comm->lastResult, -3);

    // A handler that fails counts as one that did not take the error.
    handler->raises = true;
    bridge->ResponseCodeError({32, 0, 0}, command48());
    EXPECT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(set().comm->lastResult, kAnswer);
}

TEST_F(CDDDTMGUIErrorReportTest, EvaluationErrorsAreTracedAndShownUnlessHandled) {
    bridge->EvaluationError("Division by zero|de|Division durch Null");
    EXPECT_THAT(traced("TraceEvaluationError"),
                ElementsAre(std::string("DD - Evaluation Error: Division by zero|de|Division "
                                        "durch Null\r\n") +
                            kCallStack));
    EXPECT_THAT(messages->userMessages,
                ElementsAre(Message{0, 16, "DD - Evaluation Error", "Division by zero", kCallStack,
                                    -1, ""}));
    EXPECT_THAT(messages->hiddenMessages, ElementsAre(1));

    auto handler = std::make_shared<Handler>();
    bridge->SetErrorHandler(handler);
    bridge->EvaluationError("again");
    EXPECT_EQ(traced("TraceEvaluationError").size(), 2u);
    EXPECT_EQ(messages->userMessages.size(), 1u);

    handler->raises = true;
    bridge->EvaluationError("once more");
    EXPECT_EQ(messages->userMessages.size(), 2u);
}

TEST_F(CDDDTMGUIErrorReportTest, AttachAndDetachDropTheErrorHandler) {
    bridge->SetErrorHandler(std::make_shared<Handler>());
    bridge->SetComponentModel(nullptr);
    EXPECT_EQ(bridge->ErrorHandler(), nullptr);
    bridge->SetErrorHandler(std::make_shared<Handler>());
    bridge->SetComponentModel(std::make_shared<TestComponents>());
    EXPECT_EQ(bridge->ErrorHandler(), nullptr);
}

} // namespace
} // namespace guibridgetest
