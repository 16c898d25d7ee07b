/*
 * Checks what the sample DD tells a host about itself and whether the files it points to exist and
 * can be read. The fixture creates the kernel information object once per test and derives both
 * folder paths from it, so the file tests follow whatever folder that object reports.
 * Configuration files go through readFile and iniSections, the XML files through pugixml, and the
 * icons are read as raw bytes. One test changes a process-wide environment variable and has to put
 * it back before its expectations run.
 */
#include "tests/support/SampleDD.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that can't be read comes back as an empty string, so the caller's own checks have to
// notice it: a missing section in the INI tests, too few bytes in the icon test.
std::string readFile(const fs::path& path) {
    return platform::com::readWholeFileIfAny(path).value_or(std::string());
}

/// The lines of an INI section, trimmed, without comments and blank lines.
std::map<std::string, std::vector<std::string>> iniSections(const std::string& text) {
    // A section gets its key with its first entry, so a header with nothing below it leaves no
    // trace in the map. Entries before the first header land under the empty name, and a repeated
    // header adds to the section it names.
    std::map<std::string, std::vector<std::string>> sections;
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // On a line of blanks the search gives npos and the erase empties the line. The next erase
        // then starts at npos + 1, which wraps to 0 and is valid on an empty string. Trimming "\r"
        // lets files with CRLF line ends parse alike.
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        // The empty test has to come first, since front() and back() below need at least one
        // character.
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else
            sections[section].push_back(line);
    }
    return sections;
}

class SampleKernelInformation : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the registry stands before the object is
    // created, and the object before its folder is asked for. Keep this order.
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<platform::hart::KernelInformation> info =
        testsupport::createSampleKernelInformation();
    // Taken while the fixture is built, so the redirect test still holds the earlier folder to
    // compare with after it has changed the environment.
    fs::path folder{info->DDFolder()};
    fs::path proper{folder / "SamplePT7"};
};

} // namespace

TEST_F(SampleKernelInformation, IsCreatedByProgIdFromThePlugInItsRegistryEntryNames) {
    ASSERT_TRUE(info);
    EXPECT_TRUE(platform::com::ClassRegistry::instance().isRegistered("SamplePT7.DDDataModel"));
    EXPECT_TRUE(
        platform::com::ClassRegistry::instance().isRegistered("SamplePT7.KernelInformation"));
    EXPECT_EQ(info->Vendor(), "Tarvik Instruments");
    EXPECT_EQ(info->Name(), "TPX-700");
    EXPECT_EQ(info->Version(), "1.0.3");
    EXPECT_EQ(info->DDFileName(), "SamplePT7.fms");
    EXPECT_NE(info->Description().find("|de|"), std::string::npos);
    EXPECT_TRUE(info->ManufacturerPicture().empty());
    EXPECT_TRUE(info->DevicePicture().empty());
}

TEST_F(SampleKernelInformation, NamesTheStandardMenus) {
    // Number 9 lies inside the range yet has an empty name; 0 and 13 check that numbers just
    // outside 1 to 12 give an empty name too. A bracketed suffix is part of the returned string.
    const std::map<std::int32_t, std::string> expected = {
        {1, "upload_variables [TSYHKV_H__301Ctrl.ctrlStdParam]"},
        {2, "offline_root_menu"},
        {3, "root_menu"},
        {4, "process_variables_root_menu [TSYHKV_H__301Ctrl.ctrlObserve]"},
        {5, "trend_menu"},
        {6, "loop_test_menu [TSYHKV_H__301Ctrl.ctrlSimulation]"},
        {7, "self_test_menu"},
        {8, "hot_key_menu"},
        {9, ""},
        {10, "sensor_trim_menu"},
        {11, "force_output_menu"},
        {12, "configuration_menu"},
        {0, ""},
        {13, ""},
    };
    for (const auto& [number, name] : expected) {
        SCOPED_TRACE(number);
        EXPECT_EQ(info->MenuName(number), name);
    }
}

TEST_F(SampleKernelInformation, DDFolderHoldsTheDDFiles) {
    EXPECT_TRUE(folder.is_absolute());
    for (const auto* file : {"SamplePT7.fms", "SamplePT7.ini"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(folder / file));
    }
    for (const auto* file :
         {"OptData.Ini", "DtmSupportedLanguages.xml", "DtmSupportedBusCategories.xml",
          "SDKConf.xml", "identdata.dat", "Device.Ico", "DeviceBig.Ico", "Manufacturer.Ico",
          "ManufacturerBig.Ico", "OnlineStatus.html", "OnlineStatus_de.html",
          "OnlineStatus_EN.html", "SamplePT7_Help.html"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(proper / file));
    }
    // Compared as paths, not strings, so a doubled separator would make no difference.
    EXPECT_EQ(fs::path(info->HelpFile()), proper / "SamplePT7_Help.html");
}

TEST_F(SampleKernelInformation, DDFolderCanBeRedirectedForTests) {
    // The copy's path holds a dot, a space and a non-ASCII letter.
    const auto elsewhere = testsupport::makeTempDir("dd");
    // Without the recursive option the SamplePT7 subfolder would not be copied, and the help file
    // would be missing below.
    fs::copy(folder, elsewhere, fs::copy_options::recursive);
    ASSERT_EQ(::setenv("SAMPLEPT7_DD_FOLDER", elsewhere.c_str(), 1), 0);
    // Both answers are stored before the variable is unset, so a failed expectation can't leave
    // the redirection on for later tests. The same object is asked before, during and after, which
    // shows that the folder is looked up per call.
    const auto redirected = info->DDFolder();
    const auto help = info->HelpFile();
    ::unsetenv("SAMPLEPT7_DD_FOLDER");
    EXPECT_EQ(redirected, elsewhere.string());
    EXPECT_EQ(fs::path(help), elsewhere / "SamplePT7" / "SamplePT7_Help.html");
    EXPECT_TRUE(fs::is_regular_file(help));
    EXPECT_EQ(info->DDFolder(), folder.string());
}

