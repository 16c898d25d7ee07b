// The functions of the business object: the function list by connection and role, the controls
// that show functions, the user interfaces the controls announce, and how functions start.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/dtm/FunctionSources.h"
#include "platform/fdt/IDtmActiveXInformation.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// Each entry of a function list as "ID:EP" (enabled, printable), "sep" for the separator and
/// "group" for the group of the online functions.
std::vector<std::string> entries(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return {"unreadable"};
    std::vector<std::string> found;
    // Only direct children are read, so the online group and the function listed after it are
    // siblings in this list.
    for (const auto& entry : doc.child("FDT").child("DtmFunctions").children()) {
        const std::string id = entry.attribute("functionId").value();
        // Separator and group both have function id 0 and differ in the name: it is empty for the
        // separator.
        if (id == "0") {
            found.push_back(std::string(entry.attribute("name").value()).empty() ? "sep" : "group");
            continue;
        }
        // The two flags are appended as they stand in the document: id 16, enabled "1" and
        // printable "0" give "16:10".
        found.push_back(id + ":" + entry.attribute("enabled").value() +
                        entry.attribute("printable").value());
    }
    return found;
}

// Returns the attribute of the first entry with this id. "(none)" means that there is no such
// entry, while an entry without the attribute gives an empty string.
std::string attributeOf(const std::string& document, const std::string& id, const char* name) {
    pugi::xml_document doc;
    doc.load_string(document.c_str());
    for (const auto& entry : doc.child("FDT").child("DtmFunctions").children())
        if (id == entry.attribute("functionId").value())
            return entry.attribute(name).value();
    return "(none)";
}

/// Points the sample DD's information object at another DD folder while it lives.
class ScopedDDFolder {
public:
    // The variable belongs to the whole process, and the third argument lets it replace an
    // existing value. The object has to exist before the instance that is to use the folder.
    explicit ScopedDDFolder(const std::filesystem::path& folder) {
        ::setenv(kVariable, folder.c_str(), 1);
    }
    ~ScopedDDFolder() { ::unsetenv(kVariable); }
    // Copying is ruled out, because the destructor of a copy would remove the variable while the
    // original still needs it.
    ScopedDDFolder(const ScopedDDFolder&) = delete;
    ScopedDDFolder& operator=(const ScopedDDFolder&) = delete;

private:
    static constexpr const char* kVariable = "SAMPLEPT7_DD_FOLDER";
};

// Tests start an instance in a given role and connection state through startAs() and then read the
// function list or the controls. Registry and folder changes have to be made before startAs().
class FunctionsTest : public BusinessObjectTest {
protected:
    // Offline sets no communication, NotConnected sets it but nobody answers, and Connected waits
    // for the device.
    enum class Connection { Offline, NotConnected, Connected };

    std::shared_ptr<platform::fdt::IDtm> startAs(const std::string& level, Connection connection) {
        // The role is put into the frame's settings before the instance is created, so that the
        // instance starts with it.
        frame->settings().user.level = level;
        auto dtm = frame->createInstance(kTag);
        if (connection == Connection::Offline)
            return dtm;
        if (connection == Connection::NotConnected)
            link.device().setPollingAddress(5); // nobody answers where the DTM asks
        EXPECT_TRUE(frame->setCommunication(kTag, link.communication()));
        // Connecting has settled when the awaited outcome is reached. For NotConnected two things
        // must hold together: an online state from 1 to 3 and a DTM state of 10, as one alone
        // could be seen on the way.
        const auto settled = [&] {
            const auto state = onlineState(dtm);
            return connection == Connection::Connected
                       ? state == lib::DTMOnlineStateConnected
                       : state >= 1 && state <= 3 && business(dtm)->DtmState() == 10;
        };
        EXPECT_TRUE(dispatcher.runUntil(settled, 120s)) << "online state " << onlineState(dtm);
        return dtm;
    }
    static std::int32_t onlineState(const std::shared_ptr<platform::fdt::IDtm>& dtm) {
        const auto variable = business(dtm)->OnlineComponentsObject()->DDKernel()->GetVariable(
            DDObjectRef("__TSY__DTMOnlineState", DDObjectKind::Variable));
        // -1 stands for a missing variable and lies outside the range 1 to 3 awaited for
        // NotConnected.
        return variable ? variable->Value().toInt32() : -1;
    }
    /// The current registry with `keys` (.reg text without its header line) laid over it.
    static auto withKeys(const std::string& keys) {
        // The header line is added here, so callers write only keys and values. The result takes
        // effect once it is put into a ScopedRegistry, which callers keep alive for the whole
        // test.
        return platform::registry::Registry::current()->overlaid(
            "Windows Registry Editor Version 5.00\r\n\r\n" + keys, "test.reg");
    }
    static std::string functions(platform::fdt::IDtm& dtm) {
        // The phase is fixed to engineering; the test for a missing phase builds its own document.
        return dtm.GetFunctions(frame::operationStateDocument("engineering"));
    }
    static std::string progId(platform::fdt::IDtm& dtm, std::int32_t id) {
        return dynamic_cast<platform::fdt::IDtmActiveXInformation&>(dtm).GetActiveXProgId(
            frame::functionCallDocument(id));
    }

