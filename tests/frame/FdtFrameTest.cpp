// The frame stand-in as DTMs meet it: their containers, the one log of their calls, the data-set
// locks, the scripted dialogs and the instances the frame owns.
#include "frame/FdtFrame.h"

#include "platform/fdt/IDtmAuditTrailEvents.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtActiveX.h"
#include "platform/fdt/IFdtBulkData.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/fdt/IFdtTopology.h"
#include "platform/fdt/ProtocolIds.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::fdt::IDtmAuditTrailEvents;
using platform::fdt::IDtmDialog;
using platform::fdt::IDtmEvents;
using platform::fdt::IFdtActiveX;
using platform::fdt::IFdtBulkData;
using platform::fdt::IFdtContainer;
using platform::fdt::IFdtTopology;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::throwsComError;
using namespace std::chrono_literals;

// An empty pointer comes back when the container does not implement the interface, so the cast
// doubles as the test of whether the frame offers it. Callers that use the result without a check
// count on a frame that offers everything, as a fresh one does for the interfaces used here.
template <class I> std::shared_ptr<I> as(const std::shared_ptr<IFdtContainer>& container) {
    return std::dynamic_pointer_cast<I>(container);
}

// One frame with two containers, so that a test can tell what the frame shares, such as the log
// and the locks, from what belongs to one instance. Members are built in the order they are
// declared, and both containers are asked of the frame in their initialisers, so the frame has to
// stay first.
class FdtFrameTest : public ::testing::Test {
protected:
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::shared_ptr<IFdtContainer> a = frame->container("A");
    std::shared_ptr<IFdtContainer> b = frame->container("B");
};

TEST_F(FdtFrameTest, EveryCallGoesIntoOneLogInTheOrderItCame) {
    std::ostringstream echoed;
    // The echo is switched on before the first call. The count of echoed lines is compared with
    // the count of logged calls further down and would fall short otherwise.
    frame->log().echoTo(&echoed);
    const auto events = as<IDtmEvents>(a);
    ASSERT_TRUE(events);

    EXPECT_TRUE(a->LockDataSet("A"));
    events->OnProgress("A", "Load from Device", 50, true);
    // This call goes through the other container and still lands third in the same log; only its
    // system tag tells the two apart.
    as<IDtmEvents>(b)->OnOnlineStateChanged("B", true);
    events->OnErrorMessage("A", "Upload failed");
    // No system tag is passed here. The first argument is the identifier under which finished()
    // later looks up the outcome.
    events->OnUploadFinished("up1", false);
    EXPECT_TRUE(a->UnlockDataSet("A"));

    EXPECT_THAT(frame->log().members(),
                ElementsAre("LockDataSet", "OnProgress", "OnOnlineStateChanged", "OnErrorMessage",
                            "OnUploadFinished", "UnlockDataSet"));
    // Index 0 is LockDataSet, 1 is OnProgress and 2 is OnOnlineStateChanged, matching the order of
    // the calls above. An inserted call shifts every index used below, the one into the echoed
    // lines too.
    const auto& calls = frame->log().calls();
    EXPECT_EQ(calls[1].systemTag, "A");
    EXPECT_EQ(calls[2].systemTag, "B");
    // Arguments are kept as plain text, so the number 50 becomes "50" and the flag becomes "true".
    // Quotes appear only in text(), and only around strings: the echoed OnUploadFinished line
    // quotes up1 but not false.
    EXPECT_THAT(calls[1].arguments, ElementsAre("A", "Load from Device", "50", "true"));
    EXPECT_EQ(calls[0].text(), "[A] IFdtContainer.LockDataSet(\"A\") -> true");
    EXPECT_EQ(frame->finished("up1"), false);
    EXPECT_EQ(frame->onlineState("B"), true);
    // A state that was never reported is empty, which is not the same as offline. Only B reported
    // one, so A has none.
    EXPECT_EQ(frame->onlineState("A"), std::nullopt);
    // The echo shows the same calls, one line each, as they came.
    std::istringstream lines(echoed.str());
    std::string line;
    std::vector<std::string> shown;
    while (std::getline(lines, line))
        shown.push_back(line);
    // A fatal check, because the next line reads the fifth echoed line and must not run on a
    // shorter list.
    ASSERT_EQ(shown.size(), calls.size());
    EXPECT_EQ(shown[4], "[A] IDtmEvents.OnUploadFinished(\"up1\", false)");
}

