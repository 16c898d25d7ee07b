#include "Lib/kernel/clsFdtDialogProvider.h"

#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingFrame.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lib::clsFdtDialogProvider;
using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDVariable;
using platform::xml::Node;
using testsupport::DDVariableBuilder;

class LanguageSet : public testsupport::StubComponents {
public:
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

/// The frame's answer to a dialog document: the document itself with the button pressed and,
/// through `enter`, the value the user typed in, as frames hand their dialogs back.
using Entry = std::function<void(Node& root)>;
std::string answered(const std::string& document, const std::string& button,
                     const Entry& enter = {}) {
    platform::xml::Document reply;
    EXPECT_TRUE(reply.loadXML(document)) << document;
    Node root = reply.documentElement();
    root.selectSingleNode("FDTUserMessage").setAttribute("resultMessage", button);
    if (enter)
        enter(root);
    return reply.xml();
}

/// Sets `attribute` of the first child element of the reply's fdt:Variant.
Entry typed(const char* attribute, std::string value) {
    return [attribute, value](Node& root) {
        Node variant = root.getElementsByTagName("fdt:Variant").item(0);
        Node data = variant.firstChild();
        data.setAttribute(attribute, value);
    };
}

class clsFdtDialogProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::xml::SchemaCache::resetForThread();
        provider->schemaPath = testsupport::fdtTestSchemaFolder();
        provider->container = container;
        dialogs->Initialize(provider);
        dialogs->SetComponentModel(set);
        set->gui->SetLanguageID("en");
    }
    void TearDown() override { platform::xml::SchemaCache::resetForThread(); }

    std::int32_t show(std::int32_t icon, const std::string& prompt,
                      const std::shared_ptr<DDVariable>& input = nullptr,
                      const std::string& title = "Title") {
        std::int32_t displayId = 0;
        return dialogs->ShowUserMessage(displayId, icon, title, prompt, "help", -1, input);
    }
    /// Answers the next dialog with `button` and the entry.
    void answerWith(const std::string& button, Entry enter = {}) {
        frame->answerDialog = [button, enter](const std::string& document) {
            return answered(document, button, enter);
        };
    }
    /// The document of the last dialog, validated by the schemas as the frame would.
    Node sentDocument() {
        for (auto call = frame->calls.rbegin(); call != frame->calls.rend(); ++call)
            if (call->starts_with("T1 UserDialog T1 "))
                return schemas.document(call->substr(std::string("T1 UserDialog T1 ").size()));
        ADD_FAILURE() << "no dialog was shown";
        return {};
    }

    std::shared_ptr<testsupport::RecordingFrame> frame =
        std::make_shared<testsupport::RecordingFrame>();
    std::shared_ptr<testsupport::FullContainer> container =
        std::make_shared<testsupport::FullContainer>(frame, "T1");
    std::shared_ptr<testsupport::ModelProviderDouble> provider =
        std::make_shared<testsupport::ModelProviderDouble>();
    std::shared_ptr<LanguageSet> set = std::make_shared<LanguageSet>();
    std::shared_ptr<clsFdtDialogProvider> dialogs = std::make_shared<clsFdtDialogProvider>();
    testsupport::FdtTestSchemas schemas;
    testsupport::RecordedMessageBoxes messageBoxes;
};

TEST_F(clsFdtDialogProviderTest, ACriticalMessageIsTheFramesErrorMessageInTheUsersLanguage) {
    set->gui->SetLanguageID("de");
    EXPECT_EQ(show(16, "Process Aborted|de|Vorgang\tabgebrochen"), 0);
    EXPECT_EQ(frame->calls, std::vector<std::string>{"T1 OnErrorMessage T1 Vorgang abgebrochen"});

    provider->container = std::make_shared<testsupport::BareContainer>(frame, "T1");
    EXPECT_THROW(show(16, "x"), ComError);
}

TEST_F(clsFdtDialogProviderTest, TheDialogDocumentCarriesTypeButtonsTitleAndText) {
    const struct {
        std::int32_t icon;
        const char* type;
        const char* defaultButton;
    } cases[] = {{32, "messageQuestion", "buttonCancel"},
                 {80, "messageQuestion", "buttonCancel"},
                 {48, "messageExclamation", "buttonCancel"},
                 {64, "messageInformation", "buttonOk"},
                 {0, "messageInformation", "buttonOk"}}; // an icon of no type informs
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        answerWith("buttonOk");
        EXPECT_EQ(show(c.icon, "Continue? $(TITLE)|de|Weiter?", nullptr, "A & <B> $(BODY)"), 0);
        const Node root = sentDocument();
        ASSERT_TRUE(root);
        const Node message = root.selectSingleNode("FDTUserMessage");
        EXPECT_EQ(message.getAttribute("messageType").toString(), c.type);
        EXPECT_EQ(message.getAttribute("buttons").toString(), "buttonsOkCancel");
        EXPECT_EQ(message.getAttribute("defaultButton").toString(), c.defaultButton);
        EXPECT_EQ(message.getAttribute("title").toString(), "A & <B> $(BODY)");
        EXPECT_EQ(message.selectSingleNode("Body/TextLine/@fdt:string").text(),
                  "Continue? $(TITLE)");
        EXPECT_EQ(message.selectSingleNode("Body/fdt:DtmVariable"), Node());
    }
    EXPECT_NE(frame->calls.back().find("title=\"A &amp; &lt;B&gt; $(BODY)\""), std::string::npos)
        << frame->calls.back();
}

