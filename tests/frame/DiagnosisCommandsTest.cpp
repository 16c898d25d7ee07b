// `fdtframe compare`, `fdtframe verify` and `fdtframe document`: the offline checks of the DTM's
// data set and the documentation of its functions, through the tool on virtual time.
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "platform/com/WholeFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FrameToolTest.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using DiagnosisCommandsTest = testsupport::FrameToolTest;

TEST_F(DiagnosisCommandsTest, CompareFindsTheSecondInstanceThroughTheFrame) {
    ASSERT_EQ(tool({"compare"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"compare", "--set", "pv_damping=3", "--set", "pressure_unit=bar"}), 1)
        << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pressure_unit\n")
        << "the first difference in the compare menu";
}

TEST_F(DiagnosisCommandsTest, CompareTakesTheSecondInstanceFromItsFile) {
    const auto folder = testsupport::makeTempDir("compare");
    const auto a = (folder / "a.dtm").string();
    const auto b = (folder / "b.dtm").string();
    const auto same = (folder / "same.dtm").string();
    ASSERT_EQ(tool({"--instance", a, "set", "pv_damping=2.5"}), 0) << err.str();
    ASSERT_EQ(tool({"--instance", b, "set", "pv_damping=3.5"}), 0) << err.str();
    std::filesystem::copy_file(a, same);
    const auto stored = frame::readWholeFile(b);

    ASSERT_EQ(tool({"--instance", a, "compare", b}), 1) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    ASSERT_EQ(tool({"--instance", a, "compare", same, "--set", "pv_damping=3.5"}), 1) << err.str();
    EXPECT_EQ(out.str(), "different\nCOMPARE FAILED (VALUE): VARIABLE pv_damping\n");
    ASSERT_EQ(tool({"--instance", a, "compare", b, "--set", "pv_damping=2.5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "equal\n");
    EXPECT_EQ(frame::readWholeFile(b), stored) << "the second instance is only read";

    const auto missing = (folder / "missing.dtm").string();
    EXPECT_EQ(tool({"--instance", a, "compare", missing}), frame::kExitNotAnswered);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: there is no instance file " + missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(tool({"compare", b}), 2) << "the first instance's file is needed";
    EXPECT_THAT(err.str(), HasSubstr("needs the first instance's --instance FILE"));
}

TEST_F(DiagnosisCommandsTest, VerifyAnswersWhetherTheDataSetIsValid) {
    ASSERT_EQ(tool({"verify"}), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
    ASSERT_EQ(tool({"verify", "--mode", "2", "--set", "pv_damping=5"}), 0) << err.str();
    EXPECT_EQ(out.str(), "valid\n");
    // The DTM's parameter document refuses a value out of range before the DTM verifies.
    EXPECT_EQ(tool({"verify", "--set", "pv_damping=50"}), 2);
    EXPECT_THAT(err.str(), HasSubstr("'50' is out of the range of 'pv_damping'"));
    EXPECT_EQ(out.str(), "");
}

TEST_F(DiagnosisCommandsTest, DocumentPrintsTheDocumentsOfTheFunctions) {
    ASSERT_EQ(tool({"document", "1"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Offline Parameters\">"));

    EXPECT_EQ(tool({"document", "64"}), 1) << "the device's functions need the device";
    EXPECT_THAT(err.str(), HasSubstr("fdtframe document: the DTM documents no function 64"));
    ASSERT_EQ(tool({"document", "--online", "64"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<DocumentVariables fdt:name=\"Online Parameterize\">"));

    // The trend's documentation is a picture of the DTM's own view, which needs the device.
    EXPECT_EQ(tool({"document", "256"}), 1);
    EXPECT_EQ(out.str(), "");

    // Without an id, the list of what it can document; with --all, one document of them all.
    ASSERT_EQ(tool({"document"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("1 Offline Parameters\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("Online Parameterize")));
    ASSERT_EQ(tool({"document", "--all"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("<fdtframe-documents><function id=\"1\""));
}

/// Makes `folder` the process's temporary folder for its lifetime.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("TMPDIR"))
            m_previous = previous;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTempFolder() {
        if (m_previous)
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

private:
    std::optional<std::string> m_previous;
};

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return value;
}

/// The colour (0xRRGGBB) of pixel (x, y), counted from the top, of an uncompressed 24- or
/// 32-bit Windows bitmap.
std::uint32_t bitmapPixel(const std::string& bmp, std::int32_t x, std::int32_t y) {
    const auto height = static_cast<std::int32_t>(u32At(bmp, 22));
    const auto bits = u32At(bmp, 28) & 0xFFFF;
    const std::size_t bytes = bits / 8;
    const std::size_t row = (u32At(bmp, 18) * bytes + 3) / 4 * 4;
    const auto fromBottom = static_cast<std::size_t>(height > 0 ? height - 1 - y : y);
    const std::size_t at = u32At(bmp, 10) + fromBottom * row + static_cast<std::size_t>(x) * bytes;
    return std::uint32_t(static_cast<unsigned char>(bmp.at(at + 2))) << 16 |
           std::uint32_t(static_cast<unsigned char>(bmp.at(at + 1))) << 8 |
           static_cast<unsigned char>(bmp.at(at));
}

/// The control library's classes, which a frame creates by ProgID to show the DTM's user
/// interface, and the tool's window module that shows them, as the build installs them.
std::string controlRegistryKeys() {
    return testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg") +
           testsupport::installedRegistryKeys("fdtframe.reg");
}

TEST_F(DiagnosisCommandsTest, TheTrendIsDocumentedWithThePictureItsOpenViewDraws) {
    const testsupport::SampleDDRegistry withControls(controlRegistryKeys());
    const auto temporary = testsupport::makeTempDir("trend-temporary");
    const auto pictures = testsupport::makeTempDir("trend-pictures");
    // A link planted where the copy goes is replaced, never written through.
    const auto victim = testsupport::writeFile(temporary.parent_path() / "trend-victim", "kept");
    std::filesystem::create_symlink(victim, pictures / "function256.bmp");
    std::string document;
    {
        ScopedTempFolder scoped(temporary);
        ASSERT_EQ(tool({"--events", "document", "--online", "--seconds", "10", "--pictures",
                        pictures.string(), "256"}),
                  0)
            << err.str();
        document = out.str();
    }
    // The frame opened the trend's user interface, offscreen, for as long as it took.
    EXPECT_THAT(err.str(), HasSubstr("IDtmEvents.OnApplicationClosed("));
    EXPECT_THAT(document, HasSubstr("<DocumentVariables fdt:name=\"Process Trend\">"));
    const auto copy = pictures / "function256.bmp";
    EXPECT_THAT(document, HasSubstr("<GraphicReference title=\"Process Trend\" path=\"" +
                                    std::filesystem::absolute(copy).string() + "\"/>"));
    EXPECT_EQ(frame::readWholeFile(victim), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    const auto bmp = platform::com::readWholeFileIfAny(copy);
    ASSERT_TRUE(bmp);
    ASSERT_GT(bmp->size(), 54u);
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    EXPECT_EQ(u32At(*bmp, 18), 640u);
    EXPECT_EQ(u32At(*bmp, 22), 480u);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {639, 479}})
        EXPECT_EQ(bitmapPixel(*bmp, x, y), 0xFFFFFFu) << x << "," << y << " is no white ground";
    // Ten seconds of the device: the curves run through the right of the plot, where scales and
    // their texts never are.
    int coloured = 0;
    for (std::int32_t y = 20; y < 440; ++y) {
        const auto pixel = bitmapPixel(*bmp, 600, y);
        const int red = pixel >> 16, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        if (std::max({red, green, blue}) - std::min({red, green, blue}) > 100)
            ++coloured;
    }
    EXPECT_GE(coloured, 3) << "the curves of the device's values";
    // The view's picture went with the view and the DTM's with the instance.
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        EXPECT_FALSE(entry.path().filename().string().starts_with("TSY")) << entry.path();

    // Without a folder the document names the DTM's own picture, which ends with the run.
    ASSERT_EQ(tool({"document", "--online", "256"}), 0) << err.str();
    std::smatch path;
    const std::string named = out.str();
    ASSERT_TRUE(std::regex_search(named, path, std::regex("path=\"([^\"]+)\"")));
    EXPECT_FALSE(std::filesystem::exists(path[1].str()));
    EXPECT_THAT(err.str(), HasSubstr("ends with this run; --pictures DIR keeps a copy"));
}

/// A stream buffer that ends its process at once, as a kill does, when what is written through
/// it comes to hold `marker`.
class KillingBuffer : public std::streambuf {
public:
    explicit KillingBuffer(std::string marker) : m_marker(std::move(marker)) {}

private:
    int overflow(int c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            seen(std::string(1, traits_type::to_char_type(c)));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        seen(std::string(text, static_cast<std::size_t>(count)));
        return count;
    }
    void seen(const std::string& text) {
        m_written += text;
        if (m_written.find(m_marker) != std::string::npos)
            ::raise(SIGKILL);
    }

    std::string m_marker;
    std::string m_written;
};

TEST_F(DiagnosisCommandsTest, TheNextPictureRunRemovesWhatAKilledRunOfTheDtmLeft) {
    const testsupport::SampleDDRegistry withControls(controlRegistryKeys());
    const auto temporary = testsupport::makeTempDir("killed-trend");
    const ScopedTempFolder scoped(temporary);
    const auto pictures = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            if (entry.path().filename().string().starts_with("TSY"))
                found.push_back(entry.path());
        return found;
    };
    // Killed once the DTM has drawn the picture and the frame has named it.
    const auto killed = testsupport::runInChildProcess([&] {
        KillingBuffer killing("ends with this run");
        std::ostream dying(&killing);
        return frame::runFdtFrame({"document", "--online", "256"}, clock, out, dying);
    });
    ASSERT_EQ(killed.signal, SIGKILL) << killed.exitCode;
    const auto left = pictures();
    ASSERT_FALSE(left.empty()) << "the killed run left no picture";
    // The user's copy of it, under a name of the DTM's, one byte of its signature changed.
    auto lookAlike = frame::readWholeFile(left.front());
    ++lookAlike[28];
    const auto users = testsupport::writeFile(temporary / "TSY0000CAFE.BMP", lookAlike);

    ASSERT_EQ(tool({"document", "--online", "256"}), 0) << err.str();
    EXPECT_EQ(pictures(), std::vector<std::filesystem::path>{users});
    EXPECT_EQ(frame::readWholeFile(users), lookAlike);
}

TEST_F(DiagnosisCommandsTest, APictureThatCannotBeWrittenIsNamedWithTheSystemsReason) {
    const testsupport::SampleDDRegistry withControls(controlRegistryKeys());
    const ScopedTempFolder scoped(testsupport::makeTempDir("limited-trend"));
    // Less than the picture takes, which the file size limit cuts.
    const auto limited = testsupport::runInChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 100 * 1024, 100 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int code = tool({"document", "--online", "256"});
        std::cerr << err.str() << "\nout: " << out.str();
        return code;
    });
    EXPECT_EQ(limited.exitCode, 1) << limited.err;
    EXPECT_THAT(limited.err, HasSubstr("DTM: Error On Printing: cannot write "));
    EXPECT_THAT(limited.err, HasSubstr(".BMP: File too large\n"));
    EXPECT_THAT(limited.err, HasSubstr("the DTM gave no documentation of function 256: its "
                                       "message above says why\n"));
    EXPECT_THAT(limited.err, ::testing::EndsWith("\nout: ")) << "nothing printed";
    EXPECT_THAT(limited.err, Not(HasSubstr("documents no function")));
}

TEST_F(DiagnosisCommandsTest, OpenMakesNoInstanceFileAndSavesNoMereLookAtTheDevice) {
    const testsupport::SampleDDRegistry withControls(controlRegistryKeys());
    const auto folder = testsupport::makeTempDir("open");
    const auto picture = (folder / "shot.png").string();
    const auto missing = (folder / "missing.dtm").string();
    EXPECT_EQ(tool({"--instance", missing, "open", "64", "--screenshot", picture}), 1);
    EXPECT_THAT(err.str(), HasSubstr("there is no instance file " + missing));
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{});

    const auto stored = (folder / "pt.dtm").string();
    ASSERT_EQ(tool({"--instance", stored, "upload"}), 0) << err.str();
    const auto content = frame::readWholeFile(stored);
    ASSERT_EQ(tool({"--instance", stored, "open", "64", "--screenshot", picture}), 0) << err.str();
    EXPECT_EQ(frame::readWholeFile(stored), content);
    EXPECT_EQ(tool({"open", "64", "--screenshot"}), 2);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe open: --screenshot needs a value"));
}

/// A screenshot and the pictures of a documentation are written beside their targets, as a save
/// is; what a run that was killed left there goes with the next such run, and only that.
TEST_F(DiagnosisCommandsTest, TheNextPictureRunRemovesWhatAKilledOneLeftNeverAFileOfTheUsers) {
    const testsupport::SampleDDRegistry withControls(controlRegistryKeys());
    const auto folder = testsupport::makeTempDir("killed-pictures");
    const std::string png = "\x89PNG\r\n\x1a\n";
    const struct {
        std::vector<std::string> arguments;
        std::string target;
        /// What a killed run of this kind leaves: the start of its picture.
        std::string killed;
        /// Of the program's naming, but the user's, or of another kind of picture.
        std::string lookAlike;
    } cases[] = {
        {{"open", "64", "--screenshot", (folder / "shot.png").string()},
         "shot.png",
         png + std::string(20, '\0'),
         "BM a bitmap\n"},
        {{"document", "--online", "--pictures", folder.string(), "256"},
         "function256.bmp",
         "BM" + std::string(60, '\0'),
         png + " a screenshot\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto stem = "." + c.target + ".fdtframe-save.";
        const auto killed = testsupport::writeFile(folder / (stem + "K1lled"), c.killed);
        const auto empty = testsupport::writeFile(folder / (stem + "Empty0"), "");
        const std::vector<std::pair<std::string, std::string>> kept = {
            {stem + "N0tes1", "my notes\n"},
            {stem + "Other1", c.lookAlike},
            {"." + c.target + ".backup", c.killed},
        };
        for (const auto& [name, content] : kept)
            testsupport::writeFile(folder / name, content);
        ASSERT_EQ(tool(c.arguments), 0) << err.str();
        EXPECT_FALSE(std::filesystem::exists(killed));
        EXPECT_FALSE(std::filesystem::exists(empty));
        for (const auto& [name, content] : kept)
            EXPECT_EQ(frame::readWholeFile(folder / name), content) << name;
        EXPECT_TRUE(std::filesystem::exists(folder / c.target));
    }
}

TEST_F(DiagnosisCommandsTest, BadArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        const char* usage;
    } cases[] = {
        {{"compare", "pv_damping=3"}, "usage: fdtframe compare"},
        {{"compare", "--set"}, "usage: fdtframe compare"},
        {{"compare", "--set", "=3"}, "usage: fdtframe compare"},
        {{"verify", "--mode", "3"}, "usage: fdtframe verify"},
        {{"verify", "--mode", "1", "--mode", "2"}, "usage: fdtframe verify"},
        {{"verify", "--set", "novalue"}, "usage: fdtframe verify"},
        {{"document", "trend"}, "usage: fdtframe document"},
        {{"document", "1", "2"}, "usage: fdtframe document"},
        {{"document", "--pictures", "/no/such/folder", "1"}, "no folder '/no/such/folder'"},
        {{"document", "--pictures", "."}, "name an id or --all"},
        {{"document", "--seconds", "2", "1"}, "--seconds is for the user interfaces"},
        {{"document", "--online", "--seconds", "-1", "256"}, "bad number of seconds '-1'"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.arguments.back());
        EXPECT_EQ(tool(bad.arguments), 2);
        EXPECT_THAT(err.str(), HasSubstr(bad.usage));
    }
    EXPECT_EQ(tool({"compare", "--set", "no_such_variable=1"}), 2);
    EXPECT_THAT(err.str(), HasSubstr("fdtframe compare: the DTM's parameter document has no "
                                     "variable 'no_such_variable'"));
    EXPECT_EQ(tool({"verify", "--set", "pressure_unit=furlong"}), 2);
    EXPECT_EQ(tool({"document", "--help"}), 0);
    EXPECT_THAT(out.str(),
                HasSubstr("usage: fdtframe document [--online [--seconds N]] [--pictures DIR]"));
}

} // namespace