    testsupport::SimulatedFrameChannel link{clock};
};

TEST_F(FunctionsTest, ListFollowsConnectionAndRole) {
    using C = Connection;
    // The sample DD has every standard menu; it registers, in the order of their keys' names, 2304
    // (online use, printable), 2305 (online use) and 4 (offline use, printable); 1024 is never
    // printable in the list.
    const std::vector<std::string> offline = {"1:11",    "2049:11", "2:00",   "16:00",   "64:00",
                                              "32:00",   "128:00",  "512:00", "1024:00", "2304:00",
                                              "2305:00", "4:11",    "sep",    "256:00",  "4096:10"};
    // Compared with the operator, an observer loses the enabled flag of 1 and 2049 but can still
    // print them. The registered function 4 loses both flags, and 4096 stays open to everyone.
    const std::vector<std::string> observerOffline = {
        "1:01",    "2049:01", "2:00",    "16:00", "64:00", "32:00",  "128:00", "512:00",
        "1024:00", "2304:00", "2305:00", "4:00",  "sep",   "256:00", "4096:10"};
    const std::vector<std::string> online = {"1:11",    "2049:11", "2:11",   "16:11",   "64:11",
                                             "32:11",   "128:11",  "512:11", "1024:10", "2304:11",
                                             "2305:10", "4:11",    "sep",    "256:10",  "4096:10"};
    // Online, an observer can open 16, 64, 256 and 4096. 2, 32, 128 and 512 can only be printed,
    // and 1024 and the registered functions 2304, 2305 and 4 are blocked altogether.
    const std::vector<std::string> observerOnline = {
        "1:01",    "2049:01", "2:01",    "16:11", "64:11", "32:01",  "128:01", "512:01",
        "1024:00", "2304:00", "2305:00", "4:00",  "sep",   "256:10", "4096:10"};
    // The list is taken by value, so the base lists stay unchanged for the other rows.
    const auto with = [](std::vector<std::string> list, std::vector<std::string> group) {
        list.insert(list.end(), group.begin(), group.end());
        return list;
    };
    // With communication set, the online functions are enabled even when the device does not
    // answer. The two cases differ only in the entry after the group: -1 without a connection, -2
    // with one.
    const struct {
        const char* level;
        Connection connection;
        std::vector<std::string> expected;
    } rows[] = {
        {"operator", C::Offline, offline},
        {"observer", C::Offline, observerOffline},
        {"operator", C::NotConnected, with(online, {"group", "-1:10"})},
        {"observer", C::NotConnected, with(observerOnline, {"group", "-1:10"})},
        {"operator", C::Connected, with(online, {"group", "-2:10"})},
        {"observer", C::Connected, with(observerOnline, {"group", "-2:10"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " " +
                     std::to_string(static_cast<int>(row.connection)));
        const auto dtm = startAs(row.level, row.connection);
        const auto document = functions(*dtm);
        EXPECT_EQ(entries(document), row.expected);
        if (row.connection == C::Connected) {
            EXPECT_EQ(attributeOf(document, "-2", "help"),
                      "Rejects the online data set, so that all data is read again from the "
                      "device.");
        }
        // The instance is released so that the next row can create one under the same tag.
        EXPECT_TRUE(frame->releaseInstance(kTag));
        // NotConnected moved the device to address 5. Without going back to 0, the connected rows
        // that follow would find no device.
        link.device().setPollingAddress(0);
    }
}

TEST_F(FunctionsTest, TextsFollowTheLanguageAndAreEscaped) {
    // One label holds its texts by language: the default first, then "de" and the German text. The
    // backslashes belong to the .reg syntax, so the stored label contains plain quotes, an
    // ampersand and angle brackets.
    const platform::registry::ScopedRegistry quoting(withKeys(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\SamplePT7.DDDataModel\\"
        "Functions\\Quoting]\r\n\"FUNCTIONID\"=dword:00000008\r\n"
        "\"LABEL\"=\"Zero & span <\\\"x\\\">|de|Null & Spanne\"\r\n\"NAME\"=\"Quoting\"\r\n"));
    const auto dtm = startAs("operator", Connection::Offline);
    // Parsing undoes the escaping. Getting the label back unchanged shows that the list escaped
    // its special characters; otherwise the document would not parse.
    EXPECT_EQ(attributeOf(functions(*dtm), "8", "label"), "Zero & span <\"x\">");
    // 1031 is the Windows language id of German. The list is fetched again from the same instance,
    // so the texts must follow the change without a restart.
    ASSERT_TRUE(dtm->SetLanguage(1031));
    const auto document = functions(*dtm);
    EXPECT_EQ(attributeOf(document, "1", "name"), "Offline Parameter");
    EXPECT_EQ(attributeOf(document, "4", "label"), "Einheiten");
    EXPECT_EQ(attributeOf(document, "4096", "resizable"), "0");
}

TEST_F(FunctionsTest, AnOperationStateWithoutPhaseGetsNoList) {
    const auto dtm = startAs("operator", Connection::Offline);
    // Both forms are covered, an empty phase and a document with no phase at all. The last line
    // shows that the same instance does answer a proper request.
    EXPECT_EQ(dtm->GetFunctions(frame::operationStateDocument("")), "");
    EXPECT_EQ(dtm->GetFunctions("<FDT/>"), "");
    EXPECT_NE(functions(*dtm), "");
}

TEST_F(FunctionsTest, ControlsAnswerByFunctionId) {
    // Only the container control gets a class id here. The about control has none, which the check
    // for 4096 below relies on.
    const platform::registry::ScopedRegistry withControl(
        withKeys("[HKEY_CLASSES_ROOT\\TSYHKV_H__301Ctrl.ctrlGUIContainer\\CLSID]\r\n"
                 "@=\"{7F0C5D21-3B8E-4C6A-9E12-5A4B3C2D1E0F}\"\r\n"));
    const auto dtm = startAs("operator", Connection::Offline);
    const struct {
        std::int32_t id;
        const char* progId;
    } rows[] = {
        {64, "TSYHKV_H__301Ctrl.ctrlGUIContainer"},
        {2304, "TSYHKV_H__301Ctrl.ctrlGUIContainer"}, // registered and among the known ids
        {4096, "TSYHKV_H__301Ctrl.ctrlAbout"},
        {-1, ""},
        {-2, ""},
        {2048, ""},  // known, but no control shows it
        {300, ""},   // unknown
        {20001, ""}, // no SDK function of that id
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(progId(*dtm, row.id), row.progId);
    }
    auto& information = dynamic_cast<platform::fdt::IDtmActiveXInformation&>(*dtm);
    // The registry holds the class id in braces and the answer comes without them.
    EXPECT_EQ(information.GetActiveXGuid(frame::functionCallDocument(16)),
              "7F0C5D21-3B8E-4C6A-9E12-5A4B3C2D1E0F");
    EXPECT_EQ(information.GetActiveXGuid(frame::functionCallDocument(4096)), "")
        << "a control without registry entries has no class id";
    EXPECT_EQ(information.GetActiveXGuid("not a document"), "");

    // 64 was answered with a name above, so the empty answer now comes from the state alone. This
    // step is last because it takes the instance out of its working state.
    business(dtm)->SetDtmState(1);
    EXPECT_EQ(progId(*dtm, 64), "") << "refused before the instance is initialised";
}

TEST_F(FunctionsTest, ModalSdkFunctionHoldsTheInstanceUntilItCloses) {
    const auto folder = testsupport::makeTempDir("FunctionsTest");
    // The sample's DD folder is copied first, so that writing the configuration leaves the
    // original as it is for other tests.
    std::filesystem::copy(testsupport::createSampleKernelInformation("SamplePT7")->DDFolder(),
                          folder, std::filesystem::copy_options::recursive);
    // The elements probe the limits. 19999 gets no control, and 20001 appears twice. "true" is not
    // a number and so does not make 20001 printable, while Modal -1 counts as set. 23000 needs a
    // connection but is printable, so offline it is listed as "23000:01".
    testsupport::writeFile(
        folder / "SamplePT7" / "SDKConf.xml",
        "<SDKConfiguration>"
        "<GUI functionID=\"19999\" id=\"Low\"><Label value=\"Low\"/></GUI>"
        "<GUI functionID=\"20001\" id=\"Wizard\"><Label value=\"Setup wizard|de|Assistent\"/>"
        "<Modal value=\"-1\"/><IsPrintable value=\"true\"/></GUI>"
        "<GUI functionID=\"20001\" id=\"Twice\"><Label value=\"Twice\"/></GUI>"
        "<GUI functionID=\"23000\" id=\"Edge\"><Label value=\"Edge\"/>"
        "<RequiresOnline value=\"1\"/><IsPrintable value=\"1\"/></GUI>"
        "</SDKConfiguration>");
    // The redirection must be in place before the instance starts and must last as long as the
    // instance is used.
    const ScopedDDFolder redirected(folder);
    const auto dtm = startAs("operator", Connection::Offline);
    const auto object = business(dtm);
    const auto list = entries(functions(*dtm));
    EXPECT_THAT(list, testing::Contains("23000:01")) << "printable, but needs the device";
    EXPECT_EQ(std::count(list.begin(), list.end(), "20001:10"), 2) << "two elements, two entries";
    EXPECT_EQ(progId(*dtm, 20001), "TSYHKV_H__301Ctrl.ctrlGUIContainer");
    EXPECT_EQ(progId(*dtm, 19999), "");

    // Each call reads the variable anew from the offline data, so later checks see what opening
    // and closing a function has written.
    const auto variable = [&](const char* name) {
        return object->OfflineComponentsObject()
            ->DDWorkerDB()
            ->ReadObject(DDObjectRef(name, DDObjectKind::Variable))
            ->MakeVariable()
            .Value();
    };
    // The log is emptied so that the count at the end covers only the opening and closing below.
    frame->log().clear();
    ASSERT_TRUE(object->AXInitialize(20001, "UI-1"));
    // The first open user interface makes the instance take the frame's lock under its own tag.
    EXPECT_EQ(frame->lockHolder(kTag), kTag);
    EXPECT_EQ(variable("__TSY__DATASETLOCKSTATE").toInt32(), 2);
    EXPECT_EQ(variable("__TSY__ACTIVEMODALFUNCTIONID").toInt32(), 20001);
    // The message names the function by the default text of its label, "Setup wizard", and not by
    // its id.
    EXPECT_EQ(variable("__TSY__ProgressTitle").toString(),
              "WARNING: Parameterization is not possible because \"Setup wizard\" is opened.");
    EXPECT_EQ(object->ActiveModalFunctionId(), 20001);
    // The same entries read "20001:10" before the function was opened.
    EXPECT_THAT(entries(functions(*dtm)), testing::Contains("20001:00"))
        << "a modal function blocks the SDK functions";

    // A standard function can still be opened beside the modal one, but closing it is refused
    // until the modal one has closed. A refused release leaves it open, so the same call succeeds
    // further down.
    ASSERT_TRUE(object->AXInitialize(64, "UI-2"));
    EXPECT_FALSE(object->AXRelease(64, "UI-2")) << "the modal function is still open";
    EXPECT_TRUE(object->AXRelease(20001, "UI-1"));
    // Closing the modal function resets the three variables at once. The frame's lock is separate
    // and is kept until the last user interface has closed.
    EXPECT_EQ(variable("__TSY__DATASETLOCKSTATE").toInt32(), 0);
    EXPECT_EQ(variable("__TSY__ACTIVEMODALFUNCTIONID").toInt32(), 0);
    EXPECT_EQ(variable("__TSY__ProgressTitle").toString(), "");
    EXPECT_EQ(frame->lockHolder(kTag), kTag) << "function 64 is still open";
    EXPECT_TRUE(object->AXRelease(64, "UI-2"));
    EXPECT_FALSE(frame->lockHolder(kTag));
    // Two successful openings and two successful releases make four notifications; the refused
    // release adds none.
    EXPECT_EQ(frame->log().count("OnFunctionChanged"), 4u);
}

TEST_F(FunctionsTest, SingleInstancesRefuseASecondUserInterface) {
    // The setting is laid over the registry before the instance starts.
    const platform::registry::ScopedRegistry single(
        withKeys("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n"
                 "\"EnableMultipleInstances\"=dword:00000000\r\n"));
    const auto dtm = startAs("operator", Connection::Offline);
    const auto object = business(dtm);
    ASSERT_TRUE(object->AXInitialize(1, "UI-1"));
    // The limit applies to each function: a second interface for function 1 is refused, while 2049
    // still opens.
    EXPECT_FALSE(object->AXInitialize(1, "UI-2"));
    // An open function is shown as disabled but stays printable.
    EXPECT_THAT(entries(functions(*dtm)), testing::Contains("1:01"));
    EXPECT_TRUE(object->AXInitialize(2049, "UI-3")) << "another function opens";
    EXPECT_TRUE(object->AXRelease(1, "UI-1"));
    // Releasing UI-1 frees the function, so the very interface refused above can now open it.
    EXPECT_TRUE(object->AXInitialize(1, "UI-2"));
}

TEST_F(FunctionsTest, DdMethodOpensTheTrendThroughTheFrame) {
    const auto dtm = startAs("operator", Connection::Offline);
    const auto online = business(dtm)->OnlineComponentsObject();
    frame->log().clear();
    platform::hart::WorkerDBEntry context;
    bool inAbort = false;
    // The method runs through the kernel of the online components although no communication was
    // set, so opening the trend needs no device.
    online->DDKernel()->ExecuteMethod(DDObjectRef("open_process_trend", DDObjectKind::Method),
                                      context, inAbort);
    const auto opened = frame->log().callsOf("OpenActiveXControlRequest");
    ASSERT_EQ(opened.size(), 1u);
    // The document is compared as plain text, so the order of the namespaces and the blank before
    // the closing bracket count as well. It asks for function 256, the trend.
    EXPECT_EQ(opened[0].arguments,
              (std::vector<std::string>{
                  kTag, "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\" "
                        "xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" "
                        "xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\" "
                        "xmlns:ops=\"x-schema:FDTOperationPhaseSchema.xml\" >"
                        "<FDTFunctionCall func:functionId=\"256\"/></FDT>"}));
}

TEST_F(FunctionsTest, RefreshAndReconnectAreJobsOfTheConnectedInstance) {
    const auto dtm = startAs("operator", Connection::Connected);
    // 64 is shown by a control and cannot be run as a job, so the request is refused even with a
    // connection.
    EXPECT_FALSE(dtm->InvokeFunctionRequest("I-64", frame::functionCallDocument(64)));
    // True only means that the request was accepted. The outcome arrives later under the same
    // invoke id, so the dispatcher has to run before it is read.
    ASSERT_TRUE(dtm->InvokeFunctionRequest("I-REFRESH", frame::functionCallDocument(-2)));
    ASSERT_TRUE(dispatcher.runUntil([&] { return frame->finished("I-REFRESH").has_value(); }, 60s));
    EXPECT_TRUE(*frame->finished("I-REFRESH"));

    auto& sdk = dynamic_cast<lib::IDtmSDK&>(*dtm);
    EXPECT_TRUE(sdk.StartFunction(-1));
    EXPECT_TRUE(sdk.StartFunction(-1)) << "the queued job is kept";
    business(dtm)->SetDtmState(4);
    // The same function id was accepted above; in DTM state 4 it is refused.
    EXPECT_FALSE(dtm->InvokeFunctionRequest("I-4", frame::functionCallDocument(-2)));
}

TEST_F(FunctionsTest, SdkManagerReachesTheFrameThroughTheInstance) {
    const auto dtm = startAs("operator", Connection::Offline);
    auto& sdk = dynamic_cast<lib::IDtmSDK&>(*dtm);
    auto& sdk2 = dynamic_cast<lib::IDtmSDK2&>(*dtm);
    frame->log().clear();
    EXPECT_TRUE(sdk.StartFunction(16));
    EXPECT_TRUE(sdk2.StopFunction(0, "UI-9"));
    sdk.OnProgress("Wizard", 50, true);
    // The list of calls is compared whole: each of the three SDK calls reaches the frame once, in
    // order, with nothing in between.
    EXPECT_EQ(frame->log().members(),
              (std::vector<std::string>{"OpenActiveXControlRequest", "CloseActiveXControlRequest",
                                        "OnProgress"}));

    // The modal function is only marked as active, without opening anything. That is enough to
    // refuse function 16, which was started above.
    business(dtm)->SetActiveModalFunctionId(20001);
    ASSERT_TRUE(dtm->SetLanguage(1031));
    frame->log().clear();
    EXPECT_FALSE(sdk.StartFunction(16));
    const auto messages = frame->log().callsOf("OnErrorMessage");
    ASSERT_EQ(messages.size(), 1u);
    // The refusal is reported to the user in the language set just before.
    EXPECT_EQ(messages[0].arguments.back(), "Die Funktion ist nicht verfügbar.");
    // The mark is taken back, so that the instance does not end the test with a modal function
    // that was never opened.
    business(dtm)->SetActiveModalFunctionId(0);

    // The interface is withdrawn before the second instance is created, so that one starts with a
    // frame that cannot open controls.
    frame->offer(frame::FrameInterface::FdtActiveX, false);
    const auto bare = createDtm();
    ASSERT_TRUE(start(*bare, "SamplePT7.DDDataModel", "PT-102"));
    // Without that interface, starting a function throws a COM type mismatch error instead of
    // returning false as the refusal above does.
    EXPECT_THAT([&] { dynamic_cast<lib::IDtmSDK&>(*bare).StartFunction(16); },
                testsupport::throwsComError(platform::com::kTypeMismatch));
}

TEST(NonPrintableList, KeepsWholeNonZeroIds) {
    // The text is split at semicolons and blanks around a number are ignored. The empty part,
    // "abc" and 0 are dropped, which leaves 16 and 64.
    EXPECT_EQ(lib::FunctionSources::BuildNonPrintableList(" 16 ;;abc;0;64"),
              (std::set<std::int16_t>{16, 64}));
    EXPECT_TRUE(lib::FunctionSources::BuildNonPrintableList("  ").empty());
    // 40000 does not fit the 16-bit ids, whose largest value is 32767. It is dropped and not
    // wrapped to a negative id.
    EXPECT_TRUE(lib::FunctionSources::BuildNonPrintableList("40000;x").empty());
}

TEST(SdkFlag, IsANumberOtherThanZero) {
    // A leading number decides, whatever its sign: blanks before it and text after it are ignored,
    // so "1abc" counts as 1.
    for (const auto* yes : {"1", "-1", " 2", "1abc"})
        EXPECT_TRUE(lib::FunctionSources::sdkFlag(yes)) << yes;
    // Text that does not begin with a number counts as zero, and so does "true". That is why
    // IsPrintable "true" left function 20001 unprintable in the modal test.
    for (const auto* no : {"0", "", "true", "-0", "x1"})
        EXPECT_FALSE(lib::FunctionSources::sdkFlag(no)) << no;
}

} // namespace
} // namespace dtmtest
