/*
 * Checks how optimization settings are parsed from text into static object names and array-command
 * entries, how the path of their file is derived, and how both lists reach the kernel and the
 * worker database. The parsing tests feed strings straight to the reader. The configuration tests
 * write a real file into a temporary folder and use the concrete kernel and database classes,
 * because the reader reports a problem instead of storing a list when a part is of another class.
 */
#include "Lib/database/COptDataReader.h"

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"
#include "tests/support/TempDir.h"

#include "platform/hart/KernelInformation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using lib::COptDataReader;
using testsupport::makeTempDir;
using testsupport::writeFile;

std::vector<std::string> staticNames(const COptDataReader& reader) {
    return {reader.StaticObjects().begin(), reader.StaticObjects().end()};
}

/// "command#transaction:array,index" of every array-command entry.
std::vector<std::string> arrayLines(const COptDataReader& reader) {
    std::vector<std::string> lines;
    for (const auto& entry : reader.ArrayCommands())
        lines.push_back(entry->Command().Name() + "#" + std::to_string(entry->TransactionNumber()) +
                        ":" + entry->Array().Name() + "," + entry->IndexVariable().Name());
    return lines;
}

TEST(COptDataReader, ReadsSectionsLineByLine) {
    const struct {
        const char* text;
        // Names count only inside their section, whose title matches regardless of case and
        // surrounding blanks. A title without its closing bracket opens no section, while "[]"
        // leaves the current one open, so "b" after it is still read. A trailing comma yields an
        // empty name.
        std::vector<std::string> statics;
        // An empty number after "#" becomes 0, and halves round to the even neighbour: 2.5 gives 2
        // and 3.5 gives 4. Negative or too large numbers drop the line as "attribute missing", as
        // do empty names.
        std::vector<std::string> arrays;
        std::string report;
    } cases[] = {
        {"; only comments\n[STATICOBJECTS]\n\n[ARRAYCOMMANDS]\n", {}, {}, ""},
        {"[staticobjects]\n a , b \n[ StaticObjects ]\nc", {"a", "b", "c"}, {}, ""},
        {"[STATICOBJECTS\na\n[Other]\nb\n", {}, {}, ""},
        {"a\n[STATICOBJECTS]\n[]\nb", {"b"}, {}, ""},
        {"[STATICOBJECTS]\r\nx,y\r\n", {"x", "y"}, {}, ""},
        {"\xEF\xBB\xBF[STATICOBJECTS]\nx", {"x"}, {}, ""},
        {"[STATICOBJECTS]\na,\n", {"a", ""}, {}, ""},
        {"[ARRAYCOMMANDS]\nread_xyz#2:xyz_array,xyz_index",
         {},
         {"read_xyz#2:xyz_array,xyz_index"},
         ""},
        {"[ARRAYCOMMANDS]\n read_xyz # : xyz_array , xyz_index ",
         {},
         {"read_xyz#0:xyz_array,xyz_index"},
         ""},
        {"[ARRAYCOMMANDS]\nr#2.5:a,i\nr#3.5:a,i", {}, {"r#2:a,i", "r#4:a,i"}, ""},
        {"[ARRAYCOMMANDS]\nread_xyz#-1:xyz_array,xyz_index",
         {},
         {},
         "Line 2: attribute missing\r\n"},
        {"[ARRAYCOMMANDS]\n#2:xyz_array,xyz_index", {}, {}, "Line 2: attribute missing\r\n"},
        {"[ARRAYCOMMANDS]\nr#2:,i\nr#2:a,",
         {},
         {},
         "Line 2: attribute missing\r\nLine 3: attribute missing\r\n"},
        {"[ARRAYCOMMANDS]\nr:1#a,i", {}, {}, "Line 2: attribute missing\r\n"},
        {"[ARRAYCOMMANDS]\nread_xyz2:xyz_array,xyz_index", {}, {}, "Line 2: wrong format\r\n"},
        // A malformed line costs only itself; the lines around it still count.
        {"[ARRAYCOMMANDS]\nr#1:a,i\nr#2,a:i\nr#3:a,i",
         {},
         {"r#1:a,i", "r#3:a,i"},
         "Line 3: wrong format\r\n"},
        {"[ARRAYCOMMANDS]\nr#40000:a,i\nr#1:a,i\nr#99999999999:a,i",
         {},
         {"r#1:a,i"},
         "Line 2: attribute missing\r\nLine 4: attribute missing\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        COptDataReader reader;
        std::istringstream lines(c.text);
        // The result is true even for malformed lines; those show up only in the report.
        EXPECT_TRUE(reader.ReadLines(lines));
        EXPECT_EQ(staticNames(reader), c.statics);
        EXPECT_EQ(arrayLines(reader), c.arrays);
        EXPECT_EQ(reader.ErrorReport(), c.report);
    }
}

TEST(COptDataReader, NameTwiceIsReportedOnceAndKeptOnce) {
    COptDataReader reader;
    std::istringstream lines("[STATICOBJECTS]\na, b\nB\n");
    reader.ReadLines(lines);
    EXPECT_EQ(staticNames(reader), (std::vector<std::string>{"a", "b"}));
    EXPECT_THAT(reader.ErrorReport(), ::testing::StartsWith("Line 3:"));
    EXPECT_THAT(reader.ErrorReport(), ::testing::EndsWith("\r\n"));
    // One newline in the report means one message, since each message ends with its own line
    // break.
    EXPECT_EQ(std::count(reader.ErrorReport().begin(), reader.ErrorReport().end(), '\n'), 1);
}

// Only the folder and the DD file name carry data, as the file path is derived from these two; the
// other properties are empty.
class FolderInformation : public platform::hart::KernelInformation {
public:
    FolderInformation(std::string folder, std::string file)
        : m_folder(std::move(folder)), m_file(std::move(file)) {}
    std::string Vendor() override { return {}; }
    std::string Name() override { return {}; }
    std::string Description() override { return {}; }
    std::string HelpFile() override { return {}; }
    std::string Version() override { return {}; }
    std::string DDFolder() override { return m_folder; }
    std::string DDFileName() override { return m_file; }
    std::string MenuName(std::int32_t) override { return {}; }
    std::string ManufacturerPicture() override { return {}; }
    std::string DevicePicture() override { return {}; }

private:
    std::string m_folder;
    std::string m_file;
};

TEST(COptDataReader, FileLiesInTheFolderNamedAfterTheDDFile) {
    // The extension is dropped to form the subfolder, so "dev.fms" leads to "dev".
    FolderInformation plain("/opt/dd/X", "dev.fms");
    EXPECT_EQ(COptDataReader::OptDataFile(plain), "/opt/dd/X/dev/OptData.Ini");
    // The dot in "v1.2" belongs to the folder and must not be taken for the start of an extension;
    // "dev" has none and is used whole.
    FolderInformation dottedFolder("/opt/dd/v1.2", "dev");
    EXPECT_EQ(COptDataReader::OptDataFile(dottedFolder), "/opt/dd/v1.2/dev/OptData.Ini");
}

// The parts are public and start out null, so a test can exchange or remove one between two calls.
class ReaderSet : public testsupport::StubComponents {
public:
    std::shared_ptr<platform::hart::KernelInformation> information;
    std::shared_ptr<platform::hart::IDDKernel> kernel;
    std::shared_ptr<platform::hart::IDDWorkerDB> workerDB;
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return information;
    }
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return workerDB; }
};

