// The README's walk-through, run as written: each command line of its first example block, in a
// scratch folder, exits as its comment says.
#include "frame/Commands.h"

#include "frame/WholeFile.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// One command line of the walk-through: its arguments after `fdtframe`, the file its output is
/// redirected to (if any) and the exit code its comment names (0 when it names none).
struct WalkStep {
    std::string line;
    std::vector<std::string> arguments;
    std::string outputFile;
    int exitCode = 0;
};

/// The lines of the first indented block after the heading `heading` that start with
/// "fdtframe ".
std::vector<WalkStep> walkThrough(const std::string& readme, const std::string& heading) {
    std::vector<WalkStep> steps;
    std::istringstream in(readme);
    std::string line;
    bool underHeading = false;
    bool inBlock = false;
    const std::regex exitCode(R"(\(exit (\d+)\))");
    while (std::getline(in, line)) {
        if (line.starts_with("#")) {
            if (inBlock)
                break;
            underHeading = line == heading;
            continue;
        }
        if (!underHeading)
            continue;
        if (!line.starts_with("    ")) {
            if (inBlock && !line.empty())
                break;
            continue;
        }
        inBlock = true;
        const auto text = line.substr(4);
        if (!text.starts_with("fdtframe "))
            continue;
        WalkStep step{text, {}, {}, 0};
        const auto comment = text.find('#');
        std::istringstream words(text.substr(0, comment));
        std::string word;
        words >> word; // fdtframe
        while (words >> word) {
            if (word == ">") {
                words >> step.outputFile;
                continue;
            }
            step.arguments.push_back(word);
        }
        std::smatch found;
        if (comment != std::string::npos) {
            const auto said = text.substr(comment);
            if (std::regex_search(said, found, exitCode))
                step.exitCode = std::stoi(found[1]);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

/// Runs in `folder`, as a user in a shell there does, and goes back where it was.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : m_before(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_before); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_before;
};

TEST(ReadmeWalkThrough, EveryCommandExitsAsTheReadmeSays) {
    const auto readme = frame::readWholeFile(TSY_README_PATH);
    const auto steps = walkThrough(readme, "## A walk through");
    ASSERT_GE(steps.size(), 5u) << "the README's walk-through was not found";
    const auto folder = testsupport::makeTempDir("walk");
    const InFolder inFolder(folder);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        // Each run starts a fresh simulated device, as each run of the tool does.
        const auto run = testsupport::runFdtframe(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.err;
        if (!step.outputFile.empty())
            std::ofstream(step.outputFile) << run.out;
    }
}

} // namespace
