// What an outside file of many megabytes costs fdtframe: a hostile instance file or parameter
// document is refused with its reason before the process holds more memory than the data set of
// a DTM takes. A suite of its own, so that the test command shows it run wherever it runs.
#include "frame/Commands.h"

#include "frame/InstanceFile.h"
#include "frame/WholeFile.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TSY_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TSY_HEAP_HOOKS 1
#endif
#endif

#if defined(TSY_HEAP_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using ::testing::HasSubstr;

/// The most memory a refused file may cost a run: the program itself holds some 13 MiB, a data
/// set up to 16 MiB once read and the text it is read from a few pieces of 64 KiB.
constexpr long kBoundKiB = 64 * 1024;
/// The most a run may add to the heap of a process that holds the program already.
constexpr long kHeapBoundKiB = 48 * 1024;
/// The size of the hostile files.
constexpr std::size_t kHostileBytes = std::size_t{60} << 20;

/// How a run of fdtframe ended, and the most memory it held at once.
struct MeasuredRun {
    int exitCode = -1;
    std::string err;
    long peakKiB = 0;
    /// What peakKiB counts and what it may reach.
    const char* what = "";
    long boundKiB = 0;
};

/// The fdtframe program the build made, run with `arguments` in a process of its own, its stdout
/// going into the file `out` and its stderr into `err`; answers its exit code, and in `usage`
/// what it used.
int runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& out,
               const std::filesystem::path& err, struct rusage* usage = nullptr) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(TSY_FDTFRAME_PATH)};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(TSY_FDTFRAME_PATH, argv.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage used {};
    EXPECT_EQ(::wait4(child, &status, 0, &used), child);
    if (usage)
        *usage = used;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#if defined(TSY_HEAP_HOOKS)

// The heap of this process as the sanitizer's allocator sees it: what is allocated and not
// freed since measuring started, and the most it was.
std::atomic<bool> g_measuring{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void onAllocated(const volatile void*, std::size_t size) {
    if (!g_measuring.load(std::memory_order_relaxed))
        return;
    const auto live =
        g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    for (auto peak = g_peak.load(); live > peak && !g_peak.compare_exchange_weak(peak, live);) {
    }
}

void onFreed(const volatile void* block) {
    if (g_measuring.load(std::memory_order_relaxed))
        g_live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)));
}

/// A program built with AddressSanitizer holds the sanitizer's shadow memory besides its own
/// (some 180 MiB for any command), which no bound of the program's own can see through: the run
/// is made in this process, and what it adds to the heap at the most is measured.
MeasuredRun measuredRun(const std::vector<std::string>& arguments, const std::filesystem::path&) {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(onAllocated, onFreed) != 0;
    EXPECT_TRUE(installed) << "the sanitizer takes no allocation hooks";
    MeasuredRun result;
    g_live = 0;
    g_peak = 0;
    g_measuring = true;
    const auto run = testsupport::runFdtframe(arguments);
    g_measuring = false;
    result.exitCode = run.exitCode;
    result.err = run.err;
    result.peakKiB = static_cast<long>(g_peak.load() >> 10);
    result.what = "the heap's growth during the run (in this process)";
    result.boundKiB = kHeapBoundKiB;
    return result;
}

#else

