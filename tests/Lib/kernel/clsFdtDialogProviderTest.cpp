#include "Lib/kernel/clsFdtDialogProvider.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "frame/FdtFrame.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/HartDate.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using frame::FdtFrame;
using frame::FrameAnswer;
using frame::FrameInterface;
using lib::clsFdtDialogProvider;
using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDVariable;
using platform::xml::Node;
using testsupport::DDVariableBuilder;

// Supplies the GUI bridge alone, whose language ID decides which part of a text such as "A|de|B"
// is shown.
class LanguageSet : public testsupport::StubComponents {
public:
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

/// A frame whose dialog answers with a fixed text, whatever it is shown: replies that no frame
/// built on the dialog document would give.
class FixedReplyContainer : public platform::fdt::IFdtContainer, public platform::fdt::IDtmDialog {
public:
    explicit FixedReplyContainer(std::string reply) : m_reply(std::move(reply)) {}

    std::string GetXmlSchemaPath() override { return {}; }
    bool LockDataSet(const std::string&) override { return true; }
    bool UnlockDataSet(const std::string&) override { return true; }
    bool SaveRequest(const std::string&) override { return true; }
    // Both arguments are ignored and nothing is logged, so sentDocument cannot be used for a
    // dialog shown through this container.
    std::string UserDialog(const std::string&, const std::string&) override { return m_reply; }

private:
    std::string m_reply;
};

/// The provider of an instance "T1" in the frame stand-in, as the business object sets it up.
class clsFdtDialogProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema cache belongs to the thread and would outlive a test, so it is emptied before
        // and after; otherwise schemas loaded by one test could serve the next.
        platform::xml::SchemaCache::resetForThread();
        business->schemaPath = testsupport::fdtTestSchemaFolder();
        // The business object gets its instance name and container before the provider is
        // initialised with it, and the component set follows because texts cannot be put into the
        // user's language without it.
        business->Environment("T1", frame->container("T1"));
        dialogs->Initialize(business);
        dialogs->SetComponentModel(set);
        set->gui->SetLanguageID("en");
    }
    void TearDown() override { platform::xml::SchemaCache::resetForThread(); }

    // Shows one message and returns the answer, 0 standing for OK. Without an input variable the
    // dialog is a plain message; with one, the provider writes the entered value into that same
    // object, so the caller reads the result there. The display ID is not looked at afterwards.
    std::int32_t show(std::int32_t icon, const std::string& prompt,
                      const std::shared_ptr<DDVariable>& input = nullptr,
                      const std::string& title = "Title") {
        std::int32_t displayId = 0;
        return dialogs->ShowUserMessage(displayId, icon, title, prompt, "help", -1, input);
    }
    /// The frame's container for T1 from now on: one of a frame that offers only `offered`.
    void useFrameOffering(std::initializer_list<FrameInterface> offered) {
        // A new frame rather than a changed one, so that earlier log entries and scripted answers
        // are gone.
        frame = FdtFrame::create();
        // Each listed interface is switched on or off explicitly, so the outcome does not hang on
        // a new frame's defaults. An interface added to the enumeration has to be added here too.
        for (const auto which : {FrameInterface::DtmEvents, FrameInterface::DtmDialog,
                                 FrameInterface::DtmAuditTrailEvents, FrameInterface::FdtTopology,
                                 FrameInterface::FdtBulkData, FrameInterface::FdtActiveX})
            frame->offer(which, std::find(offered.begin(), offered.end(), which) != offered.end());
        // The provider is not initialised again, so the swap works because it takes the container
        // from the business object when a message is shown.
        business->container = frame->container("T1");
    }
    /// The document of the last dialog, validated by the schemas as the frame would.
    Node sentDocument() {
        // This local hides the fixture's provider of the same name inside the method.
        const auto dialogs = frame->log().callsOf("UserDialog");
        if (dialogs.empty()) {
            // Records a failure but still returns an empty node, which is why callers assert the
            // root before they use it.
            ADD_FAILURE() << "no dialog was shown";
            return {};
        }
        return schemas.document(dialogs.back().arguments.at(1));
    }
    // Joins the two arguments of each logged error, giving "T1: text", so one comparison covers
    // both the instance and the message.
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            texts.push_back(call.arguments.at(0) + ": " + call.arguments.at(1));
        return texts;
    }

    std::shared_ptr<FdtFrame> frame = FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        std::make_shared<testsupport::BusinessObjectDouble>();
    std::shared_ptr<LanguageSet> set = std::make_shared<LanguageSet>();
    std::shared_ptr<clsFdtDialogProvider> dialogs = std::make_shared<clsFdtDialogProvider>();
    testsupport::FdtTestSchemas schemas;
    testsupport::RecordedMessageBoxes messageBoxes;
};