TEST_F(SampleKernelInformation, DefaultDataIsTypedAndHasTheBusCategorySections) {
    const auto sections = iniSections(readFile(folder / "SamplePT7.ini"));
    // Asserted because at("Default") further down would throw without the section.
    ASSERT_TRUE(sections.count("Default"));
    EXPECT_TRUE(sections.count("036D1498-387B-11D4-86E1-00E0987270B9"));
    EXPECT_TRUE(sections.count("30BB6757-BCFF-4744-8C75-A89E0A4A354C"));
    const std::set<int> knownTypes = {2, 3, 4, 5, 8, 17};
    for (const auto& [section, lines] : sections) {
        // Every entry comes as NAME.TYPE followed by NAME.Value.
        ASSERT_EQ(lines.size() % 2, 0u) << section;
        // Walks in pairs; the even count asserted above keeps lines[i + 1] in range.
        for (std::size_t i = 0; i < lines.size(); i += 2) {
            SCOPED_TRACE(section + ": " + lines[i]);
            // For "x.TYPE=8" the dot is at 1, the name is "x" and the number starts at 1 + 6 = 7.
            // Without the assertion that follows, npos + 6 would wrap to 5 and read from the
            // middle of the line.
            const auto dot = lines[i].find(".TYPE=");
            ASSERT_NE(dot, std::string::npos);
            const auto name = lines[i].substr(0, dot);
            EXPECT_TRUE(knownTypes.count(std::stoi(lines[i].substr(dot + 6))));
            // rfind with position 0 tests for a prefix, so the value itself may be anything, even
            // empty.
            EXPECT_EQ(lines[i + 1].rfind(name + ".Value=", 0), 0u);
        }
    }
    // A new instance shows a value in every field of its offline configuration page, as its
    // parameter document does.
    const auto& defaults = sections.at("Default");
    for (const char* name :
         {"tag", "polling_address", "loop_current_mode", "burst_mode_control_code",
          "burst_mode_select", "country_code", "si_units_only", "temperature_unit"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::any_of(defaults.begin(), defaults.end(), [&](const std::string& line) {
            return line.rfind(std::string(name) + ".Value=", 0) == 0;
        }));
    }
}

TEST_F(SampleKernelInformation, OptimisationDataNamesArrayCommandsOfTheDD) {
    const auto sections = iniSections(readFile(proper / "OptData.Ini"));
    ASSERT_TRUE(sections.count("STATICOBJECTS"));
    ASSERT_EQ(sections.at("ARRAYCOMMANDS").size(), 2u);
    EXPECT_EQ(sections.at("ARRAYCOMMANDS")[0],
              "read_display_line#0:display_lines,display_line_index");
}

TEST_F(SampleKernelInformation, LanguageAndBusCategoryFilesParse) {
    pugi::xml_document languages;
    ASSERT_TRUE(languages.load_file((proper / "DtmSupportedLanguages.xml").c_str()));
    std::vector<int> ids;
    // Collected in document order, so the expectation below fixes the order of the languages as
    // well as the set. A missing attribute would show up as 0.
    for (const auto& node : languages.select_nodes("//LanguageId"))
        ids.push_back(node.node().attribute("languageId").as_int());
    EXPECT_EQ(ids, (std::vector<int>{1033, 1031, 1036, 1040, 1034}));

    pugi::xml_document buses;
    ASSERT_TRUE(buses.load_file((proper / "DtmSupportedBusCategories.xml").c_str()));
    // pugixml doesn't resolve namespaces, so the prefix is part of the name. Its default parsing
    // drops the XML declaration and comments, which makes the root element the first child.
    EXPECT_STREQ(buses.first_child().name(), "fdt:BusCategories");
    EXPECT_TRUE(buses.first_child().next_sibling().empty());
}

TEST_F(SampleKernelInformation, IconsAreIconFiles) {
    for (const auto* file :
         {"Device.Ico", "DeviceBig.Ico", "Manufacturer.Ico", "ManufacturerBig.Ico"}) {
        SCOPED_TRACE(file);
        const auto bytes = readFile(proper / file);
        // The header takes 6 bytes and the first directory entry 16, so 22 bytes cover all the
        // reads below, up to entry[15].
        ASSERT_GE(bytes.size(), 6u + 16u);
        // ICONDIR: reserved 0, type 1 (icon), at least one image whose data lies in the file.
        EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4));
        // The low byte of the image count; the cast keeps a byte of 0x80 or more from turning
        // negative where char is signed.
        const auto count = static_cast<unsigned char>(bytes[4]);
        EXPECT_GE(count, 1);
        const auto* entry = reinterpret_cast<const unsigned char*>(bytes.data() + 6);
        // Little-endian fields of the first directory entry. Bytes E8 02 00 00 give 232 + 512 =
        // 744; with an offset of 22 the file must then hold at least 766 bytes.
        const auto size = entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24;
        const auto offset = entry[12] | entry[13] << 8 | entry[14] << 16 | entry[15] << 24;
        EXPECT_LE(static_cast<std::size_t>(offset + size), bytes.size());
    }
}