class COptDataReaderSet : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempDir("optdata");
        // With this DD file name the reader looks for "dev/OptData.Ini" below the temporary
        // folder, which is where the tests write it.
        set.information = std::make_shared<FolderInformation>(folder.string(), "dev.fms");
        set.kernel = kernel;
        set.workerDB = workerDB;
    }

    std::filesystem::path folder;
    // Kept under their concrete types beside the interface pointers in the set, because the tests
    // inspect lists that are reached through these classes.
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<lib::CDDWorkerDB> workerDB = std::make_shared<lib::CDDWorkerDB>();
    ReaderSet set;
};

TEST_F(COptDataReaderSet, HandsBothListsToTheSetsParts) {
    writeFile(folder / "dev" / "OptData.Ini",
              "[STATICOBJECTS]\nmanufacturer_id\n[ARRAYCOMMANDS]\nread_line#0:lines,line_index\n");
    COptDataReader reader;
    EXPECT_TRUE(reader.ConfigureOptimization(set));
    EXPECT_EQ(reader.ErrorReport(), "");
    EXPECT_TRUE(workerDB->StaticObjectsList()->contains("manufacturer_id"));
    // An assertion rather than an expectation, because item(1) below, the first entry, needs a
    // list that is not empty.
    ASSERT_EQ(kernel->ArrayCommands()->count(), 1);
    EXPECT_EQ(kernel->ArrayCommands()->item(1)->Command().Name(), "read_line");
}

TEST_F(COptDataReaderSet, PartsOfAnotherClassAreReportedAndMissingFileHandsNothing) {
    writeFile(folder / "dev" / "OptData.Ini", "[STATICOBJECTS]\nx\n");
    // A kernel of another class and a null database are handled alike: each costs one message,
    // static objects first, and the call still returns true because the file itself was read.
    set.kernel = std::make_shared<testsupport::StubKernel>();
    set.workerDB = nullptr;
    COptDataReader reader;
    EXPECT_TRUE(reader.ConfigureOptimization(set));
    EXPECT_EQ(reader.ErrorReport(),
              "Wrong private object. Static objects list could not be stored.\r\n"
              "Wrong private object. Array commands list could not be stored.\r\n");

    std::filesystem::remove_all(folder / "dev");
    // The real parts go back in, so the empty lists checked at the end show that a missing file
    // hands nothing over. Neither part was in the set during the first call, so nothing can be
    // left over from it.
    set.kernel = kernel;
    set.workerDB = workerDB;
    // A new reader keeps the two messages of the first call out of this report.
    COptDataReader missing;
    EXPECT_FALSE(missing.ConfigureOptimization(set));
    EXPECT_THAT(missing.ErrorReport(), ::testing::StartsWith("COptDataReader - "));
    EXPECT_THAT(missing.ErrorReport(), ::testing::HasSubstr("OptData.Ini"));
    EXPECT_TRUE(kernel->ArrayCommands()->empty());
    EXPECT_TRUE(workerDB->StaticObjectsList()->empty());
}

} // namespace
