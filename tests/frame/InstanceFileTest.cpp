// fdtframe --instance FILE: the DTM instance kept in a file across runs of the tool, edited
// offline, downloaded, uploaded into, exported and imported.
#include "frame/Commands.h"

#include "devices/sim/HartDate.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/InstanceFile.h"
#include "frame/InstanceReader.h"
#include "frame/ParameterEdits.h"
#include "frame/WholeFile.h"
#include "platform/com/PropertyBag.h"
#include "platform/fdt/IFdtContainer.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/ResealedFile.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::resealed;

/// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/// `text` with the line that starts with `start` ending in `end` instead.
std::string withLineEnd(std::string text, const std::string& start, const std::string& end) {
    const auto at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos)
        return text;
    const auto from = at + 1 + start.size();
    return text.replace(from, text.find('\n', from) - from, end);
}

/// `text` without its last `count` lines.
std::string withoutLastLines(const std::string& text, int count) {
    auto end = text.size() - 1;
    for (int k = 0; k < count; ++k)
        end = text.rfind('\n', end - 1);
    return text.substr(0, end + 1);
}

/// `count` copies of `text`.
std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

/// `text` without its first line.
std::string withoutFirstLine(const std::string& text) {
    return text.substr(text.find('\n') + 1);
}

/// The number of the line of `text` that holds `needle`.
std::size_t lineOf(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

/// The index of the first item of `text` whose name is `name` ("12" of "FDTDATA_NAME12").
std::string itemIndex(const std::string& text, const std::string& name) {
    const auto at = text.find("\" = BSTR \"" + name + "\"\n");
    EXPECT_NE(at, std::string::npos) << name;
    const auto start = text.rfind("_NAME", at) + 5;
    return text.substr(start, at - start);
}

/// `reason` with the line it starts with ("line N: ...") one line further down.
std::string lineFurtherDown(const std::string& reason) {
    if (!reason.starts_with("line "))
        return reason;
    const auto colon = reason.find(':');
    return "line " + std::to_string(std::stoi(reason.substr(5, colon - 5)) + 1) +
           reason.substr(colon);
}

/// The index of the item called `name` in the list `list` ("FDTDATA", "FDTONLINEDATA") of
/// `text`: "41" of "FDTONLINEDATA_NAME41".
std::string indexIn(const std::string& text, const std::string& list, const std::string& name) {
    const auto marker = "\"" + list + "_NAME";
    const auto tail = "\" = BSTR \"" + name + "\"\n";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto from = at + marker.size();
        const auto end = text.find('"', from);
        if (text.compare(end, tail.size(), tail) == 0)
            return text.substr(from, end - from);
    }
    ADD_FAILURE() << list << " holds no item " << name;
    return "0";
}

/// The name of a stored variable's value item, and of its attributes item.
std::string valueItem(const std::string& variable) {
    return "TSY\xE2\x80\xA0" + variable;
}
std::string attributesItem(const std::string& variable) {
    return valueItem(variable) + "\xE2\x80\xA0" + "Attrs\xE2\x80\xA0";
}

/// The exit code of the child process `child`, once it ended.
int exitCodeOf(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// fdtframe with `arguments` as the program runs it, on the process's stdout and stderr; for a
/// child process of the test.
int runOnStandardStreams(const std::vector<std::string>& arguments) {
    testsupport::SampleDDRegistry registry(testsupport::fdtframeRegistryKeys());
    platform::async::VirtualClock clock;
    return frame::runFdtFrame(arguments, clock, std::cout, std::cerr, nullptr, false, nullptr,
                              /*standardStreams=*/true);
}

/// A child process of the test that runs `body` (its exit code) with its stderr going into a
/// pipe, which the test reads as the child writes.
class ChildWithStderr {
public:
    explicit ChildWithStderr(const std::function<int()>& body) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDERR_FILENO);
            std::_Exit(body());
        }
        ::close(ends[1]);
        m_err = frame::FileHandle(ends[0]);
    }
    /// What it wrote on stderr until it said that it waits for a file, or until it ended.
    std::string untilWaiting() {
        std::string err;
        char piece[256];
        for (ssize_t got; err.find("waiting for") == std::string::npos &&
                          (got = ::read(m_err.get(), piece, sizeof piece)) > 0;)
            err.append(piece, static_cast<std::size_t>(got));
        return err;
    }
    /// Its exit code once it ended; `err` gets what it wrote on stderr since it was last read.
    int exitCode(std::string& err) {
        char piece[256];
        for (ssize_t got; (got = ::read(m_err.get(), piece, sizeof piece)) > 0;)
            err.append(piece, static_cast<std::size_t>(got));
        return exitCodeOf(m_pid);
    }

private:
    pid_t m_pid = -1;
    frame::FileHandle m_err;
};

class InstanceFileTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(const std::filesystem::path& instance,
                                 std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--instance", instance.string()});
        return line.run(arguments);
    }
    /// The damping the instance's parameter document holds, as the document writes it.
    std::string damping(const std::filesystem::path& instance) {
        const auto shown = run(instance, {"parameters"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const auto at = shown.out.find("name=\"pv_damping\"");
        const auto number = shown.out.find("number=\"", at);
        if (at == std::string::npos || number == std::string::npos)
            return "none";
        const auto from = number + 8;
        return shown.out.substr(from, shown.out.find('"', from) - from);
    }

    /// An instance that holds the device's configuration: both sections filled.
    std::filesystem::path uploadedInstance(const std::string& name) {
        const auto file = folder / name;
        const auto upload = run(file, {"upload"});
        EXPECT_EQ(upload.exitCode, 0) << upload.err;
        return file;
    }
    /// Each command on `file` fails with exit code 1 saying `reason`, and leaves the folder and
    /// the file as they were.
    void expectRefused(const std::filesystem::path& file,
                       const std::vector<std::vector<std::string>>& commands,
                       const std::string& reason) {
        const auto content = frame::readWholeFile(file);
        const auto before = testsupport::fileNames(folder);
        for (const auto& command : commands) {
            SCOPED_TRACE(::testing::PrintToString(command));
            const auto result = run(file, command);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(reason));
            EXPECT_EQ(frame::readWholeFile(file), content);
            EXPECT_EQ(testsupport::fileNames(folder), before);
        }
    }

    testsupport::FdtframeLine line;
    std::filesystem::path folder = testsupport::makeTempDir("instances");
};

