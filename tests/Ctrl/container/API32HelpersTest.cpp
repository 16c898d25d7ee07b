#include "Ctrl/container/API32Helpers.h"

#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/WindowHandles.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <span>
#include <vector>

namespace {

using namespace ctrl::API32Helpers;
using platform::com::Guid;
using platform::com::Variant;

class API32HelpersTest : public ctrltest::CtrlTest {
protected:
    ~API32HelpersTest() override {
        Guid::setRandomSource({});
        platform::ui::UrlOpener::setHandler({});
    }
};

TEST_F(API32HelpersTest, GuidTextReadsTheMemoryLayoutAsFourLittleEndianWords) {
    Guid::setRandomSource([](std::span<std::uint8_t, 16> bytes) {
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    });
    // Text-order bytes 00 01 02 03-04 05-46 07-88 09 0A 0B 0C 0D 0E 0F (version and variant
    // bits set): the second group holds the third field before the second, the last two the
    // last eight bytes reversed four at a time; no leading zeros.
    EXPECT_EQ(CreateGuidString(), "10203-46070405-B0A0988-F0E0D0C");

    Guid::setRandomSource([](std::span<std::uint8_t, 16>) {
        throw platform::com::ComError(platform::com::E_FAIL, "test", "no randomness");
    });
    EXPECT_EQ(CreateGuidString(), "0-0-0-0");
}

TEST_F(API32HelpersTest, ShellOpenOpensOnlyExistingHelpDocumentsNamedExactly) {
    const auto folder = testsupport::makeTempDir("shellopen");
    for (const char* name : {"HELP-DTM-DE.html", "manual.PDF", "run.sh", "HELP.chm"})
        testsupport::writeFile(folder / name, "x");
    std::filesystem::create_directory(folder / "folder.html");
    std::vector<std::filesystem::path> opened;
    bool viewerTakesIt = true;
    platform::ui::UrlOpener::setHandler([&](const std::filesystem::path& file) {
        opened.push_back(file);
        return viewerTakesIt;
    });

    const struct {
        std::string path;
        bool answer;
    } cases[] = {
        {(folder / "HELP-DTM-DE.html").string(), true}, {(folder / "manual.PDF").string(), true},
        {(folder / "HELP.chm").string(), true},         {(folder / "missing.html").string(), false},
        {(folder / "*.html").string(), false}, // no wildcard search
        {(folder / "run.sh").string(), false}, // nothing that could run
        {(folder / "folder.html").string(), false},     {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShellOpen(c.path), c.answer);
    }
    EXPECT_EQ(opened,
              (std::vector<std::filesystem::path>{folder / "HELP-DTM-DE.html",
                                                  folder / "manual.PDF", folder / "HELP.chm"}));
    viewerTakesIt = false;
    EXPECT_FALSE(ShellOpen((folder / "HELP.chm").string()));
}

TEST_F(API32HelpersTest, TopmostOnlyForTrue) {
    QWidget window;
    window.show();
    const std::int32_t handle = platform::ui::WindowHandles::of(window);
    const struct {
        Variant onTop;
        bool topmost;
    } cases[] = {
        {Variant(true), true}, {Variant(1), false}, {Variant(-1), true}, {Variant(false), false}};
    for (const auto& c : cases) {
        SetTopMost(handle, c.onTop);
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.topmost);
        EXPECT_TRUE(window.isVisible());
    }
    SetTopMost(handle + 4096, Variant(true)); // no such window: nothing happens
}

} // namespace