// The argument names the data set, while the holder is whoever the container belongs to. That is
// why B is refused the data set "A" even though it passes the very same argument as A does.
TEST_F(FdtFrameTest, TheDataSetLockHasOneHolderAtATime) {
    EXPECT_TRUE(a->LockDataSet("A"));
    EXPECT_TRUE(a->LockDataSet("A")) << "the holder keeps it";
    EXPECT_FALSE(b->LockDataSet("A")) << "a second holder is refused";
    EXPECT_FALSE(b->UnlockDataSet("A")) << "only the holder gives it back";
    EXPECT_EQ(frame->lockHolder("A"), "A");
    EXPECT_TRUE(a->UnlockDataSet("A"));
    // The lock was given back one line earlier, so a second return finds no holder and is answered
    // false instead of raising an error.
    EXPECT_FALSE(a->UnlockDataSet("A"));
    EXPECT_EQ(frame->lockHolder("A"), std::nullopt);

    // Another user of the project holds it: the DTM is refused until that user gives it back.
    EXPECT_TRUE(frame->takeLock("A", "engineer on another station"));
    // The lock the frame took for another user stands in the same place as a DTM's lock, so
    // LockDataSet meets it exactly as it meets a lock of container B.
    EXPECT_FALSE(a->LockDataSet("A"));
    EXPECT_TRUE(frame->giveLock("A", "engineer on another station"));
    EXPECT_TRUE(a->LockDataSet("A"));
}

// Three answers are walked through: Refuse makes the member return false, Fail makes it raise
// E_FAIL, and Normal restores its usual work. An answer is set for one member by name and leaves
// the others as they were.
TEST_F(FdtFrameTest, AnswersAreConfigurablePerMemberAndAFailedCallIsLoggedAsRaised) {
    frame->setAnswer("LockDataSet", frame::FrameAnswer::Refuse);
    EXPECT_FALSE(a->LockDataSet("A"));
    // A refusal has no side effect: the lock must not be recorded for a caller who was told no.
    EXPECT_EQ(frame->lockHolder("A"), std::nullopt);

    frame->setAnswer("OnProgress", frame::FrameAnswer::Fail);
    EXPECT_THAT([&] { as<IDtmEvents>(a)->OnProgress("A", "x", 1, true); },
                throwsComError(platform::com::E_FAIL));
    // Two entries: the refused LockDataSet and the failed OnProgress. A call is logged even when
    // it raises, and the flag on the entry is what marks it.
    ASSERT_EQ(frame->log().calls().size(), 2u);
    EXPECT_TRUE(frame->log().calls().back().raised);

    frame->setAnswer("LockDataSet", frame::FrameAnswer::Normal);
    EXPECT_TRUE(a->LockDataSet("A"));
    // A misspelt member name raises an error instead of being stored, so a test cannot configure
    // an answer that no call would ever use.
    EXPECT_THAT([&] { frame->setAnswer("NoSuchMember", frame::FrameAnswer::Fail); },
                throwsComError(platform::com::E_INVALIDARG));
}

TEST_F(FdtFrameTest, ALeftOutInterfaceIsNotFoundOnContainersMadeAfterwards) {
    // The choice is read when a container is made, so both calls have to come before the container
    // for "C". Container A was built by the fixture earlier and therefore still offers the dialog
    // at the end of the test.
    frame->offer(frame::FrameInterface::DtmDialog, false);
    frame->offer(frame::FrameInterface::FdtTopology, false);
    const auto later = frame->container("C");
    EXPECT_FALSE(as<IDtmDialog>(later));
    EXPECT_FALSE(as<IFdtTopology>(later));
    EXPECT_TRUE(as<IDtmEvents>(later));
    EXPECT_TRUE(as<IDtmAuditTrailEvents>(later));
    EXPECT_TRUE(as<IFdtBulkData>(later));
    EXPECT_TRUE(as<IFdtActiveX>(later));
    EXPECT_TRUE(as<IDtmDialog>(a)) << "a container keeps what it offered when it was made";
}

// A question with one float variable whose offered value is 0. Tests search this text for the
// exact spelling of the Value element, so a change to its attribute or spacing has to be carried
// over to them.
constexpr char kDialog[] =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTUserMessageSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><FDTUserMessage title=\"Loop test\" "
    "messageType=\"messageQuestion\"><TextLine fdt:string=\"Current?\"/>"
    "<fdt:DtmVariable name=\"fixed_current_value\"><fdt:Variant dataType=\"float\">"
    "<fdt:Value number=\"0\"/></fdt:Variant></fdt:DtmVariable></FDTUserMessage></FDT>";