// Icon 16 goes to OnErrorMessage and opens no dialog; the answer is 0. The German part is chosen
// and its tab turned into a blank, so "Vorgang\tabgebrochen" arrives as "Vorgang abgebrochen".
TEST_F(clsFdtDialogProviderTest, ACriticalMessageIsTheFramesErrorMessageInTheUsersLanguage) {
    set->gui->SetLanguageID("de");
    EXPECT_EQ(show(16, "Process Aborted|de|Vorgang\tabgebrochen"), 0);
    EXPECT_EQ(frame->log().members(), std::vector<std::string>{"OnErrorMessage"});
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"T1: Vorgang abgebrochen"});

    // With no event interface there is nowhere to report a critical message. The call then fails,
    // and the dialog interface is not used in its place.
    useFrameOffering({FrameInterface::DtmDialog});
    EXPECT_THROW(show(16, "x"), ComError);
}

TEST_F(clsFdtDialogProviderTest, TheDialogDocumentCarriesTypeButtonsTitleAndText) {
    // Icons count as whole values, not as a set of bits: 80 is 64 + 16, yet it gives a question
    // like 32 and not the information type of 64. Information defaults to OK, the others to
    // Cancel.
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
        // Scripted anew in each round, because one scripted answer serves one dialog.
        frame->scriptDialog({"buttonOk", std::nullopt});
        EXPECT_EQ(show(c.icon, "Continue? $(TITLE)|de|Weiter?", nullptr, "A & <B> $(BODY)"), 0);
        const Node root = sentDocument();
        ASSERT_TRUE(root);
        const Node message = root.selectSingleNode("FDTUserMessage");
        EXPECT_EQ(message.getAttribute("messageType").toString(), c.type);
        EXPECT_EQ(message.getAttribute("messageButtons").toString(), "buttonsOkCancel");
        EXPECT_EQ(message.getAttribute("messageDefault").toString(), c.defaultButton);
        // The title contains "$(BODY)" and the prompt "$(TITLE)". Both must arrive literally, so
        // text put into the document must not be searched for placeholders again.
        EXPECT_EQ(message.getAttribute("title").toString(), "A & <B> $(BODY)");
        EXPECT_EQ(message.selectSingleNode("Body/TextLine/@fdt:string").text(),
                  "Continue? $(TITLE)");
        EXPECT_EQ(message.selectSingleNode("Body/fdt:DtmVariable"), Node());
    }
    // Looks at the raw text as well, since the parsed attribute shows the characters already
    // unescaped and cannot prove that they were escaped on the way out.
    const std::string sent = frame->log().callsOf("UserDialog").back().arguments.at(1);
    EXPECT_NE(sent.find("title=\"A &amp; &lt;B&gt; $(BODY)\""), std::string::npos) << sent;
}

TEST_F(clsFdtDialogProviderTest, TheAnswerIsOkOnlyForTheOkButton) {
    frame->scriptDialog({"buttonOk", std::nullopt});
    EXPECT_EQ(show(32, "Sure?"), 0);
    frame->scriptDialog({"buttonCancel", std::nullopt});
    EXPECT_EQ(show(32, "Sure?"), lib::kMessageAnswerCancelled);
    EXPECT_EQ(show(32, "Sure?"),
              lib::kMessageAnswerCancelled); // nobody answers: the frame's fallback is cancel
    EXPECT_TRUE(errorMessages().empty());

    // A well-formed reply that says nothing about a button counts as cancel and is not an error,
    // unlike a reply that cannot be parsed.
    business->container = std::make_shared<FixedReplyContainer>("<Reply/>"); // no FDTUserMessage
    EXPECT_EQ(show(32, "Sure?"), lib::kMessageAnswerCancelled);
}

