// The documentation of the business object's functions: which menus document each function, the
// picture of the trend, and the print requests of the instance's own user interfaces.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrendPrintView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// The title of a documentation document and the labels of what it documents at its top level,
/// in order, menus in brackets; {"unreadable"} when it is no document.
std::vector<std::string> documented(const std::string& document) {
    pugi::xml_document doc;
    // Text that pugixml cannot parse, the empty string included, becomes a one-element marker, so
    // a comparison fails with a readable value and at(0) on the result cannot throw.
    if (!doc.load_string(document.c_str()))
        return {"unreadable"};
    // A missing element gives a null node in pugixml, and its attributes read as empty. "<FDT/>"
    // therefore yields a single empty title, not a crash.
    const auto group = doc.child("FDT").child("DtmDocumentation").child("DocumentVariables");
    std::vector<std::string> found = {group.attribute("fdt:name").value()};
    for (const auto& node : group.children()) {
        const std::string label = node.attribute("fdt:name").value();
        // A nested DocumentVariables is a menu and is not descended into, so only its label in
        // brackets is compared. The string_view makes this a comparison of text; two char pointers
        // would compare addresses.
        found.push_back(std::string_view(node.name()) == "DocumentVariables" ? "[" + label + "]"
                                                                             : label);
    }
    return found;
}

// Tests ask for documents through document(), which looks the instance up by kTag, so
// startInstance() has to run first. The link hands out the communication to the simulated device,
// and messages is the stream given to the trend views.
class DocumentationTest : public BusinessObjectTest {
protected:
    /// The instance kTag, connected to the simulated device when `connected`.
    std::shared_ptr<platform::fdt::IDtm> startInstance(bool connected) {
        // Without a connection the instance is returned as created, and no communication is set at
        // all.
        auto dtm = frame->createInstance(kTag);
        if (!connected)
            return dtm;
        // These checks are EXPECT, since the fatal ASSERT macros of GoogleTest need a function
        // returning void. After a failure the test goes on with an unconnected instance.
        EXPECT_TRUE(frame->setCommunication(kTag, link.communication()));
        // Connecting goes on while the dispatcher runs, so the online state variable of the online
        // components is polled until it reads connected. After 120 s the expectation fails.
        EXPECT_TRUE(dispatcher.runUntil(
            [&] {
                const auto state = business(dtm)->OnlineComponentsObject()->DDKernel()->GetVariable(
                    DDObjectRef("__TSY__DTMOnlineState", DDObjectKind::Variable));
                // A variable that is not there counts as not connected yet, so the wait goes on
                // instead of dereferencing null.
                return state && state->Value().toInt32() == lib::DTMOnlineStateConnected;
            },
            120s));
        return dtm;
    }
    // The id is wrapped in the function call document that the interface expects. The raw answer
    // is returned, because tests tell "" from "<FDT/>".
    std::string document(std::int32_t id) {
        return frame->dtmAs<platform::fdt::IDtmDocumentation>(kTag)->GetDocumentation(
            frame::functionCallDocument(id));
    }
    std::shared_ptr<testsupport::TrendPrintView> openTrendView() {
        auto view = std::make_shared<testsupport::TrendPrintView>(messages);
        // RegisterCtrl is called on the concrete GUI class, so the interface is cast down first.
        // The result is not checked for null: the online components must hold a CDDDTMGUI.
        std::dynamic_pointer_cast<lib::CDDDTMGUI>(
            business(frame->dtm(kTag))->OnlineComponentsObject()->DDGUI())
            ->RegisterCtrl(view);
        return view;
    }

    testsupport::SimulatedFrameChannel link{clock};
    std::ostringstream messages;
};