/// The resident memory this process holds now, in KiB.
long residentKiB() {
    const auto status = frame::readWholeFile("/proc/self/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::stol(status.substr(at + 6));
}

/// The fdtframe program the build made, run in a process of its own; its peak counts the memory
/// this process held when it started the program, which must therefore be small.
MeasuredRun measuredRun(const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder) {
    MeasuredRun result;
    EXPECT_LT(residentKiB(), 32 * 1024)
        << "KiB this process holds, which a program it starts counts as its own";
    const auto err = folder / "err";
    struct rusage usage {};
    result.exitCode = runProgram(arguments, "/dev/null", err, &usage);
    result.peakKiB = usage.ru_maxrss;
    result.err = frame::readWholeFile(err);
    result.what = "the program's peak resident memory";
    result.boundKiB = kBoundKiB;
    return result;
}

#endif

/// Writes `make()` into `file` from a process of its own, which alone holds the text, so that
/// this process stays as small as it was.
void writeInChild(const std::filesystem::path& file, const std::function<std::string()>& make) {
    const pid_t writer = ::fork();
    if (writer == 0) {
        testsupport::writeFile(file, make());
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class MemoryBounds : public ::testing::Test {
protected:
    void SetUp() override {
        // By the program, so that this process loads no DTM.
        ASSERT_EQ(runProgram({"--instance", pt.string(), "upload"}, "/dev/null", folder / "err"), 0)
            << frame::readWholeFile(folder / "err");
        ASSERT_EQ(runProgram({"--instance", pt.string(), "parameters"}, folder / "pt.xml",
                             folder / "err"),
                  0)
            << frame::readWholeFile(folder / "err");
    }

    /// Checks what `run` took against its bound, and that its message is short: it quotes no
    /// more of the file than a few words.
    static void expectBounded(const MeasuredRun& run) {
        EXPECT_LT(run.peakKiB, run.boundKiB) << "KiB: " << run.what;
        EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
    }

    std::filesystem::path folder = testsupport::makeTempDir("memory");
    std::filesystem::path pt = folder / "pt.dtm";
};

/// Files of some 60 MB that a checksum made anew lets through: each is refused with its line,
/// before the process holds more memory than a data set of a DTM takes.
TEST_F(MemoryBounds, AHostileInstanceFileIsRefusedWithItsLineInLittleMemory) {
    auto body = frame::readWholeFile(pt);
    body.erase(0, body.find('\n') + 1); // its checksum line
    const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
    const std::string onlineCount = "\"FDTONLINEDATA_COUNT\" = I4 ";
    const auto countAt = body.find(onlineCount) + onlineCount.size();
    const auto countEnd = body.find('\n', countAt);
    const int counted = std::stoi(body.substr(countAt, countEnd - countAt));
    const struct {
        const char* what;
        std::function<std::string()> text;
        std::string reason;
    } cases[] = {
        {"an unknown key holding 31 million numbers",
         [&] {
             std::string text = body + "\"big\" = Array R8 0 [1";
             text.reserve(kHostileBytes + 16);
             while (text.size() < kHostileBytes)
                 text += ",1";
             return text + "]\n";
         },
         "line " + std::to_string(lines + 2) + ": 'big' is no key of a saved instance"},
        {"a value of 60 MB",
         [&] {
             return body + "\"SDKManagerPersistent\" = BSTR \"" + std::string(kHostileBytes, 'x') +
                    "\"\n";
         },
         "line " + std::to_string(lines + 2) +
             ": the value of 'SDKManagerPersistent' is longer than any value of a saved instance"},
        {"items each within bounds, as many as a list counts",
         [&] {
             auto text = body;
             text.replace(countAt, countEnd - countAt, "32767");
             text.reserve(kHostileBytes + 4096);
             const std::string value(1800, 'x');
             for (int i = counted + 1; i <= 32767; ++i) {
                 const auto index = std::to_string(i);
                 text += "\"FDTONLINEDATA_NAME" + index + "\" = BSTR \"TSY\xE2\x80\xA0v" + index +
                         "\"\n\"FDTONLINEDATA_TYPE" + index + "\" = I4 8\n\"FDTONLINEDATA_DATA" +
                         index + "\" = BSTR \"" + value + "\"\n";
             }
             return text;
         },
         ": the file holds more than the data set of a DTM: more than 16 MiB once read"},
    };
    const auto file = folder / "hostile.dtm";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeInChild(file, [&] {
            const auto text = c.text();
            return frame::InstanceFile::checksumLine(text) + text;
        });
        ASSERT_GT(std::filesystem::file_size(file), 55u << 20);
        const auto result = measuredRun({"--instance", file.string(), "parameters"}, folder);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(file.string() + ", line "));
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        expectBounded(result);
    }
}

/// A parameter document is read within the bounds of an instance file: one of 60 MB, or one
/// that holds a value longer than any value of a data set, is refused with a short message that
/// says why, and the instance stays as it was.
TEST_F(MemoryBounds, AHostileParameterDocumentIsRefusedInLittleMemoryWithAShortMessage) {
    const auto document = frame::readWholeFile(folder / "pt.xml");
    const std::string tagAttribute = "fdt:tag=\"";
    const auto tagAt = document.find(tagAttribute) + tagAttribute.size();
    ASSERT_NE(tagAt, std::string::npos + tagAttribute.size());
    const auto tagEnd = document.find('"', tagAt);
    const auto instance = frame::readWholeFile(pt);
    const struct {
        const char* what;
        std::size_t tagBytes;
        std::string reason;
    } cases[] = {
        {"a document of 60 MB, one tag", kHostileBytes, "bytes a file may have here"},
        {"a document of 12 MB, one tag", std::size_t{12} << 20,
         ": a value is longer than any value of a DTM's data set (64 KiB)"},
    };
    const auto file = folder / "hostile.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeInChild(file, [&] {
            auto text = document;
            text.replace(tagAt, tagEnd - tagAt, std::string(c.tagBytes, 'A'));
            return text;
        });
        const auto result =
            measuredRun({"--instance", pt.string(), "set-parameters", file.string()}, folder);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(file.string()));
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        expectBounded(result);
        EXPECT_EQ(frame::readWholeFile(pt), instance);
    }
}