TEST_F(FdtFrameTest, TheDialogIsAnsweredFromTheScriptThenCancelled) {
    std::ostringstream shown;
    frame->settings().messages = &shown;
    // Scripted answers are used up in the order given, one for each dialog. The two here serve the
    // first two dialogs, and the third falls through to the default answer, which is cancel.
    frame->scriptDialog({"buttonOk", "12.5"});
    // Without an entered value, OK confirms what the dialog offers, so the second reply keeps
    // number 0.
    frame->scriptDialog({"buttonOk", std::nullopt});
    const auto dialog = as<IDtmDialog>(a);

    const auto first = dialog->UserDialog("A", kDialog);
    EXPECT_THAT(first, HasSubstr("resultMessage=\"buttonOk\""));
    EXPECT_THAT(first, HasSubstr("<fdt:Value number=\"12.5\"/>"));
    EXPECT_THAT(first, HasSubstr("title=\"Loop test\"")) << "the dialog comes back with the answer";
    const auto second = dialog->UserDialog("A", kDialog);
    EXPECT_THAT(second, HasSubstr("resultMessage=\"buttonOk\""));
    EXPECT_THAT(second, HasSubstr("number=\"0\""));
    // Nobody is there to answer any more.
    EXPECT_THAT(dialog->UserDialog("A", kDialog), HasSubstr("resultMessage=\"buttonCancel\""));
    EXPECT_EQ(frame->log().count("UserDialog"), 3u);
    // The brackets hold the value the dialog offered, not the one entered: the first line shows
    // [0] although its answer was 12.5.
    EXPECT_EQ(shown.str(), "dialog: Loop test: Current? [0] -> buttonOk\n"
                           "dialog: Loop test: Current? [0] -> buttonOk\n"
                           "dialog: Loop test: Current? [0] -> buttonCancel\n")
        << "the value OK confirms is shown";

    // The unclosed element makes this text unreadable as XML, so the call raises instead of
    // answering, and the log marks its entry accordingly.
    EXPECT_THAT([&] { dialog->UserDialog("A", "<FDT><unclosed></FDT>"); },
                throwsComError(platform::com::E_INVALIDARG));
    EXPECT_TRUE(frame->log().calls().back().raised);
}

/// OK confirms the value a dialog offers: a frame that answers OK for nobody cancels a dialog
/// that offers none.
TEST_F(FdtFrameTest, OkIsNoAnswerWhereTheDialogOffersNoValue) {
    // The fallback answers whenever the script is empty, and no dialog is scripted in this test,
    // so it decides both dialogs below.
    frame->setDialogFallback({"buttonOk", std::nullopt});
    const auto dialog = as<IDtmDialog>(a);
    std::string noValue = kDialog;
    // 23 is the length of the replaced Value element, and the two must change together. If the
    // searched text were no longer in the dialog, find would give npos and replace would throw
    // std::out_of_range.
    noValue.replace(noValue.find("<fdt:Value number=\"0\"/>"), 23, "<fdt:Value/>");
    EXPECT_THAT(dialog->UserDialog("A", noValue), HasSubstr("resultMessage=\"buttonCancel\""));
    EXPECT_THAT(dialog->UserDialog("A", kDialog), HasSubstr("resultMessage=\"buttonOk\""));
}