TEST_F(InstanceFileTest, OfflineEditIsDownloadedAndAnotherInstanceUploadsIt) {
    const auto pt = folder / "pt.dtm";
    // The data set starts as the device's configuration: the DD's defaults alone hold a unit
    // code the device refuses.
    ASSERT_EQ(run(pt, {"upload"}).exitCode, 0);
    const auto set = run(pt, {"set", "pv_damping=0.8"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(set.out, HasSubstr("pv_damping = 0.8"));
    EXPECT_TRUE(std::filesystem::exists(pt));
    EXPECT_NE(line.device().state().damping, 0.8f) << "an offline edit reaches no device";

    const auto download = run(pt, {"download"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.8f);

    const auto other = folder / "other.dtm";
    const auto upload = run(other, {"upload"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    EXPECT_THAT(upload.out, HasSubstr("pv_damping = 0.8"));
    EXPECT_EQ(damping(other), "0.8") << "the upload was saved with the instance";
}

TEST_F(InstanceFileTest, AnInstanceLoadedFromAnothersFileShowsItsValues) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto b = folder / "b.dtm";
    std::filesystem::copy_file(a, b);
    EXPECT_EQ(damping(b), "2.5");
    ASSERT_EQ(run(b, {"set", "pv_damping=3.5"}).exitCode, 0);
    EXPECT_EQ(damping(b), "3.5");
    EXPECT_EQ(damping(a), "2.5") << "each instance keeps its own file";
    const auto fresh = folder / "new.dtm";
    ASSERT_EQ(run(fresh, {"new"}).exitCode, 0);
    EXPECT_NE(damping(fresh), "2.5") << "a new instance starts from the DD";
}

TEST_F(InstanceFileTest, ExportedDataImportedIntoAnotherInstanceGiveItTheValues) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto exported = folder / "a.export";
    const auto exportRun = run(a, {"export", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err;
    ASSERT_TRUE(std::filesystem::exists(exported));

    const auto c = folder / "c.dtm";
    ASSERT_EQ(run(c, {"set", "pv_damping=7"}).exitCode, 0);
    const auto importRun = run(c, {"import", exported.string()});
    ASSERT_EQ(importRun.exitCode, 0) << importRun.err;
    EXPECT_EQ(damping(c), "2.5");
}

TEST_F(InstanceFileTest, AParameterDocumentOfOneInstanceIsWrittenIntoAnother) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto document = run(a, {"parameters"});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const auto file = testsupport::writeFile(folder / "a.xml", document.out);

    const auto c = folder / "c.dtm";
    const auto written = run(c, {"set-parameters", file.string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(damping(c), "2.5");

    const auto broken = testsupport::writeFile(folder / "broken.xml", "<FDT/>");
    const auto before = frame::readWholeFile(c);
    const auto refused = run(c, {"set-parameters", broken.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("did not take the parameter document"));
    EXPECT_EQ(frame::readWholeFile(c), before);
}

TEST_F(InstanceFileTest, AnUnreadableFileFailsAndIsLeftAsItWas) {
    const struct {
        const char* name;
        std::string content;
        const char* says;
    } cases[] = {
        {"damaged", "PropertyBag 1\n\"DDCLASS\" = BSTR \"unterminated\n", "cannot read"},
        {"newer format",
         "PropertyBag 1\n\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 2\n",
         "cannot load the instance"},
        {"too many items",
         "PropertyBag 1\n\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 1\n"
         "\"FDTDATA_COUNT\" = I4 40000\n",
         "line 3: the count of items '40000' is no number from 0 to 32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file =
            testsupport::writeFile(folder / (std::string(c.name) + ".dtm"), c.content);
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"parameters"}, {"set", "pv_damping=2.5"}, {"upload"}}) {
            const auto result = run(file, command);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(c.says));
            EXPECT_THAT(result.err, HasSubstr(file.string()));
            EXPECT_EQ(frame::readWholeFile(file), c.content);
        }
    }
}

TEST_F(InstanceFileTest, CommandsThatChangeAStoredInstanceNeedItsFile) {
    const auto a = (folder / "a.dtm").string();
    const std::vector<std::vector<std::string>> usages = {
        {"set", "pv_damping=1"},
        {"--instance", a, "set"},
        {"--instance", a, "set", "pv_damping"},
        {"set-parameters", "doc.xml"},
        {"--instance", a, "set-parameters"},
        {"import", "data"},
        {"--instance", a, "import"},
        {"--instance", a, "export"},
        {"--instance", a, "parameters", "extra"},
        {"--instance"},
        {"--instance", a, "--instance", a, "parameters"},
    };
    for (const auto& arguments : usages) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(line.run(arguments).exitCode, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(line.run({"--instance", a, "set", "no_such_variable=1"}).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(a)) << "a failed command stores no new instance";
    for (const char* command : {"set", "parameters", "set-parameters", "export", "import"}) {
        const auto help = line.run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.out, HasSubstr(std::string("fdtframe ")));
        EXPECT_THAT(help.out, HasSubstr(command));
    }
}

TEST_F(InstanceFileTest, AMissingSourceFileFailsWithoutTouchingTheInstance) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto before = frame::readWholeFile(a);
    for (const char* command : {"import", "set-parameters"}) {
        const auto result = run(a, {command, (folder / "missing").string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("cannot be opened"));
    }
    const auto notData = testsupport::writeFile(folder / "not-data", "no exported data");
    const auto result = run(a, {"import", notData.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(notData.string() + " holds no data that `export` writes"));
    EXPECT_EQ(frame::readWholeFile(a), before);
}

TEST_F(InstanceFileTest, ADamagedFileIsRefusedWithItsLineAndReasonAndNeverSavedOver) {
    const auto saved = frame::readWholeFile(uploadedInstance("saved.dtm"));
    ASSERT_THAT(saved, ::testing::StartsWith("# fdtframe instance: CRC-32 "));
    const auto old = withoutFirstLine(saved);
    // Each line ends with a line end: the count of line ends is the number of the last line.
    const std::string lastLine = std::to_string(std::count(old.begin(), old.end(), '\n'));
    using Damage = std::function<std::string(const std::string&)>;
    const struct {
        const char* damage;
        Damage apply;
        /// What a file saved with its checksum is refused for: any change shows.
        std::string checked;
        /// What it is refused for without the checksum line (written by hand, or by an older
        /// tool), and with one made again for the damaged text: the content tells.
        std::string unchecked;
    } cases[] = {
        {"no offline items counted",
         [](auto& text) { return withLineEnd(text, "\"FDTDATA_COUNT\" = I4 ", "0"); },
         "the file ends early or was changed",
         ": 'FDTDATA_NAME1' lies beyond the count of 0 items in 'FDTDATA_COUNT'"},
        {"a negative count",
         [](auto& text) { return withLineEnd(text, "\"FDTONLINEDATA_COUNT\" = I4 ", "-1"); },
         "the file ends early or was changed",
         ": the count of items '-1' is no number from 0 to 32767"},
        {"one bit of the version key's name",
         [](auto& text) { return replaced(text, "_VERSION\"", "_VERSIOF\""); },
         "line 1: the checksum does not match the content",
         "line 4: 'PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSIOF' is no key of a saved "
         "instance"},
        {"cut at a line end", [](auto& text) { return withoutLastLines(text, 3); },
         "the file ends early or was changed", "counted lacks its key 'FDTONLINEDATA_TYPE"},
        {"cut inside a line", [](auto& text) { return text.substr(0, text.size() - 10); },
         "the file ends early or was changed",
         "line " + lastLine + ": the file ends early, inside its last line"},
        {"one bit of a variable's name",
         [](auto& text) { return replaced(text, "pv_damping\"", "pv_dampino\""); },
         "line 1: the checksum does not match the content",
         ": the value of the variable 'pv_dampino' is stored without its attributes"},
        {"a key the instance does not have",
         [](auto& text) { return text + "\"FDTDATA_EXTRA\" = I4 1\n"; },
         "the file was changed or has more appended",
         "line " + std::to_string(std::stoi(lastLine) + 1) +
             ": 'FDTDATA_EXTRA' is no key of a saved instance"},
        {"a data-set state beyond its enumeration",
         [](auto& text) { return withLineEnd(text, "\"__TSY__DATASETSTATE\" = I4 ", "999"); },
         "the file was changed or has more appended",
         "line 2: the data-set state '999' is none of the DTM's states (0 to 4)"},
        {"a polling address no device has",
         [](auto& text) { return withLineEnd(text, "\"FDTDATA_DATA1\" = I4 ", "99"); },
         "the file was changed or has more appended",
         ": the stored polling address '99' is no address from 0 to 63"},
        {"a tag of a kilobyte",
         [](auto& text) {
             return withLineEnd(text, "\"FDTDATA_DATA2\" = BSTR ",
                                "\"" + std::string(1 << 10, 'T') + "\"");
         },
         "the file was changed or has more appended",
         ": the stored tag 'TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT...' "
         "(1024 bytes) is longer than the 32 characters of a device's tag"},
        // No value of a saved instance comes near that: it is refused before it is read whole.
        {"a tag of a megabyte",
         [](auto& text) {
             return withLineEnd(text, "\"FDTDATA_DATA2\" = BSTR ",
                                "\"" + std::string(1 << 20, 'T') + "\"");
         },
         "the file was changed or has more appended",
         "line " + std::to_string(lineOf(old, "\"FDTDATA_DATA2\"")) +
             ": the value of 'FDTDATA_DATA2' is longer than any value of a saved instance (more "
             "than 65536 bytes)"},
        // The DTM's DD has no variable of that name: the DTM would drop the value and the
        // attributes at its next save.
        {"a variable renamed with its attributes",
         [](auto& text) {
             return replaced(
                 replaced(text, "TSY\xE2\x80\xA0pv_damping\"", "TSY\xE2\x80\xA0pv_dampinx\""),
                 "TSY\xE2\x80\xA0pv_damping\xE2\x80\xA0", "TSY\xE2\x80\xA0pv_dampinx\xE2\x80\xA0");
         },
         "line 1: the checksum does not match the content",
         "line " + std::to_string(lineOf(old, "TSY\xE2\x80\xA0pv_damping\"")) +
             ": 'pv_dampinx' is no variable the DTM keeps of the device: the stored value would "
             "be lost at the next save"},
        // Its type takes no text.
        {"a text stored for a 4-byte integer",
         [](auto& text) {
             const auto index = itemIndex(text, "TSY\xE2\x80\xA0"
                                                "final_assembly_number");
             return withLineEnd(withLineEnd(text, "\"FDTDATA_TYPE" + index + "\" = ", "I4 8"),
                                "\"FDTDATA_DATA" + index + "\" = ", "BSTR \"abc\"");
         },
         "the file was changed or has more appended",
         "line " +
             std::to_string(lineOf(old, "\"FDTDATA_DATA" +
                                            itemIndex(old, "TSY\xE2\x80\xA0"
                                                           "final_assembly_number") +
                                            "\"")) +
             ": the stored value BSTR \"abc\" is a text, of another type than the variable "
             "'final_assembly_number' holds (a whole number)"},
        {"one bit of the checksum line's mark",
         [](auto& text) {
             return text.starts_with("# fdtframe instance")
                        ? replaced(text, "# fdtframe instance", "# fdtframe instancE")
                        : text;
         },
         "line 1: the first line is neither the checksum line nor \"PropertyBag 1\"", ""},
        {"the checksum line cut", [](auto& text) { return text.substr(0, 30); },
         "ends early, inside its checksum line", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const auto damagedOld = c.apply(old);
        // A damaged text saved again by a tool that made its checksum anew.
        std::optional<std::string> resealed;
        platform::com::ignoreErrors([&] {
            resealed = frame::InstanceFile::textOf(
                platform::com::PropertyBag::fromText(damagedOld, "damaged"));
        });
        std::vector<std::pair<std::string, std::string>> variants = {{c.apply(saved), c.checked}};
        if (!c.unchecked.empty()) {
            variants.emplace_back(damagedOld, c.unchecked);
            // The checksum line comes first: each line is one further down.
            if (resealed)
                variants.emplace_back(*resealed, lineFurtherDown(c.unchecked));
        }
        for (const auto& [content, reason] : variants) {
            const auto file = testsupport::writeFile(folder / "damaged.dtm", content);
            expectRefused(file, {{"parameters"}, {"set", "pv_damping=2.5"}, {"upload"}}, reason);
            std::filesystem::remove(file);
        }
    }
    // Refusals quote a stored value only in part: a megabyte of tag is no megabyte of message.
    const auto huge = testsupport::writeFile(
        folder / "huge.dtm",
        withLineEnd(old, "\"FDTDATA_DATA2\" = BSTR ", "\"" + std::string(1 << 20, 'T') + "\""));
    EXPECT_LT(run(huge, {"parameters"}).err.size(), 1000u);
    std::filesystem::remove(huge);
    // Without damage, a file without its checksum still loads, and gets one when it is saved.
    const auto unchecked = testsupport::writeFile(folder / "old.dtm", old);
    ASSERT_EQ(run(unchecked, {"set", "pv_damping=2.5"}).exitCode, 0);
    EXPECT_THAT(frame::readWholeFile(unchecked),
                ::testing::StartsWith("# fdtframe instance: CRC-32 "));
}

TEST_F(InstanceFileTest, AFileTheUserMayNotReplaceIsLeftAsItWasWithTheReason) {
    const auto readOnly = folder / "read-only.dtm";
    ASSERT_EQ(run(readOnly, {"set", "pv_damping=2.5"}).exitCode, 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const auto foreign = folder / "foreign.dtm";
    ASSERT_EQ(run(foreign, {"set", "pv_damping=2.5"}).exitCode, 0);
    ASSERT_EQ(::chmod(foreign.c_str(), 0666), 0);
    const uid_t stranger = ::geteuid() == 0 ? 65534 : ::geteuid();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(foreign.c_str(), stranger, stranger), 0);
    }
    for (const auto& [file, reason] :
         {std::pair{readOnly, std::string("is read-only (mode 0444): it is not replaced")},
          {foreign, "belongs to another user (uid 65534): it is not replaced"}}) {
        SCOPED_TRACE(file.string());
        if (file == foreign && ::geteuid() != 0)
            continue; // only a privileged user can give a file away
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        expectRefused(file, {{"set", "pv_damping=3.5"}, {"upload"}, {"import", file.string()}},
                      reason);
        EXPECT_EQ(damping(file), "2.5") << "it still reads";
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

/// Every writing command, refused ones included, removes beside its instance file only what a
/// save of the program's own left when it was killed, and no file of the user's, however like
/// such a file it looks.
TEST_F(InstanceFileTest, OnlyWhatAKilledSaveLeftIsRemovedNeverAFileOfTheUsers) {
    const auto source = uploadedInstance("source.dtm");
    const auto saved = frame::readWholeFile(source);
    const auto document = run(source, {"parameters"});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const auto documentFile = testsupport::writeFile(folder / "source.xml", document.out);
    const auto exported = folder / "source.export";
    ASSERT_EQ(run(source, {"export", exported.string()}).exitCode, 0);

    const struct {
        const char* what;
        bool exists;
        bool readOnly;
        std::vector<std::string> command;
        int exitCode;
    } commands[] = {
        {"new on a missing file", false, false, {"new"}, 0},
        {"set", true, false, {"set", "pv_damping=2.5"}, 0},
        {"upload", true, false, {"upload"}, 0},
        {"set-parameters", true, false, {"set-parameters", documentFile.string()}, 0},
        {"import", true, false, {"import", exported.string()}, 0},
        {"download", true, false, {"download", "pv_damping=3"}, 0},
        {"write", true, false, {"write"}, 0},
        {"set, refused on a read-only file", true, true, {"set", "pv_damping=2.5"}, 1},
        {"upload, refused on a read-only file", true, true, {"upload"}, 1},
    };
    // What a user may keep beside an instance: backups, notes, editor files, and files named as
    // the program's temporary files are, which are not the program's all the same.
    const std::vector<std::pair<std::string, std::string>> usersFiles = {
        {".pt.dtm.backup", saved},
        {".pt.dtm.before", "notes\n"},
        {".pt.dtm.a1B2c3", saved},
        {"pt.dtm~", saved},
        {".pt.dtm.swp", "swap"},
        {"#pt.dtm#", "autosave"},
        {".pt.dtm.fdtframe-save.N0tes1", "my notes\n"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const auto place = folder / "place";
        std::filesystem::remove_all(place);
        std::filesystem::create_directory(place);
        const auto file = place / "pt.dtm";
        if (c.exists)
            std::filesystem::copy_file(source, file);
        if (c.readOnly) {
            ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        }
        for (const auto& [name, content] : usersFiles)
            testsupport::writeFile(place / name, content);
        // One of the program's name and start, but also the user's under another name.
        const auto kept = testsupport::writeFile(place / "kept.dtm", saved);
        std::filesystem::create_hard_link(kept, place / ".pt.dtm.fdtframe-save.L1nked");
        const auto victim = testsupport::writeFile(place / "victim", saved);
        std::filesystem::create_symlink(victim, place / ".pt.dtm.fdtframe-save.Sym000");
        // A save in progress holds its file, also before it wrote anything.
        const auto held = testsupport::writeFile(place / ".pt.dtm.fdtframe-save.H0ld3r", saved);
        const frame::FileHandle holding(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(holding.get(), LOCK_EX), 0);
        const auto heldEmpty = testsupport::writeFile(place / ".pt.dtm.fdtframe-save.H0ld00", "");
        const frame::FileHandle holdingEmpty(::open(heldEmpty.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(holdingEmpty.get(), LOCK_EX), 0);
        // What a killed save left: the program's name, a start of an instance or nothing yet
        // (killed before it wrote), no holder.
        const auto stale =
            testsupport::writeFile(place / ".pt.dtm.fdtframe-save.St4le1", saved.substr(0, 100));
        const auto empty = testsupport::writeFile(place / ".pt.dtm.fdtframe-save.Empty0", "");

        const auto result = run(file, c.command);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;

        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_FALSE(std::filesystem::exists(empty));
        for (const auto& [name, content] : usersFiles)
            EXPECT_EQ(frame::readWholeFile(place / name), content) << name;
        EXPECT_EQ(frame::readWholeFile(place / ".pt.dtm.fdtframe-save.L1nked"), saved);
        EXPECT_TRUE(std::filesystem::is_symlink(place / ".pt.dtm.fdtframe-save.Sym000"));
        EXPECT_EQ(frame::readWholeFile(victim), saved);
        EXPECT_EQ(frame::readWholeFile(held), saved);
        EXPECT_TRUE(std::filesystem::exists(heldEmpty));
        if (c.readOnly) {
            EXPECT_EQ(frame::readWholeFile(file), saved);
        }
    }
    // A command that only reads the file leaves everything beside it alone.
    const auto again =
        testsupport::writeFile(folder / ".source.dtm.fdtframe-save.d4E5f6", saved.substr(0, 100));
    const auto emptyAgain = testsupport::writeFile(folder / ".source.dtm.fdtframe-save.e0E0e0", "");
    ASSERT_EQ(run(source, {"parameters"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(again));
    EXPECT_TRUE(std::filesystem::exists(emptyAgain));
}

TEST_F(InstanceFileTest, WhatIsNoFileIsRefusedWithTheSystemsReason) {
    const auto directory = folder / "directory.dtm";
    std::filesystem::create_directory(directory);
    for (const auto& [instance, reason] :
         {std::pair<std::filesystem::path, std::string>{directory, "is a directory"},
          {"/dev/zero", "is no regular file"}}) {
        SCOPED_TRACE(instance.string());
        const auto result = run(instance, {"set", "pv_damping=2.5"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(instance.string() + " " + reason));
        const auto compared = run(folder / "a.dtm", {"compare", instance.string()});
        // The first file is missing: compare finds no answer and names it.
        EXPECT_EQ(compared.exitCode, frame::kExitNotAnswered);
        EXPECT_THAT(compared.err,
                    HasSubstr("there is no instance file " + (folder / "a.dtm").string()));
        const auto other = folder / "other.dtm";
        ASSERT_EQ(run(other, {"set", "pv_damping=2"}).exitCode, 0);
        const auto comparedOther = run(other, {"compare", instance.string()});
        EXPECT_EQ(comparedOther.exitCode, frame::kExitNotAnswered);
        EXPECT_THAT(comparedOther.err, HasSubstr(instance.string() + " " + reason));
        std::filesystem::remove(other);
    }
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"directory.dtm"});
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(InstanceFileTest, ARefusedDocumentSourceOrValueChangesAndSavesNothing) {
    const auto file = uploadedInstance("pt.dtm");
    const auto shown = run(file, {"parameters"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto& document = shown.out;
    const auto descriptor = "<fdt:StringData string=\"LINE 3 PRESSURE\"/>";
    const struct {
        const char* damage;
        std::string from;
        std::string to;
        std::string reason;
    } documents[] = {
        {"damping beyond its range", "number=\"0.4\"", "number=\"500\"",
         "VARIABLE pv_damping: the value '500' is outside the range 0 to 32 s"},
        {"damping beyond any number", "number=\"0.4\"", "number=\"1e400\"",
         "VARIABLE pv_damping: the value '1e400' is no number"},
        {"polling address beyond 63", "slaveAddress=\"0\"", "slaveAddress=\"99\"",
         "the slave address '99' is outside the range 0 to 63"},
        {"negative polling address", "slaveAddress=\"0\"", "slaveAddress=\"-1\"",
         "the slave address '-1' is outside the range 0 to 63"},
        {"a fraction for an integer", "number=\"700123\"", "number=\"1.5\"",
         "VARIABLE final_assembly_number: the value '1.5' is no whole number"},
        {"a number for a text", std::string("\"packedAscii\">") + descriptor,
         "\"float\"><fdt:NumberData number=\"2.5\"/>",
         "VARIABLE descriptor: the value '2.5' is no text"},
        {"characters packed ASCII lacks", descriptor,
         "<fdt:StringData string=\"\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC\"/>",
         "VARIABLE descriptor: the value '\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC' holds '\xC3\xA4'"},
        {"a tag of 25 characters", "fdt:tag=\"PT-101\"", "fdt:tag=\"ABCDEFGHIJKLMNOPQRSTUVWXY\"",
         "the tag 'ABCDEFGHIJKLMNOPQRSTUVWXY' is longer than its 8 characters"},
        {"elements nested 100,000 deep", "<ExportedVariables>",
         "<ExportedVariables>" + repeated("<x>", 100000) + repeated("</x>", 100000),
         "XML Parser Error: Element 'x' is not allowed in element 'ExportedVariables'"},
    };
    for (const auto& c : documents) {
        SCOPED_TRACE(c.damage);
        const auto bad =
            testsupport::writeFile(folder / "bad.xml", replaced(document, c.from, c.to));
        expectRefused(file, {{"set-parameters", bad.string()}}, c.reason);
    }
    const auto directory = folder / "directory.xml";
    std::filesystem::create_directory(directory);
    for (const auto& [source, reason] :
         {std::pair<std::string, std::string>{directory.string(), "is a directory"},
          {"/dev/zero", "is no regular file"},
          {(folder / "missing").string(), "cannot be opened: No such file or directory"}}) {
        SCOPED_TRACE(source);
        expectRefused(file, {{"set-parameters", source}, {"import", source}}, reason);
    }

    const auto content = frame::readWholeFile(file);
    const auto device = line.device().state();
    for (const auto& edit : {"descriptor=\xC3\xA4\xC3\xB6\xC3\xBC", "tag=TAG~{}"}) {
        const auto download = run(file, {"download", edit});
        EXPECT_EQ(download.exitCode, 2);
        EXPECT_THAT(download.err, HasSubstr("which HART packed ASCII cannot carry"));
    }
    EXPECT_EQ(line.device().state().descriptor, device.descriptor) << "nothing reached the device";
    EXPECT_EQ(line.device().state().tag, device.tag);
    EXPECT_EQ(frame::readWholeFile(file), content);
}

TEST_F(InstanceFileTest, ValuesNoDeviceCanHoldAreRefusedInEveryPathWithTheirCause) {
    const auto file = uploadedInstance("pt.dtm");
    const auto content = frame::readWholeFile(file);
    const auto device = line.device().state();
    const struct {
        std::vector<std::string> command;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"set", "final_assembly_number=1e30"},
         2,
         "VARIABLE final_assembly_number: the value '1e30' does not fit its 3 bytes "
         "(0 to 16777215)"},
        {{"set", "final_assembly_number=16777216"}, 2, "does not fit its 3 bytes (0 to 16777215)"},
        {{"set", "display_contrast=9"}, 2, "is out of the range of 'display_contrast' (-5 to 5)"},
        {{"set", "display_update_interval=-1e30"},
         2,
         "'-1e30' is out of the range of 'display_update_interval' (0.1 to 10 s)"},
        {{"verify", "--set", "final_assembly_number=1e30"}, 2, "(0 to 16777215)"},
        {{"download", "display_update_interval=1e30"}, 2, "'1e30' is out of the range"},
        {{"set", "pv_damping=inf"}, 2, "'inf' is no number for 'pv_damping'"},
        {{"set", "date=1899-12-31"},
         2,
         "'1899-12-31' is outside the dates 'date' can hold (1900-01-01 to 2155-12-31)"},
        {{"verify", "--mode"}, 2, "fdtframe verify: --mode needs a value"},
        {{"verify", "--set"}, 2, "fdtframe verify: --set needs a value"},
        {{"verify", "--mode", "1", "--mode", "2"}, 2, "--mode is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        const auto result = run(file, c.command);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_EQ(frame::readWholeFile(file), content);
    }
    EXPECT_EQ(line.device().state().finalAssemblyNumber, device.finalAssemblyNumber);
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"pt.dtm"});

    // A stored tag the DTM refuses is no fault of an edit; an edit of the tag mends it. The
    // DTM's copy it connects with and the variable's hold it alike.
    const auto tagIndex = itemIndex(content, valueItem("tag"));
    const auto tagged = testsupport::writeFile(
        folder / "tagged.dtm",
        frame::InstanceFile::textOf(platform::com::PropertyBag::fromText(withLineEnd(
            withLineEnd(withoutFirstLine(content), "\"FDTDATA_DATA2\" = BSTR ", "\"ABCDEFGHIJKL\""),
            "\"FDTDATA_DATA" + tagIndex + "\" = BSTR ", "\"ABCDEFGHIJKL\""))));
    const auto stored = frame::readWholeFile(tagged);
    const auto refused = run(tagged, {"set", "pv_damping=2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("the DTM refused the edits for what the stored instance "
                                       "holds: the tag 'ABCDEFGHIJKL' is longer than its 8"));
    EXPECT_EQ(frame::readWholeFile(tagged), stored);
    EXPECT_EQ(run(tagged, {"set", "tag=NEWTAG"}).exitCode, 0);
}

/// Every stored value, of the offline data and of the DTM's copy of the device's values alike,
/// is checked as its variable's type demands: a name no variable has, a value of another type
/// than its variable's whatever its type code says, or a copy of the address that disagrees with
/// the other, is refused when the file is loaded, with its line (the DTM would drop or replace
/// it without a word); a value of the right type that the variable cannot take loads, so that
/// `set` can mend it, and is named by `verify` and refused by `download` before any request
/// reaches the device.
TEST_F(InstanceFileTest, EveryStoredValueIsCheckedAsItsVariablesTypeDemands) {
    const auto file = uploadedInstance("pt.dtm");
    const auto saved = frame::readWholeFile(file);
    // The device's values in the file are too old for the DTM to keep any: each is checked all
    // the same, and the file as saved loads.
    line.clock().advance(std::chrono::hours(1));
    ASSERT_EQ(run(file, {"parameters"}).exitCode, 0);
    using Edit = std::function<std::string(const std::string&)>;
    // The item `name` given another value, with the type code to match.
    const auto withItem = [&](const std::string& list, const std::string& name, int code,
                              const std::string& value) -> Edit {
        return [=](const std::string& text) {
            const auto index = indexIn(text, list, name);
            return withLineEnd(withLineEnd(text, "\"" + list + "_TYPE" + index + "\" = ",
                                           "I4 " + std::to_string(code)),
                               "\"" + list + "_DATA" + index + "\" = ", value);
        };
    };
    const auto key = [&](const std::string& list, const std::string& part,
                         const std::string& item) {
        return "\"" + list + "_" + part + indexIn(saved, list, item) + "\"";
    };
    struct Refused {
        std::string edit;
        Edit apply;
        std::string key;
        std::string reason;
    };
    std::vector<Refused> refused;
    // A value of another type than its variable's, with the type code to match.
    const char* const whole = "a whole number";
    const char* const real = "a floating-point number";
    const char* const text = "a text";
    const struct {
        const char* list;
        const char* variable;
        int code;
        const char* stored;
        /// The stored value as the message shows it.
        const char* shown;
        const char* kind;
        const char* variableKind;
    } retyped[] = {
        {"FDTDATA", "descriptor", 5, "R8 1.5", "R8 1.5", real, text},
        {"FDTONLINEDATA", "descriptor", 5, "R8 1.5", "R8 1.5", real, text},
        {"FDTDATA", "tag", 3, "I4 1", "I4 1", whole, text},
        {"FDTDATA", "date", 8, "BSTR \"2024-02-28\"", "BSTR \"2024-02-28\"", text, whole},
        {"FDTDATA", "final_assembly_number", 5, "R8 1e30", "R8 1e+30", real, whole},
        {"FDTDATA", "final_assembly_number", 5, "R8 0.5", "R8 0.5", real, whole},
        {"FDTDATA", "pv_damping", 3, "I4 1", "I4 1", whole, real},
        {"FDTDATA", "pv_damping", 8, "BSTR \"1.5\"", "BSTR \"1.5\"", text, real},
        {"FDTDATA", "pressure_unit", 4, "R4 12.5", "R4 12.5", real, whole},
    };
    for (const auto& r : retyped) {
        const std::string list = r.list;
        refused.push_back({list + " " + r.variable + " = " + r.stored,
                           withItem(list, valueItem(r.variable), r.code, r.stored),
                           key(list, "DATA", valueItem(r.variable)),
                           std::string("the stored ") +
                               (list == "FDTONLINEDATA" ? "device value " : "value ") + r.shown +
                               " is " + r.kind + ", of another type than the variable '" +
                               r.variable + "' holds (" + r.variableKind + ")"});
    }
    refused.insert(
        refused.end(),
        {
            // The DTM connects with its address items, and sets the variables from them.
            {"the tag variable unlike the tag the DTM connects with",
             withItem("FDTDATA", valueItem("tag"), 8, "BSTR \"PT-999  \""),
             key("FDTDATA", "DATA", valueItem("tag")),
             "the stored value BSTR \"PT-999  \" of the variable 'tag' disagrees with the stored "
             "TAGNAME BSTR \"PT-101  \" at line " +
                 std::to_string(lineOf(saved, key("FDTDATA", "DATA", "TAGNAME"))) +
                 ", the copy the DTM connects with"},
            {"the tag it connects with unlike the variable",
             withItem("FDTDATA", "TAGNAME", 8, "BSTR \"PT-999\""),
             key("FDTDATA", "DATA", valueItem("tag")),
             "the stored value BSTR \"PT-101  \" of the variable 'tag' disagrees with the stored "
             "TAGNAME BSTR \"PT-999\""},
            {"the polling address variable unlike the address the DTM connects with",
             withItem("FDTDATA", valueItem("polling_address"), 3, "I4 5"),
             key("FDTDATA", "DATA", valueItem("polling_address")),
             "the stored value I4 5 of the variable 'polling_address' disagrees with the stored "
             "POLLADDRESS I4 0 at line " +
                 std::to_string(lineOf(saved, key("FDTDATA", "DATA", "POLLADDRESS")))},
            {"a device value renamed with its attributes",
             [](const std::string& text) {
                 const auto at = text.find("\"FDTONLINEDATA_COUNT\"");
                 return text.substr(0, at) +
                        replaced(replaced(text.substr(at), valueItem("descriptor") + "\"",
                                          valueItem("descriptoz") + "\""),
                                 attributesItem("descriptor"), attributesItem("descriptoz"));
             },
             key("FDTONLINEDATA", "NAME", valueItem("descriptor")),
             "the DTM takes no device value 'descriptoz' (BSTR \"LINE 3 PRESSURE \")"},
            {"a damaged attribute name in the device's values",
             [&](const std::string& text) {
                 const auto data = key("FDTONLINEDATA", "DATA", attributesItem("message"));
                 return replaced(text, data + " = BSTR \"\\0Avai", data + " = BSTR \"\\0Avaj");
             },
             key("FDTONLINEDATA", "DATA", attributesItem("message")),
             "the attributes of the variable 'message' are damaged: 'Avaj"},
            {"a giver of no known code",
             [&](const std::string& text) {
                 const auto data = key("FDTDATA", "DATA", attributesItem("pv_damping"));
                 const auto giver = text.find("Givr\xE2\x80\xA0", text.find(data));
                 return text.substr(0, giver) + "Givr\xE2\x80\xA0Q" + text.substr(giver + 8);
             },
             key("FDTDATA", "DATA", attributesItem("pv_damping")),
             "the attributes of the variable 'pv_damping' are damaged: the giver 'Q' is not N, D "
             "or U"},
        });
    for (const auto& c : refused) {
        SCOPED_TRACE(c.edit);
        const auto content = resealed(saved, c.apply);
        const auto damaged = testsupport::writeFile(folder / "damaged.dtm", content);
        line.device().clearLog();
        expectRefused(damaged, {{"parameters"}, {"download"}},
                      damaged.string() + ", line " + std::to_string(lineOf(content, c.key)) + ": " +
                          c.reason);
        EXPECT_TRUE(line.device().requestLog().empty()) << "nothing reached the device";
        std::filesystem::remove(damaged);
    }
    // A file of a version that did not store who gave the values loads: the DTM infers them.
    const auto older = testsupport::writeFile(
        folder / "older.dtm", resealed(saved, [](std::string text) {
            const std::string field = "Givr\xE2\x80\xA0";
            for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at))
                text.erase(at, text.find("\\0", at) + 2 - at);
            return text;
        }));
    ASSERT_EQ(frame::readWholeFile(older).find("Givr"), std::string::npos);
    const auto loaded = run(older, {"set", "message=OLDER"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_NE(frame::readWholeFile(older).find("Givr"), std::string::npos);
    // Copies that differ only in the blanks that fill a device's field name one tag.
    const auto unfilled = testsupport::writeFile(
        folder / "unfilled.dtm",
        resealed(saved, withItem("FDTDATA", "TAGNAME", 8, "BSTR \"PT-101\"")));
    const auto unfilledRun = run(unfilled, {"parameters"});
    EXPECT_EQ(unfilledRun.exitCode, 0) << unfilledRun.err;

    const struct {
        const char* edit;
        std::string variable;
        std::string stored;
        /// Edits that give the variable a value it takes.
        std::vector<std::string> mend;
    } invalid[] = {
        {"a character packed ASCII lacks",
         "descriptor",
         "BSTR \"LINE~3 PRESSURE \"",
         {"descriptor=LINE 3"}},
        // The scaled unit is the user's to give only while scaling is on.
        {"an enumeration value outside its list",
         "scaled_unit",
         "I4 999",
         {"scaling_mode=Linear", "scaled_unit=%"}},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.edit);
        const auto content = resealed(saved, [&](const std::string& text) {
            return withLineEnd(text, key("FDTDATA", "DATA", valueItem(c.variable)) + " = ",
                               c.stored);
        });
        const auto stored = testsupport::writeFile(folder / "invalid.dtm", content);
        const auto verified = run(stored, {"verify"});
        EXPECT_EQ(verified.exitCode, 1) << verified.err;
        const auto named = "Variable : " + c.variable + " - HAS INVALID VALUE";
        EXPECT_THAT(verified.out, HasSubstr(named));
        line.device().clearLog();
        const auto download = run(stored, {"download"});
        EXPECT_EQ(download.exitCode, 1);
        EXPECT_THAT(download.err,
                    HasSubstr("cannot go to the device as they are, and nothing was sent"));
        EXPECT_THAT(download.err, HasSubstr(named));
        EXPECT_TRUE(line.device().requestLog().empty()) << "no request before the refusal";
        EXPECT_EQ(frame::readWholeFile(stored), content);
        std::vector<std::string> mend{"set"};
        mend.insert(mend.end(), c.mend.begin(), c.mend.end());
        const auto mended = run(stored, mend);
        ASSERT_EQ(mended.exitCode, 0) << mended.err;
        const auto downloaded = run(stored, {"download"});
        EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
        std::filesystem::remove(stored);
    }

    // A date no calendar has (31 February) is stored in the type of a date: the file loads, the
    // document shows it as display text only, and `set` mends it all the same.
    const auto impossible = testsupport::writeFile(
        folder / "date.dtm",
        resealed(saved, withItem("FDTDATA", valueItem("date"), 3,
                                 "I4 " + std::to_string(31 * 65536 + 2 * 256 + 124))));
    const auto named = run(impossible, {"verify"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_THAT(named.out, HasSubstr("Variable : date - HAS INVALID VALUE"));
    const auto mended = run(impossible, {"set", "date=2024-02-28"});
    ASSERT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(mended.out, "date = 2024-02-28\n");
    EXPECT_EQ(run(impossible, {"verify"}).exitCode, 0);
    const auto downloaded = run(impossible, {"download"});
    EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
    EXPECT_EQ(line.device().state().date, (devices::sim::HartDate{28, 2, 124}));
}

/// A command that exits with a failure leaves the instance file as it was: here the DTM takes
/// data whose descriptor holds U+FFFE, a character no document can carry, and the frame refuses
/// the documents the DTM makes of it.
TEST_F(InstanceFileTest, ACommandThatFailsLeavesTheFileAsItWas) {
    const auto file = uploadedInstance("pt.dtm");
    const auto exported = folder / "pt.export";
    ASSERT_EQ(run(file, {"export", exported.string()}).exitCode, 0);
    const std::string nonCharacter = "\xEF\xBF\xBE";
    // Exported data: their length in four bytes, then the bag's text.
    auto text = frame::readWholeFile(exported).substr(4);
    text = replaced(text, "LINE 3 PRESSURE", "LINE 3 PRES" + nonCharacter + "URE");
    std::string length(4, '\0');
    for (int i = 0; i < 4; ++i)
        length[i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    const auto data = testsupport::writeFile(folder / "bad.export", length + text);
    const auto content = frame::readWholeFile(file);
    const auto imported = run(file, {"import", data.string()});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_THAT(imported.err,
                HasSubstr("the instance file " + file.string() + " is left as it was"));
    EXPECT_EQ(frame::readWholeFile(file), content);

    // A file that holds such a value already (its checksum made anew): a later command that
    // fails on it saves nothing either.
    const auto holding = resealed(content, [&](const std::string& body) {
        return replaced(body, "LINE 3 PRESSURE", "LINE 3 PRES" + nonCharacter + "URE");
    });
    testsupport::writeFile(file, holding);
    const auto set = run(file, {"set", "pv_damping=3"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_THAT(set.err, Not(HasSubstr("saved the instance")));
    EXPECT_EQ(frame::readWholeFile(file), holding);
}

/// A command that fails gives nothing of what it made: no document or values on stdout, and an
/// output file that was there stays as it was, with nothing left beside it.
TEST_F(InstanceFileTest, ACommandThatFailsPrintsNothingAndLeavesItsTargetAsItWas) {
    const auto good = uploadedInstance("good.dtm");
    // A value no parameter document can carry: the frame refuses the DTM's documents.
    const auto file = testsupport::writeFile(
        folder / "pt.dtm", resealed(frame::readWholeFile(good), [](const std::string& body) {
            return replaced(body, "LINE 3 PRESSURE", "LINE 3 PRES\xEF\xBF\xBEURE");
        }));
    const auto target = folder / "pt.export";
    ASSERT_EQ(run(good, {"export", target.string()}).exitCode, 0);
    const auto exported = frame::readWholeFile(target);
    const auto before = testsupport::fileNames(folder);
    const std::vector<std::string> commands[] = {
        {"export", target.string()}, {"parameters"},    {"upload"},
        {"read", "pv_damping"},      {"document", "1"}, {"channels"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const auto result = run(file, command);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr("the document is refused"));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(frame::readWholeFile(target), exported);
        EXPECT_EQ(testsupport::fileNames(folder), before);
    }
}

/// An export writes beside its target, as a save does; what an export that was killed left there
/// goes with the next one, and only that.
TEST_F(InstanceFileTest, TheNextExportRemovesWhatAKilledOneLeftNeverAFileOfTheUsers) {
    const auto file = uploadedInstance("pt.dtm");
    const auto target = folder / "pt.export";
    ASSERT_EQ(run(file, {"export", target.string()}).exitCode, 0);
    const auto exported = frame::readWholeFile(target);
    // Killed while it wrote, and before it wrote anything.
    const auto killed =
        testsupport::writeFile(folder / ".pt.export.fdtframe-save.K1lled", exported.substr(0, 40));
    const auto empty = testsupport::writeFile(folder / ".pt.export.fdtframe-save.Empty0", "");
    // Of the program's naming, but not of an export: the user's, or an instance's save.
    const std::vector<std::pair<std::string, std::string>> kept = {
        {".pt.export.fdtframe-save.N0tes1", "my notes\n"},
        {".pt.export.fdtframe-save.Inst4n", frame::readWholeFile(file)},
        {".pt.export.backup", exported},
    };
    for (const auto& [name, content] : kept)
        testsupport::writeFile(folder / name, content);

    const auto again = run(file, {"export", target.string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_FALSE(std::filesystem::exists(empty));
    for (const auto& [name, content] : kept)
        EXPECT_EQ(frame::readWholeFile(folder / name), content) << name;
    EXPECT_EQ(frame::readWholeFile(target), exported);
}

/// A command that may change the device changes the instance too (its marks and its record of
/// the device): a file it cannot save into is refused before the device is asked anything, with
/// values of the command's own or without, and so is a window of a function that reaches the
/// device.
TEST_F(InstanceFileTest, ACommandThatMayChangeTheDeviceRefusesAFileItCannotSaveBeforeAnyRequest) {
    const auto file = uploadedInstance("reference.dtm");
    ASSERT_EQ(run(file, {"set", "pv_damping=2.5"}).exitCode, 0);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    line.device().clearLog();
    const auto picture = (folder / "online.png").string();
    expectRefused(file,
                  {{"download"},
                   {"write"},
                   {"download", "pv_damping=3"},
                   {"open", "64", "--screenshot", picture}},
                  "is read-only (mode 0444)");
    EXPECT_TRUE(line.device().requestLog().empty());
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
}

/// A value changed after the file was saved, to another of the same length, is refused by the
/// checksum alone: every other check lets it through.
TEST_F(InstanceFileTest, AChangedValueUnderAChecksumThatNoLongerMatchesIsRefused) {
    const auto saved = frame::readWholeFile(uploadedInstance("saved.dtm"));
    const auto index = indexIn(saved, "FDTDATA", valueItem("pv_damping"));
    const auto changed = withLineEnd(saved, "\"FDTDATA_DATA" + index + "\" = ", "R4 0.5");
    ASSERT_NE(changed, saved);
    ASSERT_EQ(changed.size(), saved.size());
    const auto file = testsupport::writeFile(folder / "changed.dtm", changed);
    expectRefused(file, {{"parameters"}, {"set", "display_decimals=3"}},
                  "line 1: the checksum does not match the content");
    const auto verified = run(file, {"verify"});
    EXPECT_EQ(verified.exitCode, frame::kExitNotAnswered);
    EXPECT_EQ(verified.out, "");
}

TEST_F(InstanceFileTest, VerifyFindsAStoredValueNoDeviceTakesAndSetMendsIt) {
    const auto file = uploadedInstance("pt.dtm");
    const auto content = frame::readWholeFile(file);
    for (const char* number : {"inf", "-inf", "nan:7FC00000"}) {
        SCOPED_TRACE(number);
        // The stored damping, as a hand or another tool may have left it, with the file's
        // checksum made again.
        const auto bag = platform::com::PropertyBag::fromText(withoutFirstLine(content));
        auto text = bag.toText();
        const auto item = text.find("BSTR \"TSY\xE2\x80\xA0pv_damping\"\n");
        ASSERT_NE(item, std::string::npos);
        const auto data = text.find("_DATA", item);
        const auto value = text.find("= R4 ", data) + 5;
        text.replace(value, text.find('\n', value) - value, number);
        testsupport::writeFile(
            file, frame::InstanceFile::textOf(platform::com::PropertyBag::fromText(text)));
        const auto verified = run(file, {"verify"});
        EXPECT_EQ(verified.exitCode, 1) << verified.err;
        EXPECT_THAT(verified.out, HasSubstr("Variable : pv_damping - HAS INVALID VALUE"));
        // The document shows such a number as display text only; `set` mends it all the same.
        const auto mended = run(file, {"set", "pv_damping=2"});
        EXPECT_EQ(mended.exitCode, 0) << mended.err;
        EXPECT_EQ(run(file, {"verify"}).exitCode, 0);
    }
}

TEST_F(InstanceFileTest, PackedAsciiIsStoredInTheCapitalsTheDeviceGetsWhateverThePath) {
    const auto file = uploadedInstance("pt.dtm");
    const auto shown = run(file, {"parameters"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto lower = testsupport::writeFile(
        folder / "lower.xml",
        replaced(shown.out, "string=\"LINE 3 PRESSURE\"", "string=\"line 4 pressure\""));
    const auto written = run(file, {"set-parameters", lower.string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_THAT(run(file, {"parameters"}).out, HasSubstr("string=\"LINE 4 PRESSURE"));
    ASSERT_EQ(run(file, {"set", "message=a small one"}).exitCode, 0);
    ASSERT_EQ(run(file, {"download"}).exitCode, 0);
    // What the device holds now is what the instance holds.
    EXPECT_EQ(line.device().state().descriptor.substr(0, 15), "LINE 4 PRESSURE");
    EXPECT_EQ(line.device().state().message.substr(0, 11), "A SMALL ONE");
    EXPECT_THAT(run(file, {"parameters"}).out, HasSubstr("string=\"A SMALL ONE"));
}

TEST_F(InstanceFileTest, AParameterDocumentOfThePreviousVersionIsImported) {
    const auto a = folder / "a.dtm";
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto document = run(a, {"parameters"});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    ASSERT_THAT(document.out, HasSubstr(" classificationId=\"pressure\""));
    // The previous version named the device type's classification "classification".
    const auto previous = testsupport::writeFile(
        folder / "previous.xml",
        replaced(document.out, " classificationId=\"pressure\"", " classification=\"pressure\""));
    const auto c = folder / "c.dtm";
    const auto imported = run(c, {"set-parameters", previous.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(damping(c), "2.5");
    EXPECT_THAT(run(c, {"parameters"}).out, HasSubstr(" classificationId=\"pressure\""));
}

TEST_F(InstanceFileTest, AFailedUploadLeavesTheStoredInstanceAsItWas) {
    const auto file = uploadedInstance("pt.dtm");
    const auto content = frame::readWholeFile(file);
    line.device().busy(devices::sim::SimHartDevice::kForever);
    const auto upload = run(file, {"upload"});
    EXPECT_EQ(upload.exitCode, 1);
    EXPECT_THAT(upload.err, HasSubstr("is left as it was"));
    EXPECT_EQ(frame::readWholeFile(file), content);
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"pt.dtm"});
}

TEST_F(InstanceFileTest, APlantedLinkIsNeverFollowedAndALinkedInstanceIsSavedAtItsTarget) {
    const auto store = folder / "store";
    std::filesystem::create_directory(store);
    const auto real = store / "real.dtm";
    ASSERT_EQ(run(real, {"set", "pv_damping=2.5"}).exitCode, 0);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const auto link = folder / "link.dtm";
    std::filesystem::create_symlink(real, link);
    const auto victim = testsupport::writeFile(folder / "victim", "not an instance");
    for (const auto& planted : {folder / "link.dtm.tmp", store / "real.dtm.tmp"})
        std::filesystem::create_symlink(victim, planted);
    const auto inFolder = testsupport::fileNames(folder);
    const auto inStore = testsupport::fileNames(store);

    const auto set = run(link, {"set", "pv_damping=3.5"});
    ASSERT_EQ(set.exitCode, 0) << set.err;

    EXPECT_EQ(frame::readWholeFile(victim), "not an instance");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(damping(real), "3.5");
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the file keeps its permissions";
    EXPECT_EQ(testsupport::fileNames(folder), inFolder);
    EXPECT_EQ(testsupport::fileNames(store), inStore);
}

TEST_F(InstanceFileTest, ACommandThatRunsNoStoredInstanceRefusesTheFile) {
    const auto a = folder / "a.dtm";
    for (const char* command : {"hart", "version", "info"}) {
        SCOPED_TRACE(command);
        const auto result = run(a, {command});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr("--instance " + a.string() + " is not used here"));
    }
    EXPECT_FALSE(std::filesystem::exists(a));
    // verify and document run the stored instance, and only read it.
    const auto missing = run(a, {"verify"});
    EXPECT_EQ(missing.exitCode, frame::kExitNotAnswered);
    EXPECT_THAT(missing.err, HasSubstr("there is no instance file"));
    ASSERT_EQ(run(a, {"set", "pv_damping=2.5"}).exitCode, 0);
    const auto content = frame::readWholeFile(a);
    const auto verified = run(a, {"verify", "--set", "pv_damping=7"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(run(a, {"document", "1"}).exitCode, 0);
    EXPECT_EQ(frame::readWholeFile(a), content);
}

/// Two processes edit one instance file at the same moment, again and again, each its own
/// variable: every edit a run acknowledged (exit code 0) is in the file afterwards, the other
/// process's included.
TEST(InstanceFileLock, TwoProcessesSavingOneFileNeverLoseAnAcknowledgedEdit) {
    const auto folder = testsupport::makeTempDir("locked");
    const auto file = folder / "shared.dtm";
    // The message and the descriptor hold values once the device was read.
    ASSERT_EQ(testsupport::runFdtframe({"-q", "--instance", file.string(), "upload"}).exitCode, 0);
    const auto edit = [&](const std::string& assignment) {
        const pid_t child = ::fork();
        if (child == 0) {
            const auto result =
                testsupport::runFdtframe({"--instance", file.string(), "set", assignment});
            std::_Exit(result.exitCode);
        }
        return child;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        char alpha[16];
        char bravo[16];
        std::snprintf(alpha, sizeof alpha, "ALPHA %02d", round);
        std::snprintf(bravo, sizeof bravo, "BRAVO %02d", round);
        const pid_t first = edit(std::string("message=") + alpha);
        const pid_t second = edit(std::string("descriptor=") + bravo);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        EXPECT_EQ(exitCodeOf(first), 0);
        EXPECT_EQ(exitCodeOf(second), 0);
        const auto stored = frame::readWholeFile(file);
        EXPECT_THAT(stored, HasSubstr(alpha));
        EXPECT_THAT(stored, HasSubstr(bravo));
    }
    EXPECT_EQ(testsupport::fileNames(folder), std::vector<std::string>{"shared.dtm"});
}

/// No command writes its output over its own instance file, under whatever name it is given:
/// each is refused as a usage error, and the file stays as it was.
TEST_F(InstanceFileTest, NoOutputOfACommandGoesOverItsInstanceFile) {
    const auto file = uploadedInstance("own.dtm");
    const auto content = frame::readWholeFile(file);
    const auto link = folder / "link.png";
    std::filesystem::create_symlink(file, link);
    const auto linkedFolder = folder / "linked folder";
    std::filesystem::create_directory_symlink(folder, linkedFolder);
    const auto hardLink = folder / "hard.png";
    std::filesystem::create_hard_link(file, hardLink);
    const auto pictures = folder / "pictures";
    std::filesystem::create_directory(pictures);
    std::filesystem::create_symlink(file, pictures / "function1.bmp");
    for (const auto& target : {file, link, linkedFolder / "own.dtm", hardLink}) {
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"open", "4096", "--screenshot", target.string()},
                 {"export", target.string()},
             }) {
            SCOPED_TRACE(::testing::PrintToString(command));
            const auto result = run(file, command);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_THAT(result.err, HasSubstr("is the instance file itself"));
            EXPECT_EQ(frame::readWholeFile(file), content);
        }
    }
    const auto document = run(file, {"document", "1", "--pictures", pictures.string()});
    EXPECT_EQ(document.exitCode, 2);
    EXPECT_THAT(document.err, HasSubstr("function1.bmp is the instance file"));
    EXPECT_EQ(frame::readWholeFile(file), content);

    // A file not there yet, and a link that leads to where it will be.
    const auto missing = folder / "missing.dtm";
    const auto dangling = folder / "dangling.png";
    std::filesystem::create_symlink(missing, dangling);
    const auto refused = run(missing, {"open", "4096", "--screenshot", dangling.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // stdout or stderr into a file the command reads, as a shell's ">>" makes them: its own
    // instance file, the other one of a compare, the data an import reads or the document
    // set-parameters reads.
    const auto other = folder / "other.dtm";
    std::filesystem::copy_file(file, other);
    const auto data = folder / "own.export";
    ASSERT_EQ(run(file, {"export", data.string()}).exitCode, 0);
    const auto parameters = run(file, {"parameters"});
    ASSERT_EQ(parameters.exitCode, 0) << parameters.err;
    const auto parameterDocument = testsupport::writeFile(folder / "own.xml", parameters.out);
    const struct {
        const char* what;
        std::filesystem::path into;
        int stream;
        std::vector<std::string> command;
    } appended[] = {
        {"stdout into its own", file, STDOUT_FILENO, {"parameters"}},
        {"stderr into its own", file, STDERR_FILENO, {"parameters"}},
        {"compare, stdout into the other", other, STDOUT_FILENO, {"compare", other.string()}},
        {"compare, stderr into the other", other, STDERR_FILENO, {"compare", other.string()}},
        {"import, stderr into its data", data, STDERR_FILENO, {"import", data.string()}},
        {"import, the events into its data",
         data,
         STDERR_FILENO,
         {"--events", "import", data.string()}},
        {"import, stdout into its data", data, STDOUT_FILENO, {"import", data.string()}},
        {"set-parameters, stderr into its document",
         parameterDocument,
         STDERR_FILENO,
         {"set-parameters", parameterDocument.string()}},
        {"set-parameters, the events into its document",
         parameterDocument,
         STDERR_FILENO,
         {"--events", "set-parameters", parameterDocument.string()}},
    };
    for (const auto& c : appended) {
        SCOPED_TRACE(c.what);
        const auto into = frame::readWholeFile(c.into);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(::open(c.into.c_str(), O_WRONLY | O_APPEND), c.stream);
            std::vector<std::string> arguments{"--instance", file.string()};
            arguments.insert(arguments.end(), c.command.begin(), c.command.end());
            std::_Exit(runOnStandardStreams(arguments));
        }
        EXPECT_EQ(exitCodeOf(child), 2);
        EXPECT_EQ(frame::readWholeFile(file), content);
        EXPECT_EQ(frame::readWholeFile(c.into), into);
    }

    // A run whose stdout is another run's save in progress, which becomes the instance file
    // while the run waits for the file: it is judged again once the run holds the file.
    const auto saving = testsupport::writeFile(folder / ".own.dtm.fdtframe-save.Sav1ng", content);
    frame::FileHandle holding(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holding.get(), LOCK_EX), 0);
    ChildWithStderr reader([&] {
        holding.reset();
        ::dup2(::open(saving.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
        return runOnStandardStreams({"--instance", file.string(), "parameters"});
    });
    auto err = reader.untilWaiting();
    EXPECT_THAT(err, HasSubstr("waiting for " + file.string()));
    std::filesystem::rename(saving, file);
    holding.reset();
    EXPECT_EQ(reader.exitCode(err), 2);
    EXPECT_THAT(err, HasSubstr("stdout goes into the instance file " + file.string()));
    EXPECT_EQ(frame::readWholeFile(file), content);
}

/// Each command that may write the instance file says on stderr what it did to it; one that
/// only reads it says nothing of it.
TEST_F(InstanceFileTest, EachCommandThatMayWriteTheFileSaysWhatItDidToIt) {
    const auto source = uploadedInstance("source.dtm");
    const auto document =
        testsupport::writeFile(folder / "source.xml", run(source, {"parameters"}).out);
    const auto exported = folder / "source.export";
    ASSERT_EQ(run(source, {"export", exported.string()}).exitCode, 0);
    const auto file = folder / "pt.dtm";
    const struct {
        std::vector<std::string> command;
        std::string says;
    } cases[] = {
        {{"new"}, "fdtframe new: created the instance file " + file.string() + "\n"},
        {{"set", "pv_damping=2.5"}, "fdtframe set: saved the instance in " + file.string() + "\n"},
        {{"upload"}, "fdtframe upload: saved the instance in " + file.string() + "\n"},
        {{"set-parameters", document.string()},
         "fdtframe set-parameters: saved the instance in " + file.string() + "\n"},
        {{"import", exported.string()},
         "fdtframe import: saved the instance in " + file.string() + "\n"},
        {{"download", "pv_damping=3"},
         "fdtframe download: saved the new value of pv_damping in " + file.string() +
             " before sending anything"},
        {{"download"}, "fdtframe download: saved the instance in " + file.string() + "\n"},
        {{"set", "pv_damping=4"}, "fdtframe set: saved the instance in " + file.string() + "\n"},
        {{"write"}, "fdtframe write: saved the instance in " + file.string() + "\n"},
        // Nothing left to write.
        {{"write"}, "fdtframe write: the instance file " + file.string() + " is left as it was\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        const auto result = run(file, c.command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.says));
    }
    for (const auto& command : std::vector<std::vector<std::string>>{{"parameters"}, {"verify"}}) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const auto result = run(file, command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.err, Not(HasSubstr(file.string())));
    }
    // Also when what it was to write cannot be read.
    const auto directory = folder / "directory.xml";
    std::filesystem::create_directory(directory);
    const auto fifo = folder / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto large = testsupport::writeFile(folder / "large.xml", "");
    std::filesystem::resize_file(large, frame::InstanceReader::kMaxBagBytes + 1);
    for (const auto& source : {folder / "missing.xml", directory, fifo, large})
        for (const char* command : {"set-parameters", "import"}) {
            SCOPED_TRACE(std::string(command) + " " + source.string());
            const auto unread = run(file, {command, source.string()});
            EXPECT_EQ(unread.exitCode, 1);
            EXPECT_THAT(unread.err,
                        HasSubstr("the instance file " + file.string() + " is left as it was"));
        }
    line.device().busy(devices::sim::SimHartDevice::kForever);
    const auto failed = run(file, {"upload"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err, HasSubstr("the instance file " + file.string() + " is left as it was"));
}

/// A run that writes an instance file holds it exclusively, one that reads it holds it shared:
/// a writer waits for a reader and a reader for a writer, and readers do not wait for each other.
/// The test holds the file as a run of either kind would, and sees on the run's stderr whether it
/// waits.
TEST(InstanceFileLock, AWriterWaitsForReadersAndAReaderForAWriterOnly) {
    const auto folder = testsupport::makeTempDir("locked");
    const auto file = folder / "shared.dtm";
    ASSERT_EQ(testsupport::runFdtframe({"-q", "--instance", file.string(), "new"}).exitCode, 0);
    const struct {
        const char* what;
        int held;
        std::vector<std::string> command;
        bool waits;
    } cases[] = {
        {"a writer while a reader reads", LOCK_SH, {"set", "pv_damping=2.5"}, true},
        {"a reader while a writer writes", LOCK_EX, {"parameters"}, true},
        {"a reader while a reader reads", LOCK_SH, {"parameters"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame::FileHandle holding(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(holding.get(), c.held), 0);
        ChildWithStderr child([&] {
            // The lock stays the test's alone.
            holding.reset();
            std::vector<std::string> arguments{"-q", "--instance", file.string()};
            arguments.insert(arguments.end(), c.command.begin(), c.command.end());
            std::ostringstream out;
            return testsupport::runFdtframe(arguments, out, std::cerr);
        });
        // Until the run says it waits, or ends.
        auto err = child.untilWaiting();
        EXPECT_EQ(err.find("waiting for " + file.string()) != std::string::npos, c.waits) << err;
        holding.reset();
        EXPECT_EQ(child.exitCode(err), 0) << err;
    }
    EXPECT_THAT(frame::readWholeFile(file), HasSubstr(" 2.5\n"));
}

class InstanceSaveRequestTest : public testsupport::FrameDtmTest {
protected:
    bool saveRequest() {
        return frameSide->container(frame::DtmInstance::kSystemTag)
            ->SaveRequest(frame::DtmInstance::kSystemTag);
    }
    std::filesystem::path folder = testsupport::makeTempDir("instances");
};

TEST_F(InstanceSaveRequestTest, TheFrameSavesTheInstanceWhenTheDtmAsksAndKeepsTheOldFileOnFailure) {
    const auto file = folder / "pt.dtm";
    frame::DtmInstance dtm(frameSide, err, "test: ", file);
    ASSERT_TRUE(dtm.open()) << err.str();
    EXPECT_FALSE(std::filesystem::exists(file));

    frameSide->setAnswer("SaveRequest", frame::FrameAnswer::Refuse);
    EXPECT_FALSE(saveRequest());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a refused request saves nothing";

    // A command saves what the DTM asks for once it has done its job, and not when it fails.
    frameSide->setAnswer("SaveRequest", frame::FrameAnswer::Normal);
    EXPECT_TRUE(saveRequest());
    EXPECT_FALSE(std::filesystem::exists(file)) << "saved by the end of the command";
    EXPECT_EQ(dtm.finish(0), 0) << err.str();
    const auto saved = frame::readWholeFile(file);
    EXPECT_THAT(saved, HasSubstr("\"DDCLASS\""));

    // A user interface saves when the DTM asks. The file cannot be replaced: the request fails
    // and what was there stays.
    frame::DtmInstance shown(frameSide, err, "test: ", file, frame::DtmInstance::kSystemTag,
                             frame::DtmInstance::FileUse::Existing);
    ASSERT_TRUE(shown.open()) << err.str();
    frame::applyEdits(shown, {{"pv_damping", "2.5"}});
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    testsupport::writeFile(file / "kept", "kept");
    EXPECT_FALSE(saveRequest());
    EXPECT_THAT(err.str(), HasSubstr("cannot save the instance to"));
    EXPECT_EQ(frame::readWholeFile(file / "kept"), "kept");
    auto leftover = file;
    leftover += ".tmp";
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(shown.finish(0), 1) << "the command fails when the instance cannot be saved";

    // A command that fails saves nothing of what the DTM asked for.
    std::filesystem::remove_all(file);
    frame::DtmInstance failing(frameSide, err, "test: ", file);
    ASSERT_TRUE(failing.open()) << err.str();
    EXPECT_TRUE(saveRequest());
    EXPECT_EQ(failing.finish(1), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(InstanceSaveRequestTest, AnExistingFileTakesASaveOnlyWhenTheDataSetWasChanged) {
    const auto file = folder / "pt.dtm";
    {
        frame::DtmInstance made(frameSide, err, "test: ", file);
        ASSERT_TRUE(made.open()) << err.str();
        ASSERT_EQ(made.finish(0), 0) << err.str();
    }
    const auto content = frame::readWholeFile(file);
    frame::DtmInstance dtm(frameSide, err, "test: ", file, frame::DtmInstance::kSystemTag,
                           frame::DtmInstance::FileUse::Existing);
    ASSERT_TRUE(dtm.open()) << err.str();
    EXPECT_TRUE(saveRequest());
    EXPECT_EQ(frame::readWholeFile(file), content) << "nothing changed, nothing to save";
    frame::applyEdits(dtm, {{"pv_damping", "2.5"}});
    EXPECT_TRUE(saveRequest());
    EXPECT_NE(frame::readWholeFile(file), content);
    EXPECT_EQ(dtm.finish(0), 0);

    const auto missing = folder / "missing.dtm";
    frame::DtmInstance none(frameSide, err, "test: ", missing, frame::DtmInstance::kSystemTag,
                            frame::DtmInstance::FileUse::Existing);
    EXPECT_FALSE(none.open());
    EXPECT_THAT(err.str(), HasSubstr("there is no instance file " + missing.string()));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