TEST_F(clsFdtDialogProviderTest, TheValueEnteredBecomesTheInputVariablesValue) {
    using namespace platform::hart;
    // Scale 0 has the value entered as a time of day, scale 1 as seconds.
    const auto timeValue = [](std::int32_t scale) {
        DDVariable time = DDVariableBuilder("t", ddvTTimeValue).value(0).build();
        time.TypeInfo().SetTimeScale(scale);
        return time;
    };
    // Takes the variable by value and returns the changed copy. The factor leads from the stored
    // to the shown number, so an entry is divided by it: 2.5 / 0.01 = 250 and 0.5 / 0.001 = 500.
    const auto scaled = [](DDVariable variable, double factor) {
        variable.TypeInfo().SetScalingFactor(Variant(factor));
        return variable;
    };
    // The expected variant fixes the type too. A float variable ends up with a double, and
    // 5000000000, too large for 32 bits, stays text. Bits are joined, 1 | 128 = 129. For times,
    // 18:38:29 is 67109 s, and 67109 * 32000 = 2147488000, which is beyond 2147483647 and so needs
    // 64 bits; 1.5 s gives 48000.
    const struct {
        const char* what;
        DDVariable variable;
        const char* entered;
        Variant expected;
    } cases[] = {
        {"float", DDVariableBuilder("f").value(1.0f).build(), "3.25", 3.25},
        {"int beyond 16 bits", DDVariableBuilder("i", ddvTInteger).size(4).value(1).build(),
         "70000", 70000},
        {"negative int", DDVariableBuilder("i", ddvTInteger).value(1).build(), "-5", -5},
        {"unsigned beyond 31 bits", DDVariableBuilder("u", ddvTUnsigned).size(4).value(1).build(),
         "4000000000", 4000000000.0},
        {"int beyond 32 bits", DDVariableBuilder("i", ddvTInteger).value(1).build(), "5000000000",
         "5000000000"},
        {"ascii", DDVariableBuilder("a", ddvTAscii).value("old").build(), "ABC", "ABC"},
        // A date is kept packed, as the device sends it; a scaled number without its scale.
        {"date", DDVariableBuilder("d", ddvTDate).build(), "2024-01-31",
         platform::hart::HartDate::of(2024, 1, 31)->packed()},
        {"scaled float", scaled(DDVariableBuilder("f").value(1.0f).build(), 0.01), "2.5", 250.0},
        {"scaled unsigned", scaled(DDVariableBuilder("u", ddvTUnsigned).value(1).build(), 0.001),
         "0.5", 500},
        {"enumerated", DDVariableBuilder("e", ddvTEnumerated).value(0).build(), "1", short(1)},
        {"bit-enumerated", DDVariableBuilder("b", ddvTBitEnumerated).value(0).build(), "1 128",
         129},
        // A time value is entered as the time of day or the seconds it makes, and kept as its
        // count of 1/32 ms.
        {"time of day", timeValue(0), "18:38:29", 2147488000LL},
        {"seconds", timeValue(1), "1.5", 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy in shared ownership: the provider changes it, while the table's entry keeps its
        // old value and its name for the check below.
        const auto input = std::make_shared<DDVariable>(c.variable);
        frame->scriptDialog({"buttonOk", c.entered});
        EXPECT_EQ(show(80, "Enter a value", input), 0);
        // The type is checked apart from the value, so that a right number kept in the wrong type
        // does not pass.
        EXPECT_EQ(input->Value().vt(), c.expected.vt());
        EXPECT_TRUE(input->Value() == c.expected)
            << input->Value().toString(platform::com::Locale::invariant());
        const Node root = sentDocument();
        ASSERT_TRUE(root);
        EXPECT_EQ(root.selectSingleNode("FDTUserMessage/Body/fdt:DtmVariable/@name").text(),
                  c.variable.Definition().Name());
    }

    // The bits of a bit enumeration may also come back as the entries of an fdt:Variable.
    const auto bits =
        std::make_shared<DDVariable>(DDVariableBuilder("b", ddvTBitEnumerated).value(0).build());
    // The index of an entry is the value of its bit, not its position: 1 + 4 + 8 = 13.
    business->container = std::make_shared<FixedReplyContainer>(
        "<FDT xmlns:fdt=\"urn:frame\"><FDTUserMessage "
        "resultMessage=\"buttonOk\"/><fdt:Variant dataType=\"bitEnumerator\"><fdt:Variable>"
        "<fdt:EnumeratorEntry index=\"1\"/><fdt:EnumeratorEntry index=\"4\"/>"
        "<fdt:EnumeratorEntry index=\"8\"/></fdt:Variable></fdt:Variant></FDT>");
    EXPECT_EQ(show(80, "Enter a value", bits), 0);
    EXPECT_EQ(bits->Value(), Variant(13));

    // A reply without the variable leaves its value as it was.
    const auto kept = std::make_shared<DDVariable>(DDVariableBuilder("n").value(1.5f).build());
    business->container = std::make_shared<FixedReplyContainer>(
        "<FDT><FDTUserMessage resultMessage=\"buttonOk\"/></FDT>");
    // The answer is still OK, because the button alone decides it; the missing value does not turn
    // it into a cancel.
    EXPECT_EQ(show(80, "Enter a value", kept), 0);
    EXPECT_EQ(kept->Value(), Variant(1.5f));
}

// Goes through three frames that cannot show a dialog: one without the interface, one whose dialog
// call fails and one that offers nothing. The answer is cancel for each, so a caller does not take
// an unseen message as confirmed.
TEST_F(clsFdtDialogProviderTest, WithoutAWorkingDialogTheFrameIsToldAndTheAnswerIsCancel) {
    const std::string told = "T1: " + std::string(clsFdtDialogProvider::kNoDialogMessage);

    useFrameOffering({FrameInterface::DtmEvents});
    EXPECT_EQ(show(64, "Note"), lib::kMessageAnswerCancelled);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{told});

    useFrameOffering({FrameInterface::DtmEvents, FrameInterface::DtmDialog});
    frame->setAnswer("UserDialog", FrameAnswer::Fail);
    EXPECT_EQ(show(64, "Note"), lib::kMessageAnswerCancelled);
    // The order matters: the dialog is tried first, and the error message is the fallback after it
    // has failed.
    EXPECT_EQ(frame->log().members(), (std::vector<std::string>{"UserDialog", "OnErrorMessage"}));
    EXPECT_EQ(errorMessages(), std::vector<std::string>{told});

    // With no event interface either, the failure stays silent and nothing is logged. A critical
    // message throws when it cannot be reported, but an ordinary one does not.
    useFrameOffering({});
    EXPECT_EQ(show(64, "Note"), lib::kMessageAnswerCancelled);
    EXPECT_TRUE(frame->log().calls().empty());
}