// The data type picks the attribute the entered text is written to: string for ascii, number for
// unsigned, time for date and binData for binary. Enumerations are written as EnumeratorEntry
// elements instead. The function under test is free-standing, so these cases go past the script
// and the container.
TEST_F(FdtFrameTest, AnEnteredValueGoesWhereItsDataTypeAsks) {
    const auto variant = [](const std::string& type, const std::string& inside) {
        return "<FDT xmlns:fdt=\"f\"><FDTUserMessage/><fdt:Variant dataType=\"" + type + "\">" +
               inside + "</fdt:Variant></FDT>";
    };
    const struct {
        const char* type;
        // What the Variant holds before the answer. It may be empty, as in the unsigned case,
        // where the reply has to create the Value element itself.
        std::string inside;
        // For a bit enumeration this is a list of indexes parted by commas or blanks: "1, 4 8"
        // gives the entries 1, 4 and 8. An empty text clears all the bits and leaves an empty
        // Variable element.
        std::string entered;
        // A fragment of the reply, not the whole of it. In the last case the entered "2 16" gives
        // two entries: 2 takes the name "two" from the list of entries, while 16 is not in that
        // list and goes without a name.
        std::string expected;
    } cases[] = {
        {"ascii", "<fdt:Value string=\"old\"/>", "PT-202", "<fdt:Value string=\"PT-202\"/>"},
        {"unsigned", "", "7", "<fdt:Value number=\"7\"/>"},
        {"date", "<fdt:Value time=\"2000-01-01\"/>", "2024-02-29",
         "<fdt:Value time=\"2024-02-29\"/>"},
        {"binary", "<fdt:Value/>", "0A0B", "<fdt:Value binData=\"0A0B\"/>"},
        {"enumerator", "<fdt:Variable><fdt:EnumeratorEntry index=\"1\"/></fdt:Variable>", "12",
         "<fdt:Variable><fdt:EnumeratorEntry index=\"12\"/></fdt:Variable>"},
        {"bitEnumerator", "<fdt:Variable><fdt:EnumeratorEntry index=\"1\"/></fdt:Variable>",
         "1, 4 8",
         "<fdt:Variable><fdt:EnumeratorEntry index=\"1\"/><fdt:EnumeratorEntry index=\"4\"/>"
         "<fdt:EnumeratorEntry index=\"8\"/></fdt:Variable>"},
        {"bitEnumerator",
         "<fdt:Variable><fdt:EnumeratorEntry index=\"1\"/><fdt:EnumeratorEntry index=\"2\"/>"
         "</fdt:Variable>",
         "", "<fdt:Variable/>"},
        // The set bits of a bit enumeration where a DTM's document carries them, each with the
        // name its entry has in the list of the type.
        {"bitEnumerator",
         "<fdt:BitEnumeratorVariable><fdt:BitVariable/><fdt:BitEnumeratorEntries>"
         "<fdt:EnumeratorEntry index=\"2\" name=\"two\"/></fdt:BitEnumeratorEntries>"
         "</fdt:BitEnumeratorVariable>",
         "2 16",
         "<fdt:BitVariable><fdt:EnumeratorEntry index=\"2\" name=\"two\"/>"
         "<fdt:EnumeratorEntry index=\"16\"/></fdt:BitVariable>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.entered);
        EXPECT_THAT(frame::userDialogReply(variant(c.type, c.inside), {"buttonOk", c.entered}),
                    HasSubstr(c.expected));
    }
    // A reply without a message element gets one; a value of an unknown type is left out.
    const auto bare = frame::userDialogReply("<FDT/>", {"buttonOk", "1"});
    // The document has no Variant, so the entered 1 has nowhere to go and is dropped, while the
    // button is still recorded.
    EXPECT_THAT(bare, HasSubstr("<FDT><FDTUserMessage resultMessage=\"buttonOk\"/></FDT>"));
    EXPECT_THAT(frame::userDialogReply(variant("struct", "<fdt:Value/>"), {"buttonOk", "1"}),
                HasSubstr("<fdt:Value/>"));
    // Entries dropped for the value never take the button with them.
    EXPECT_THAT(frame::userDialogReply(
                    "<FDT><Variant dataType=\"bitEnumerator\"><Variable><FDTUserMessage/>"
                    "</Variable></Variant></FDT>",
                    {"buttonOk", ""}),
                HasSubstr("<FDTUserMessage resultMessage=\"buttonOk\"/>"));
}

// Each case feeds a text to the reader as if it were typed. A line that is no valid answer is
// reported through the callback and the next line is read, until one is accepted or the reader
// gives up.
TEST(DialogAnswers, OnlyTheDocumentedAnswersAreTakenAndAnythingElseIsAskedAgain) {
    // A message without a Variant asks for no value, so only OK and cancel answer it; an empty
    // line counts as OK.
    const std::string message = "<FDT><FDTUserMessage title=\"Go on?\"/></FDT>";
    const auto asking = [](const std::string& type, const std::string& entries) {
        return "<FDT xmlns:fdt=\"f\"><FDTUserMessage/><fdt:Variant dataType=\"" + type + "\">" +
               entries + "</fdt:Variant></FDT>";
    };
    // The entries are 0 and 3, with a gap between them, so 1 lies within the range and still has
    // to be refused.
    const std::string choice =
        asking("enumerator", "<fdt:EnumeratorVariable><fdt:EnumeratorEntries>"
                             "<fdt:EnumeratorEntry index=\"0\"/><fdt:EnumeratorEntry index=\"3\"/>"
                             "</fdt:EnumeratorEntries></fdt:EnumeratorVariable>");
    const struct {
        const char* name;
        std::string dialog;
        // The input with the NUL is built with an explicit length of 15, because a string made
        // from the bare literal would end at the NUL and lose the ok after it.
        std::string input;
        // No answer at all means that the input ended before one was given, which the caller can
        // tell apart from a typed cancel: that one yields buttonCancel.
        std::optional<frame::DialogAnswer> answer;
        // The refusal texts in the order they are reported. For the number case, abc is not
        // numeric and 1e999 is beyond the range of a double, so 2.5 is the first line taken. For
        // the date case, 1999 is no leap year but 2000 is, being divisible by 400.
        std::vector<std::string> refusals;
    } cases[] = {
        {"Enter", message, "\n", frame::DialogAnswer{"buttonOk", std::nullopt}, {}},
        {"ok in capitals", message, " OK \r\n", frame::DialogAnswer{"buttonOk", std::nullopt}, {}},
        {"cancel", message, "cancel\n", frame::DialogAnswer{"buttonCancel", std::nullopt}, {}},
        {"end of input", message, "", std::nullopt, {}},
        {"no, garbage and a NUL",
         message,
         std::string("no\ngarbage\n\0\nok", 15),
         frame::DialogAnswer{"buttonOk", std::nullopt},
         {"'no' is no answer to this message", "'garbage' is no answer to this message",
          "the answer holds a control character"}},
        {"a line too long",
         message,
         std::string(2000, 'x') + "\ncancel\n",
         frame::DialogAnswer{"buttonCancel", std::nullopt},
         {"the answer is longer than 1024 bytes"}},
        {"a number",
         asking("float", ""),
         "abc\n1e999\n 2.5\n",
         frame::DialogAnswer{"buttonOk", "2.5"},
         {"'abc' is no number", "'1e999' is no number"}},
        {"OK where no value is offered",
         asking("float", ""),
         "\nok\n3\n",
         frame::DialogAnswer{"buttonOk", "3"},
         {"the message offers no value: enter one, or 'cancel'",
          "the message offers no value: enter one, or 'cancel'"}},
        {"OK where a value is offered",
         asking("float", "<fdt:Value number=\"4\"/>"),
         "\n",
         frame::DialogAnswer{"buttonOk", std::nullopt},
         {}},
        {"an entry",
         choice,
         "1\n3\n",
         frame::DialogAnswer{"buttonOk", "3"},
         {"'1' is the index of no entry"}},
        {"a date",
         asking("date", ""),
         "1999-02-29\n2000-02-29\n",
         frame::DialogAnswer{"buttonOk", "2000-02-29"},
         {"'1999-02-29' is no date (yyyy-mm-dd)"}},
        {"the last line without its end",
         message,
         "cancel",
         frame::DialogAnswer{"buttonCancel", std::nullopt},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        std::vector<std::string> refusals;
        const auto answer = frame::readDialogAnswer(
            in, c.dialog, [&](const std::string& problem) { refusals.push_back(problem); });
        // Fatal on purpose: the block below dereferences both optionals and may only run when they
        // agree on holding an answer.
        ASSERT_EQ(answer.has_value(), c.answer.has_value());
        if (answer) {
            EXPECT_EQ(answer->button, c.answer->button);
            EXPECT_EQ(answer->input, c.answer->input);
        }
        // The refusals are compared only for cases that list some; a case with an empty list
        // checks the answer alone.
        if (!c.refusals.empty()) {
            EXPECT_EQ(refusals, c.refusals);
        }
    }
    // Ten refused answers in a row: nobody answers sensibly, the dialog is cancelled.
    std::istringstream refused("n\nn\nn\nn\nn\nn\nn\nn\nn\nn\nn\nok\n");
    // Counts the refusals up to the limit. The ok that follows the refused lines would be a valid
    // answer, so the empty result shows that the reader stopped before reaching it.
    int count = 0;
    EXPECT_FALSE(frame::readDialogAnswer(refused, message, [&](const std::string&) { ++count; }));
    EXPECT_EQ(count, 10);
    // An input without line ends is given up on after a bounded read.
    std::ifstream zeros("/dev/zero", std::ios::binary);
    ASSERT_TRUE(zeros.is_open());
    // The device delivers NUL bytes without end and never a line end, so a reader that waited for
    // a full line would not return. The null callback also shows that refusals may go unreported.
    EXPECT_FALSE(frame::readDialogAnswer(zeros, message, nullptr));
    EXPECT_LE(zeros.tellg(), std::streampos(65 * 1024));
}

TEST_F(FdtFrameTest, AuditTrailTransactionsDoNotNest) {
    const auto audit = as<IDtmAuditTrailEvents>(a);
    EXPECT_TRUE(audit->OnStartTransaction("A"));
    // The refused second start leaves the first transaction open, which is why the end two lines
    // below still succeeds once and only once.
    EXPECT_FALSE(audit->OnStartTransaction("A"));
    audit->OnAuditTrailEvent("A", "<FDT><event/></FDT>");
    EXPECT_TRUE(audit->OnEndTransaction("A"));
    EXPECT_FALSE(audit->OnEndTransaction("A"));
    // Refused calls are logged too, so both members appear twice although only one transaction
    // took place.
    EXPECT_THAT(frame->log().members(),
                ElementsAre("OnStartTransaction", "OnStartTransaction", "OnAuditTrailEvent",
                            "OnEndTransaction", "OnEndTransaction"));
}

TEST_F(FdtFrameTest, BulkDataStaysInsideTheFramesFolderWhateverTheTag) {
    const auto folder = testsupport::makeTempDir("bulk");
    // The setting is read at the time of the call. The same container answers with an empty path
    // here and with real folders once the setting is filled in below.
    EXPECT_EQ(as<IFdtBulkData>(a)->GetInstanceRelatedPath("A"), "") << "no folder, no bulk data";
    frame->settings().bulkDataFolder = folder;
    const auto bulk = as<IFdtBulkData>(a);
    // Tags are free text, so some of these hold separators or parent steps that must not be used
    // as path parts as they stand.
    for (const std::string tag : {"PT-101", "../../etc", "a/b", "..", ""}) {
        SCOPED_TRACE(tag);
        const std::filesystem::path path = bulk->GetInstanceRelatedPath(tag);
        // The tag has to end up as a single folder name. If the slash of a/b were kept, the parent
        // would be instances/a and the comparison would fail.
        EXPECT_EQ(path.parent_path(), folder / "instances");
        // Asking for the path also creates the folder; nothing else in this test does.
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
    EXPECT_EQ(std::filesystem::path(bulk->GetProjectRelatedPath("A")), folder / "project");
}

TEST_F(FdtFrameTest, DocumentsOfTheDtmAreReadAgainstTheFramesSchemas) {
    const std::string status =
        "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMDeviceStatusSchema.xml\" "
        "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmDeviceStatus fdt:statusFlag=\"ok\">"
        "</DtmDeviceStatus></FDT>";
    // Well-formed, and its schema exists, but the element should be called DtmDeviceStatus. Only a
    // check against the schema can find that.
    const std::string misnamed =
        "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMDeviceStatusSchema.xml\" "
        "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DeviceStatus fdt:statusFlag=\"ok\"/></FDT>";
    const std::string unknownSchema = "<FDT xmlns=\"x-schema:NoSuchSchema.xml\"/>";
    // Without a schema folder the frame reads nothing.
    EXPECT_TRUE(frame->checkDocument("GetDeviceStatus", misnamed));

    std::ostringstream shown;
    // From here on documents are really checked; the same misnamed document that passed above
    // without a folder is refused below.
    frame->settings().schemaPath = frame::installedSchemaFolder();
    frame->settings().messages = &shown;
    EXPECT_TRUE(frame->checkDocument("GetDeviceStatus", status));
    EXPECT_TRUE(frame->checkDocument("GetParameters", "<FDT/>")) << "no schema named";
    EXPECT_TRUE(frame->violations().empty());

    EXPECT_FALSE(frame->checkDocument("GetDeviceStatus", misnamed));
    EXPECT_FALSE(frame->checkDocument("Compare", unknownSchema));
    // Documents handed through the container's events are read as well.
    as<IDtmEvents>(a)->OnParameterChanged("A", misnamed);
    // A valid document through an event adds no violation, so the list below holds three entries
    // and not four.
    as<IDtmAuditTrailEvents>(a)->OnAuditTrailEvent("A", status);
    // Entries stand in the order of the refusals. A direct check is labelled with the name it was
    // given, while an event is labelled with its member and the system tag, as in
    // "OnParameterChanged of A".
    EXPECT_THAT(frame->violations(),
                ElementsAre(HasSubstr("GetDeviceStatus: Element 'DeviceStatus' is not allowed"),
                            HasSubstr("Compare: "), HasSubstr("OnParameterChanged of A: ")));
    EXPECT_THAT(shown.str(), HasSubstr("fdtframe: GetDeviceStatus: the document is refused: "
                                       "Element 'DeviceStatus' is not allowed in element 'FDT'"));
    EXPECT_THAT(shown.str(), HasSubstr("NoSuchSchema.xml"));

    // A document is judged each time it comes, also once it was refused or accepted before, and
    // anew against the schemas of another folder.
    EXPECT_FALSE(frame->checkDocument("GetDeviceStatus", misnamed));
    // Three from before plus the repeated one: refusing the same document again adds another
    // entry.
    EXPECT_EQ(frame->violations().size(), 4u);
    EXPECT_TRUE(frame->checkDocument("GetDeviceStatus", status));
    // The new folder holds no schemas, so the document accepted one line earlier is now refused,
    // and the reason names the schema file that could not be used.
    frame->settings().schemaPath = testsupport::makeTempDir("no schemas").string();
    EXPECT_FALSE(frame->checkDocument("GetDeviceStatus", status));
    EXPECT_THAT(frame->violations().back(), HasSubstr("DTMDeviceStatusSchema.xml"));
}

TEST_F(FdtFrameTest, AContainerWhoseFrameHasGoneRaises) {
    // This drops the fixture's reference while the container lives on. The test holds only as long
    // as containers do not keep their frame alive; an owning pointer back to it would let the call
    // below succeed.
    frame.reset();
    EXPECT_THAT([&] { a->LockDataSet("A"); }, throwsComError(platform::com::E_UNEXPECTED));
}

// Registers a class whose factory hands out business object doubles and remembers each one, so
// tests can see which calls the frame made on them. The registration is declared last and so is
// destroyed first, before the vector its factory writes to.
class FrameInstances : public ::testing::Test {
protected:
    static constexpr const char* kDoubleClass = "FrameTest.BusinessObject";
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::vector<std::shared_ptr<testsupport::BusinessObjectDouble>> made;
    testsupport::ScopedClassRegistration registration{
        kDoubleClass, [this] {
            // The extra reference kept here lets a test read the recorded calls even after the
            // frame has let go of the instance.
            made.push_back(std::make_shared<testsupport::BusinessObjectDouble>());
            return platform::com::ObjectPtr(made.back());
        }};
};

TEST_F(FrameInstances, ANewInstanceIsStartedAndFoundByTheOthersThroughTheTopology) {
    // Has to be set before the instance is created, because the user information is handed over
    // during the start.
    frame->settings().user.level = "operator";
    const auto first = frame->createInstance("PT-101", kDoubleClass);
    const auto second = frame->createInstance("PT-102", kDoubleClass);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(first, made[0]);
    // The start has a fixed order: the environment with the system tag first, then InitNew, then
    // Config.
    EXPECT_THAT(made[0]->dtmCalls, ElementsAre("Environment PT-101", "InitNew", "Config"));
    EXPECT_THAT(made[0]->deviceType, HasSubstr("subDeviceType=\"SamplePT7.DDDataModel\""));
    EXPECT_THAT(made[0]->userInformation, HasSubstr("userLevel=\"operator\""));
    EXPECT_THAT(frame->systemTags(), ElementsAre("PT-101", "PT-102"));

    // The second instance's own container is used to find the first one, the way one DTM would
    // look for another. An unknown tag gives null from the lookup and false from the release, not
    // an error.
    const auto topology = std::dynamic_pointer_cast<IFdtTopology>(made[1]->container);
    ASSERT_TRUE(topology);
    EXPECT_EQ(topology->GetDtmForSystemTag("PT-101"), first);
    EXPECT_EQ(topology->GetDtmForSystemTag("PT-999"), nullptr);
    EXPECT_TRUE(topology->ReleaseDtmForSystemTag("PT-101"));
    EXPECT_FALSE(topology->ReleaseDtmForSystemTag("PT-999"));
    EXPECT_EQ(second, frame->dtm("PT-102"));
}

TEST_F(FrameInstances, ReleaseAsksTheDTMAndDropsTheInstance) {
    frame->createInstance("PT-101", kDoubleClass);
    EXPECT_TRUE(frame->releaseInstance("PT-101"));
    EXPECT_THAT(made[0]->dtmCalls,
                ElementsAre("Environment PT-101", "InitNew", "Config", "PrepareToRelease"));
    EXPECT_EQ(frame->dtm("PT-101"), nullptr);
    EXPECT_EQ(frame->log().count("OnPreparedToRelease"), 1u);
    // The first release removed the tag, so releasing it again finds nothing and answers false.
    EXPECT_FALSE(frame->releaseInstance("PT-101"));
}

TEST_F(FrameInstances, AStartTheDTMRefusesOrATagInUseIsAnError) {
    ASSERT_TRUE(frame->createInstance("PT-101", kDoubleClass));
    EXPECT_THAT([&] { frame->createInstance("PT-101", kDoubleClass); },
                throwsComError(platform::com::E_INVALIDARG));

    // Registered under the fixture's class name, this factory takes over until the end of the
    // test. The first instance had to be created before it, as every later one refuses InitNew.
    testsupport::ScopedClassRegistration refusing(kDoubleClass, [] {
        auto business = std::make_shared<testsupport::BusinessObjectDouble>();
        business->refuses["InitNew"] = true;
        return platform::com::ObjectPtr(business);
    });
    EXPECT_THAT([&] { frame->createInstance("PT-102", kDoubleClass); },
                throwsComError(platform::com::E_FAIL));
    // A failed start leaves nothing behind: the tag must not lead to a half-started instance.
    EXPECT_EQ(frame->dtm("PT-102"), nullptr);
    EXPECT_THAT([&] { frame->createInstance("PT-103", "No.SuchClass"); },
                throwsComError(platform::com::kCannotCreateObject));
}

/// Takes the channel's answers and keeps the last connect's reference.
class ChannelAnswers : public platform::fdt::IFdtCommunicationEvents {
public:
    void OnAbort(const std::string& reference) override { aborted.push_back(reference); }
    // The old reference is cleared first, so a failed connect leaves it empty and cannot pass off
    // an earlier connection as its own. 24 is the length of the searched text including its
    // opening quote: for a reference r7, the closing quote lies at + 26, and the length taken is
    // 26 - 24 = 2.
    void OnConnectResponse(const std::string&, const std::string& response) override {
        connectAnswer = response;
        reference.clear();
        const auto at = response.find("communicationReference=\"");
        if (at != std::string::npos)
            reference = response.substr(at + 24, response.find('"', at + 24) - at - 24);
    }
    void OnDisconnectResponse(const std::string&, const std::string&) override {}
    void OnTransactionResponse(const std::string&, const std::string& response) override {
        transactionAnswers.push_back(response);
    }

    std::string reference;
    std::string connectAnswer;
    std::vector<std::string> transactionAnswers;
    std::vector<std::string> aborted;
};

// A frame with the installed schemas and one instance whose communication runs over a simulated
// channel. The channel works on the fixture's virtual clock, so answers are looked at only after
// runFor.
class FrameChannel : public testsupport::VirtualTimeTest {
protected:
    // The schema folder must be set for anything to be refused, and the instance must exist before
    // communication is attached to its tag. The check is EXPECT because a fatal assertion cannot
    // be used in a constructor.
    FrameChannel() {
        frame->settings().schemaPath = frame::installedSchemaFolder();
        frame->settings().messages = &shown;
        frame->createInstance("PT-101", kDoubleClass);
        EXPECT_TRUE(frame->setCommunication("PT-101", link.communication()));
    }

    /// Connects without a tag; the reference of the connection, empty when none was made.
    std::string connect() {
        // True only says that the request was taken. Whether a connection was made shows in the
        // response, which arrives during runFor.
        EXPECT_TRUE(link.channel().ConnectRequest(
            answers, "c", hart,
            head + "<ConnectRequest><ShortAddress shortAddress=\"0\"/></ConnectRequest></FDT>"));
        runFor(0ms);
        return answers->reference;
    }
    // The command number is passed as text so that a test can send one that is malformed, such as
    // a 0 with a blank before it.
    std::string exchange(const std::string& number, const std::string& reference) const {
        return head + "<DataExchangeRequest commandNumber=\"" + number +
               "\" communicationReference=\"" + reference + "\"/></FDT>";
    }

    static constexpr const char* kDoubleClass = "FrameTest.ChannelUser";
    // Leaves the FDT element open; each request adds its own element and the closing tag.
    const std::string head = "<?xml version=\"1.0\"?><FDT "
                             "xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                             "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";
    const std::string hart = std::string(platform::fdt::kProtocolIdHart);
    // Declared before the frame, which is given a pointer to it, so the stream is destroyed after
    // the frame.
    std::ostringstream shown;
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    testsupport::ScopedClassRegistration registration{
        kDoubleClass, [] {
            return platform::com::ObjectPtr(std::make_shared<testsupport::BusinessObjectDouble>());
        }};
    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<ChannelAnswers> answers = std::make_shared<ChannelAnswers>();
};

TEST_F(FrameChannel, ARequestTheSchemasRefuseNeverReachesTheDeviceAndEndsItsConnection) {
    auto& channel = link.channel();
    // A connect the schemas refuse is answered with the reason; the device is not asked.
    EXPECT_TRUE(channel.ConnectRequest(
        answers, "c0", hart,
        head + "<ConnectRequest bogus=\"1\"><ShortAddress shortAddress=\"0\"/></ConnectRequest>"
               "</FDT>"));
    runFor(0ms);
    EXPECT_THAT(answers->connectAnswer, HasSubstr("communicationError=\"documentRefused\""));
    EXPECT_THAT(answers->connectAnswer, HasSubstr("The frame refuses the ConnectRequest: "));
    EXPECT_EQ(link.device().requestCount(0), 0);
    EXPECT_TRUE(channel.connections().empty());

    const auto reference = connect();
    ASSERT_FALSE(reference.empty());
    // Whatever the connect itself sent to the device is counted here, so the later comparison
    // covers the transaction alone.
    const auto asked = link.device().requestLog().size();
    // A padded command number is no number of one byte: the request ends its connection.
    EXPECT_TRUE(channel.TransactionRequest("t1", exchange(" 0", reference)));
    runFor(0ms);
    EXPECT_EQ(link.device().requestLog().size(), asked) << "nothing reached the device";
    EXPECT_TRUE(answers->transactionAnswers.empty());
    EXPECT_THAT(answers->aborted, ElementsAre(reference));
    EXPECT_TRUE(channel.connections().empty());
    // With the connection gone, this request is turned down at once through the return value,
    // whereas the one that broke the connection was still taken and ended in an abort.
    EXPECT_FALSE(channel.TransactionRequest("t2", exchange("0", reference)))
        << "the connection is gone";
    // One for the connect and one for t1. The request t2 adds none, because it failed for want of
    // a connection and not for its document.
    ASSERT_EQ(channel.refusals().size(), 2u);
    EXPECT_EQ(channel.refusals()[0].documentName(), "ConnectRequest");
    EXPECT_EQ(channel.refusals()[1].documentName(), "DataExchangeRequest");
    // The channel's refusals carry the element's name, DataExchangeRequest, while the frame's
    // violations carry the member that brought it, TransactionRequest. "of" marks a document from
    // the DTM; one sent to it is marked "to".
    EXPECT_THAT(frame->violations(), ElementsAre(HasSubstr("ConnectRequest of PT-101: "),
                                                 HasSubstr("TransactionRequest of PT-101: ")));
    EXPECT_THAT(shown.str(), HasSubstr("fdtframe: TransactionRequest of PT-101: the document is "
                                       "refused: "));
}

TEST_F(FrameChannel, AnAnswerTheSchemasRefuseNeverReachesTheRequester) {
    // The device's tag holds a character no XML document carries: the frame's ConnectResponse
    // with it would be unreadable, so the connect fails with the reason instead.
    link.device().setTag("PT\x01");
    EXPECT_EQ(connect(), "");
    EXPECT_THAT(answers->connectAnswer, HasSubstr("The frame refuses its ConnectResponse: "));
    EXPECT_TRUE(link.channel().connections().empty());
    ASSERT_EQ(link.channel().refusals().size(), 1u);
    EXPECT_EQ(link.channel().refusals()[0].documentName(), "ConnectResponse");
    EXPECT_THAT(frame->violations(), ElementsAre(HasSubstr("OnConnectResponse to PT-101: ")));

    // An answer a test scripts stands for a frame that sends it anyway: it is noted, and sent.
    link.device().setTag("PT-101");
    // The same channel connects once the tag is readable, so the earlier failure left nothing that
    // blocks it.
    const auto reference = connect();
    ASSERT_FALSE(reference.empty());
    // Replaces the answer to the next transaction with a document of another kind, which the
    // schemas refuse.
    link.channel().answerNextWith(frame::HartChannel::Kind::Transaction,
                                  head + "<DisconnectResponse communicationReference=\"{" +
                                      reference + "}\"/></FDT>");
    EXPECT_TRUE(link.channel().TransactionRequest("t", exchange("0", reference)));
    runFor(0ms);
    // Unlike the ConnectResponse above, which was held back, the scripted answer arrives; the
    // violation is recorded all the same.
    EXPECT_EQ(answers->transactionAnswers.size(), 1u);
    EXPECT_THAT(frame->violations().back(), HasSubstr("OnTransactionResponse to PT-101: "));
}

} // namespace