TEST_F(clsFdtDialogProviderTest, TheAnswerIsOkOnlyForTheOkButton) {
    const struct {
        std::function<std::string(const std::string&)> reply;
        std::int32_t answer;
    } cases[] = {
        {[](const std::string& d) { return answered(d, "buttonOk"); }, 0},
        {[](const std::string& d) { return answered(d, "buttonCancel"); }, -2},
        {[](const std::string&) { return std::string("<Reply/>"); }, -2}, // no FDTUserMessage
    };
    for (const auto& c : cases) {
        frame->answerDialog = c.reply;
        EXPECT_EQ(show(32, "Sure?"), c.answer);
    }
    for (const auto& call : frame->calls)
        EXPECT_FALSE(call.starts_with("T1 OnErrorMessage")) << call;
}

TEST_F(clsFdtDialogProviderTest, TheValueEnteredBecomesTheInputVariablesValue) {
    using namespace platform::hart;
    const auto bits = [](Node& root) {
        Node bitVariable = root.getElementsByTagName("fdt:BitVariable").item(0);
        for (const char* index : {"1", "4", "8"}) {
            Node entry = bitVariable.appendElement("fdt:EnumeratorEntry");
            entry.setAttribute("index", index);
            entry.setAttribute("name", "bit");
        }
    };
    const auto enumeration = [](Node& root) {
        root.getElementsByTagName("fdt:Variable").item(0).firstChild().setAttribute("index", "1");
    };
    const struct {
        const char* what;
        DDVariable variable;
        Entry enter;
        Variant expected;
    } cases[] = {
        {"float", DDVariableBuilder("f").value(1.0f).build(), typed("number", "3.25"), 3.25},
        {"int beyond 16 bits", DDVariableBuilder("i", ddvTInteger).size(4).value(1).build(),
         typed("number", "70000"), 70000},
        {"negative int", DDVariableBuilder("i", ddvTInteger).value(1).build(),
         typed("number", "-5"), -5},
        {"unsigned beyond 31 bits", DDVariableBuilder("u", ddvTUnsigned).size(4).value(1).build(),
         typed("number", "4000000000"), 4000000000.0},
        {"int beyond 32 bits", DDVariableBuilder("i", ddvTInteger).value(1).build(),
         typed("number", "5000000000"), "5000000000"},
        {"ascii", DDVariableBuilder("a", ddvTAscii).value("old").build(), typed("string", "ABC"),
         "ABC"},
        {"date", DDVariableBuilder("d", ddvTDate).build(), typed("time", "2024-01-31"),
         "2024-01-31"},
        {"enumerated", DDVariableBuilder("e", ddvTEnumerated).value(0).build(), enumeration,
         short(1)},
        {"bit-enumerated", DDVariableBuilder("b", ddvTBitEnumerated).value(0).build(), bits, 13},
        {"nothing entered", DDVariableBuilder("n").value(1.5f).build(),
         [](Node& root) {
             // A frame that answers without the variable: the value stays.
             Node body = root.selectSingleNode("FDTUserMessage/Body");
             body.setText("");
             body.appendElement("TextLine").setAttribute("fdt:string", "Enter a value");
         },
         1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto input = std::make_shared<DDVariable>(c.variable);
        answerWith("buttonOk", c.enter);
        EXPECT_EQ(show(80, "Enter a value", input), 0);
        EXPECT_EQ(input->Value().vt(), c.expected.vt());
        EXPECT_TRUE(input->Value() == c.expected)
            << input->Value().toString(platform::com::Locale::invariant());
        const Node root = sentDocument();
        ASSERT_TRUE(root);
        EXPECT_EQ(root.selectSingleNode("FDTUserMessage/Body/fdt:DtmVariable/@name").text(),
                  c.variable.Definition().Name());
    }
}

TEST_F(clsFdtDialogProviderTest, WithoutAWorkingDialogTheFrameIsToldAndTheAnswerIsCancel) {
    const std::string told =
        "T1 OnErrorMessage T1 " + std::string(clsFdtDialogProvider::kNoDialogMessage);
    const struct {
        const char* what;
        std::shared_ptr<platform::fdt::IFdtContainer> container;
        std::vector<std::string> calls;
    } cases[] = {
        {"no dialog", std::make_shared<testsupport::EventsContainer>(frame, "T1"), {told}},
        {"failing dialog", container, {"T1 UserDialog T1 ", told}},
        {"neither dialog nor events",
         std::make_shared<testsupport::BareContainer>(frame, "T1"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->calls.clear();
        frame->answerDialog = nullptr; // a dialog that fails
        provider->container = c.container;
        EXPECT_EQ(show(64, "Note"), -2);
        ASSERT_EQ(frame->calls.size(), c.calls.size());
        for (std::size_t k = 0; k < c.calls.size(); ++k)
            EXPECT_TRUE(frame->calls[k].starts_with(c.calls[k])) << frame->calls[k];
    }
}

TEST_F(clsFdtDialogProviderTest, MissingPartsAndUnreadableRepliesAreErrorsOfTheCall) {
    frame->answerDialog = [](const std::string&) { return std::string("<FDT"); };
    EXPECT_THROW(show(64, "Note"), ComError);
    EXPECT_EQ(messageBoxes.boxes.size(), 1u); // the XML wrapper's parser-error box

    EXPECT_FALSE(dialogs->PrivateDialogsEnabled());
    provider->privateDialogs = true;
    EXPECT_TRUE(dialogs->PrivateDialogsEnabled());
    dialogs->SetComponentModel(nullptr); // also lets go of the business object
    EXPECT_EQ(dialogs->ModelProvider(), nullptr);
    EXPECT_TRUE(dialogs->PrivateDialogsEnabled());
    try {
        show(64, "Note");
        ADD_FAILURE() << "shown without a component set";
    } catch (const ComError& error) {
        EXPECT_EQ(error.number(), platform::com::E_POINTER);
    }
    dialogs->SetComponentModel(set);
    EXPECT_THROW(show(64, "Note"), ComError); // and without a business object
}

} // namespace