TEST_F(DocumentationTest, EachFunctionDocumentsItsMenus) {
    startInstance(true);
    // All rows are asked of the same connected instance. The first text of a row is the title and
    // the rest are top-level entries in document order, with brackets around menus.
    const struct {
        std::int32_t id;
        std::vector<std::string> expected;
    } rows[] = {
        // The items of the offline print menu one by one, after the connection menu; its
        // method item is left out.
        {1,
         {"Offline Parameters", "[Communication]", "Tag", "Descriptor", "Message", "Date",
          "[Device information]", "[Signal condition]", "[HART output]"}},
        // The print variant of the loop test menu, with the device status.
        {2, {"Simulation", "Loop current mode", "Fixed current", "Loop current", "Device status"}},
        {16,
         {"Process Variables", "Pressure", "Sensor temperature", "Electronics temperature",
          "Percent of range", "Loop current"}},
        {32, {"Online Parameterize", "Loop current mode", "Fixed current", "Loop current"}},
        {64,
         {"Online Parameterize", "[Process variables]", "[Signal condition]",
          "[Device information]"}},
        {128, {"Service", "Pressure unit", "Damping"}},
        {512,
         {"Process Variables", "Device status", "Extended device status", "[Transmitter Status]"}},
        {1024, {"Process Variables", "Pressure", "Upper range value", "Lower range value"}},
        // No title of its own: the group takes the menu's label.
        {2049,
         {"Configuration", "Tag", "Polling address", "Loop current mode", "Burst control",
          "Burst command", "Country code", "SI units only", "View"}},
        // Registered functions: their start object under their label.
        {4, {"Unit setup", "Pressure unit", "Temperature unit"}},
        {2304, {"Analog output trim", "Fixed current", "Loop current mode"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("function " + std::to_string(row.id));
        // ElementsAreArray checks order and length too, so an extra, missing or moved entry fails
        // the row.
        EXPECT_THAT(documented(document(row.id)), testing::ElementsAreArray(row.expected));
    }
    // These ids get an empty string, not an empty document. -1 and -2 do occur in the function
    // list as entries of the online group, yet they have nothing to document.
    for (const std::int32_t never : {0, -1, -2, 4096, 9999})
        EXPECT_EQ(document(never), "") << never;
    EXPECT_THAT(fdtCalls(),
                testing::Contains(testing::StartsWith("IDtmDocumentation_GetDocumentation\r\n"
                                                      "functionCall: ")));
}

TEST_F(DocumentationTest, OfflineOnlyTheOfflineFunctionsArePrintable) {
    startInstance(false);
    // These two ids are also listed as printable offline. Checking the title is enough here, as
    // the entries are covered by the connected test.
    EXPECT_EQ(documented(document(2049)).at(0), "Configuration");
    EXPECT_EQ(documented(document(4)).at(0), "Unit setup");
    // The same ids give full documents when connected, so the empty answer comes from the missing
    // connection.
    for (const std::int32_t online : {2, 16, 64, 2304})
        EXPECT_EQ(document(online), "") << online;
}

TEST_F(DocumentationTest, AFunctionWhoseMenusAreMissingSaysSo) {
    // The variant is in force before the instance is created and stays so until the end of the
    // test.
    const testsupport::ScopedSampleDDVariant variant("empty_menus");
    startInstance(true);
    // ElementsAre with one value also states that no entry follows: the message takes the place of
    // the title.
    EXPECT_THAT(documented(document(16)),
                testing::ElementsAre("No parameters defined for function Id : 16"));
}

TEST_F(DocumentationTest, TheTrendIsAPictureOfTheOpenTrendView) {
    startInstance(false);
    // The trend function is answered offline as well, with an empty root element. That differs
    // from the "" of a function refused for lack of a connection.
    EXPECT_EQ(document(256), "<FDT/>") << "no trend view is open";

    const auto view = openTrendView();
    // Two requests make the view print twice. The first answer is checked for its structure and
    // the second for its picture, which is why pictures()[1] is the file to compare with.
    const auto first = documented(document(256));
    const auto second = document(256);
    // ASSERT stops the test here if a print is missing, before pictures() is indexed below.
    ASSERT_EQ(view->printIds(),
              (std::vector<std::string>{"trend_menu [TSYHKV_H__301Ctrl.ctrlStdTrend]",
                                        "trend_menu [TSYHKV_H__301Ctrl.ctrlStdTrend]"}));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first.at(0), "Process Trend");

    // The document names a copy of the instance's own, not the view's file.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(second.c_str()));
    const std::filesystem::path picture =
        doc.select_node("//GraphicReference").node().attribute("path").value();
    // file_size throws for a missing file, so existence is asserted first.
    ASSERT_TRUE(std::filesystem::exists(picture));
    // Equal size under a different path shows a whole copy and not a reference to the view's own
    // file.
    EXPECT_EQ(std::filesystem::file_size(picture), std::filesystem::file_size(view->pictures()[1]));
    EXPECT_NE(picture, view->pictures()[1]);

    // Releasing the instance must delete its copy but leave the files of the view, which is still
    // alive here.
    frame->releaseInstance(kTag);
    EXPECT_FALSE(std::filesystem::exists(picture)) << "the instance's copies end with it";
    EXPECT_TRUE(std::filesystem::exists(view->pictures()[0])) << "the view's files are its own";
}

/// A trend view whose picture was drawn before it is asked to print: it answers that file.
class DrawnTrendView : public testsupport::TrendPrintView {
public:
    DrawnTrendView(std::ostream& messages, std::filesystem::path picture)
        : TrendPrintView(messages), m_picture(std::move(picture)) {}

    bool DoPrint(const std::string&, const std::string&,
                 platform::com::Variant& PrintResult) override {
        // Only a path is answered and nothing is written here, so the lowered file size limit
        // cannot cut the view's own file.
        PrintResult = platform::com::Variant(m_picture.string());
        return true;
    }

private:
    std::filesystem::path m_picture;
};

TEST_F(DocumentationTest, AnInstancesCopyOfThePictureThatCannotBeWrittenIsNamedWithTheReason) {
    startInstance(false);
    // The picture is 200 KiB, twice the limit set below, and is written before that limit applies.
    const auto picture = testsupport::writeFile(testsupport::makeTempDir("drawn") / "TSY.BMP",
                                                std::string(200 * 1024, 'x'));
    const auto view = std::make_shared<DrawnTrendView>(messages, picture);
    std::dynamic_pointer_cast<lib::CDDDTMGUI>(
        business(frame->dtm(kTag))->OnlineComponentsObject()->DDGUI())
        ->RegisterCtrl(view);
    // Room for less than the picture: the instance's copy is cut short by the file size limit.
    const auto limited = testsupport::runInChildProcess([&] {
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with EFBIG instead, whose text is the "File too large" matched below.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both lowered, and an ordinary process cannot raise a hard limit
        // again. That is why this runs in a child process: the other tests keep their limits.
        const struct rlimit limit { 100 * 1024, 100 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto answer = document(256);
        // The log filled in the child is not visible to the parent, so the message texts are
        // passed out on stderr and the verdict as the exit code.
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            std::cerr << call.arguments.at(1) << "\n";
        return answer == "<FDT/>" ? 0 : 1;
    });
    EXPECT_EQ(limited.exitCode, 0) << "a documentation without the picture";
    EXPECT_THAT(limited.err,
                testing::MatchesRegex("Error On Printing: cannot write .*/TSY[0-9A-F]{8}"
                                      "\\.BMP: File too large\n"));
}

TEST_F(DocumentationTest, ATrendMenuNamingItsViewIsPrintedUnderItsOwnName) {
    const testsupport::ScopedSampleDDVariant variant("menu5_bracket");
    startInstance(false);
    const auto view = openTrendView();
    // The answer itself is not needed. What counts is the id handed to the view: the same as in
    // the test above, with the bracketed view name once and not twice.
    document(256);
    EXPECT_EQ(view->printIds(),
              std::vector<std::string>{"trend_menu [TSYHKV_H__301Ctrl.ctrlStdTrend]"});
}

TEST_F(DocumentationTest, InternalPrintRequestsQueueAPrintJob) {
    startInstance(false);
    auto& documentation = *frame->dtmAs<platform::fdt::IDtmDocumentation>(kTag);
    // The prefix "INTERNAL" is cut off and the rest, "UI-7", reaches the frame. The call answers
    // "" at once, and OnPrint follows only when the dispatcher runs the job.
    EXPECT_EQ(documentation.GetDocumentation("INTERNALUI-7"), "");
    EXPECT_TRUE(dispatcher.runUntil([&] { return frame->log().count("OnPrint") > 0; }, 5s));
    EXPECT_EQ(frame->log().callsOf("OnPrint").at(0).arguments.at(1), "UI-7");

    EXPECT_EQ(documentation.GetDocumentation("internalUI-8"), "") << "no function call either";
    // The prefix has to stand at the very start and in capitals: neither lower case nor a leading
    // blank queues a print.
    EXPECT_EQ(documentation.GetDocumentation(" INTERNALUI-9"), "");
    // Time passes before counting, so a job queued by mistake would show up. The one remaining
    // call is that of UI-7.
    runFor(5s);
    EXPECT_EQ(frame->log().count("OnPrint"), 1u);
}

} // namespace
} // namespace dtmtest