TEST_F(clsFdtDialogProviderTest, MissingPartsAndUnreadableRepliesAreErrorsOfTheCall) {
    // Not well-formed XML, so the call throws instead of answering cancel.
    business->container = std::make_shared<FixedReplyContainer>("<FDT");
    EXPECT_THROW(show(64, "Note"), ComError);
    EXPECT_EQ(messageBoxes.boxes.size(), 1u); // the XML wrapper's parser-error box

    // The provider reflects the business object's flag: false at first, true once it is set there.
    EXPECT_FALSE(dialogs->PrivateDialogsEnabled());
    business->PrivateDialogEnabled(true);
    EXPECT_TRUE(dialogs->PrivateDialogsEnabled());
    dialogs->SetComponentModel(nullptr); // also lets go of the business object
    EXPECT_EQ(dialogs->ModelProvider(), nullptr);
    // The business object is gone by now, yet the answer is still true, so losing it does not
    // switch private dialogs off.
    EXPECT_TRUE(dialogs->PrivateDialogsEnabled());
    // Caught by hand because the error number matters, which EXPECT_THROW would not show.
    try {
        show(64, "Note");
        ADD_FAILURE() << "shown without a component set";
    } catch (const ComError& error) {
        EXPECT_EQ(error.number(), platform::com::E_POINTER);
    }
    // Giving the component set back does not bring back the business object, which came in through
    // Initialize.
    dialogs->SetComponentModel(set);
    EXPECT_THROW(show(64, "Note"), ComError); // and without a business object
}

} // namespace