/// Documents inside the bounds (16 MiB, 64 KiB a value) built to be costly: each is taken or
/// refused at a peak of memory within eight times its size above what the instance's own document
/// costs, and one that is refused leaves the instance as it was. (That each is judged in time
/// linear in its size bench/ParametersBench.cpp and bench/XmlBench.cpp report.)
TEST_F(MemoryBounds, ACostlyParameterDocumentIsJudgedWithinEightTimesItsSize) {
    const auto document = frame::readWholeFile(folder / "pt.xml");
    const auto instance = folder / "run.dtm";
    const auto run = [&](const std::filesystem::path& file) {
        std::filesystem::copy_file(pt, instance, std::filesystem::copy_options::overwrite_existing);
        return measuredRun({"--instance", instance.string(), "set-parameters", file.string()},
                           folder);
    };
    const auto own = run(folder / "pt.xml");
    ASSERT_EQ(own.exitCode, 0) << own.err;

    // Where the pieces go: into the start tag of the first variable, or after its element.
    const std::string variableStart = "<fdt:DtmVariable ";
    const auto variableAt = document.find(variableStart);
    const auto intoVariable = variableAt + variableStart.size();
    const auto afterVariable = document.find("</fdt:DtmVariable>") + 18;
    const auto variable = document.substr(variableAt, afterVariable - variableAt);
    const auto groupsEnd = document.find("</fdt:DtmVariables></fdt:DtmVariables>");
    const auto inserted = [&](std::size_t at, const std::function<std::string(std::size_t)>& piece,
                              std::size_t count) {
        std::string text = document.substr(0, at);
        for (std::size_t i = 0; i < count; ++i)
            text += piece(i);
        return text + document.substr(at);
    };
    constexpr std::size_t kBound = (std::size_t{16} << 20) - 4096;
    const struct {
        const char* what;
        std::function<std::string()> text;
        int exitCode;
        const char* message;
    } cases[] = {
        {"150,000 attributes on one variable",
         [&] {
             return inserted(
                 intoVariable, [](std::size_t i) { return "a" + std::to_string(i) + "=\"1\" "; },
                 150000);
         },
         1, "Attribute 'a0' is not declared for element 'fdt:DtmVariable'"},
        {"30,000 namespace declarations on one variable",
         [&] {
             return inserted(
                 intoVariable,
                 [](std::size_t i) {
                     return "xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\" ";
                 },
                 30000);
         },
         0, "saved the instance"},
        {"a descriptor of 15 MB holding '>'",
         [&] {
             auto text = document;
             const std::string empty = "descriptor=\"\"";
             text.replace(text.find(empty), empty.size(),
                          "descriptor=\"" + std::string(15000000, '>') + "\"");
             return text;
         },
         1, "line 1: a value is longer than any value of a DTM's data set (64 KiB)"},
        {"flat elements up to 16 MiB",
         [&] {
             return inserted(
                 groupsEnd, [](std::size_t) { return std::string("<a/>"); },
                 (kBound - document.size()) / 4);
         },
         1, "The document holds more elements, attributes and texts than a document of its size"},
        {"elements nested up to 16 MiB",
         [&] {
             const auto depth = (kBound - document.size()) / 7;
             return inserted(
                 groupsEnd,
                 [depth](std::size_t i) { return std::string(i < depth ? "<a>" : "</a>"); },
                 2 * depth);
         },
         1, "The document holds more elements, attributes and texts than a document of its size"},
        {"50,000 copies of one variable",
         [&] {
             return inserted(
                 afterVariable, [&](std::size_t) { return variable; }, 50000);
         },
         0, "saved the instance"},
    };
    const auto file = folder / "costly.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeInChild(file, c.text);
        const auto size = static_cast<long>(std::filesystem::file_size(file) >> 10);
        ASSERT_LT(size, 16L << 10);
        const auto result = run(file);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_LT(result.peakKiB - own.peakKiB, 8 * size)
            << "KiB above the instance's own document: " << result.what << "; the document has "
            << size << " KiB";
        if (c.exitCode != 0) {
            EXPECT_EQ(frame::readWholeFile(instance), frame::readWholeFile(pt));
        }
    }
}

} // namespace
