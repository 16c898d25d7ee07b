// The fdtframe commands that print the DTM's documents: info, channels, status, compare-online,
// and the documents of every command, in its output and its event log.
#include "frame/Commands.h"

#include "platform/xml/Document.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <filesystem>
#include <sstream>
#include <string_view>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the tool once and hands back its exit code, output and error text. Tests that run several
// commands on one instance file hold a testsupport::FdtframeLine and call its run() instead.
testsupport::FdtframeRun fdtframe(const std::vector<std::string>& arguments) {
    return testsupport::runFdtframe(arguments);
}

// True when the text parses as XML. No schema is applied here;
// EveryDocumentInTheOutputAndTheEventLogIsValid does that with FdtTestSchemas.
bool wellFormed(const std::string& document) {
    platform::xml::Document parsed;
    return parsed.loadXML(document);
}

TEST(DocumentCommands, InfoPrintsBothDeviceTypes) {
    const auto run = fdtframe({"info"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("subDeviceType=\"SamplePT7.DDDataModel\""));
    EXPECT_THAT(run.out, HasSubstr("subDeviceType=\"SamplePT7Alt.DDDataModel\""));
    EXPECT_TRUE(wellFormed(run.out));
}

TEST(DocumentCommands, ChannelsPrintsEachPathAndDocument) {
    const auto run = fdtframe({"channels"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("DTM-1/PV_PRIMARY_VARIABLE_ID\n"));
    EXPECT_THAT(run.out, HasSubstr("DTM-1/PV_PRIMARY_VARIABLE_UNIT_ID\n"));
    // Compares the whole output, so an additional channel, another order or a stray line fails
    // here although both substring checks above would pass.
    EXPECT_EQ(run.out, "DTM-1/PV_PRIMARY_VARIABLE_ID\nDTM-1/PV_PRIMARY_VARIABLE_UNIT_ID\n");
    const auto one = fdtframe({"channels", "DTM-1/PV_PRIMARY_VARIABLE_UNIT_ID"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_THAT(one.out, HasSubstr("name=\"PV_PRIMARY_VARIABLE_UNIT\""));
    EXPECT_TRUE(wellFormed(one.out));
    // The path asked for is the beginning of both channels' paths but equals neither. It must
    // count as unknown, with exit code 2 and a suggestion, and not be completed to a match.
    const auto unknown = fdtframe({"channels", "DTM-1/PV_PRIMARY_VARIABLE"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.err, HasSubstr("did you mean DTM-1/PV_PRIMARY_VARIABLE_ID"));
}

TEST(DocumentCommands, StatusConnectsThroughTheFrameAndShowsTheDevicesBits) {
    // Without an option the exit code only tells that the status was read. With --malfunction it
    // answers a question, so 1 below is no failure of the run and the document is still printed.
    EXPECT_EQ(fdtframe({"status"}).exitCode, 0);
    // The device reports a malfunction: the answer is "no".
    const auto run = fdtframe({"status", "--malfunction"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("statusFlag=\"error\""));
    EXPECT_THAT(run.out, HasSubstr("name=\"Device malfunction\""));
    EXPECT_TRUE(wellFormed(run.out));
}

TEST(DocumentCommands, CompareOnlineAfterAnUploadIsEqual) {
    const auto run = fdtframe({"compare-online", "--upload"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("<CompareResult statusFlag=\"equal\"/>"));
}

/// The compare reads only the variables of the DD's online compare list from the device: an
/// offline change of any other value goes unseen, as its help says.
TEST(DocumentCommands, CompareOnlineComparesTheValuesOfTheOnlineCompareListOnly) {
    const auto instance = (testsupport::makeTempDir("compare-online") / "pt.dtm").string();
    testsupport::FdtframeLine line;
    ASSERT_EQ(line.run({"--instance", instance, "upload"}).exitCode, 0);
    // The exit code is the compare's answer: 0 for equal, 1 for a difference. The first three
    // edits change values outside the compare list and must go unseen; the last two change values
    // on it.
    const struct {
        const char* edit;
        int exitCode;
    } cases[] = {
        {"temperature_unit=K", 0}, {"display_contrast=3", 0}, {"date=2024-03-05", 0},
        {"pv_damping=7", 1},       {"pressure_unit=bar", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each case edits a fresh copy of the untouched upload. If the edits piled up in one file,
        // pressure_unit=bar would come out as different because of the damping changed before it,
        // whatever the compare made of the unit. The copy's name is the same each time, so
        // copy_file() would throw on the second case without overwrite_existing.
        const auto copy = instance + ".edited";
        std::filesystem::copy_file(instance, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(line.run({"--instance", copy, "set", c.edit}).exitCode, 0);
        const auto compared = line.run({"--instance", copy, "compare-online"});
        EXPECT_EQ(compared.exitCode, c.exitCode) << compared.err;
        // The quotation marks belong to the pattern: they keep "equal" and "notEqual" from
        // matching each other's documents.
        EXPECT_THAT(compared.out, HasSubstr(c.exitCode == 0 ? "statusFlag=\"equal\""
                                                            : "statusFlag=\"notEqual\""));
    }
}

/// The texts quoted in the event log's lines that are whole documents, unescaped; a document the
/// log shows only in part is left to the frame's own check.
std::vector<std::string> loggedDocuments(const std::string& log) {
    std::vector<std::string> documents;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Only lines that begin with '[' are taken as event lines; messages of the tool that also
        // reach the error output are passed over.
        if (line.empty() || line.front() != '[')
            continue;
        // At the start of each round `at` is the opening quote of a text. The inner loop leaves
        // `end` on the closing quote, or at the line's end if there is none.
        for (std::size_t at = line.find('"'); at != std::string::npos;) {
            std::string text;
            std::size_t end = at + 1;
            for (; end < line.size() && line[end] != '"'; ++end) {
                // A backslash is dropped and the character after it taken as it stands, so an
                // escaped quote does not end the text: commandNumber=\"34\" becomes
                // commandNumber="34". A backslash that ends the line has nothing to escape and is
                // kept.
                if (line[end] == '\\' && end + 1 < line.size())
                    ++end;
                text += line[end];
            }
            // Looks at the raw line just before the closing quote: three dots there mark a
            // document shown only in part, which would fail any schema check.
            const bool cut = line.compare(end - 3, 3, "...") == 0;
            if (!cut && (text.starts_with("<?xml") || text.starts_with("<FDT")))
                documents.push_back(text);
            // The search goes on behind the closing quote; starting at it would take the gap
            // between two quoted texts for a text.
            at = end + 1 < line.size() ? line.find('"', end + 1) : std::string::npos;
        }
    }
    return documents;
}

TEST(DocumentCommands, EveryDocumentInTheOutputAndTheEventLogIsValid) {
    testsupport::FdtframeLine line;
    const auto folder = testsupport::makeTempDir("documents");
    const auto instance = (folder / "pt.inst").string();
    const auto upload = line.run({"--events", "--instance", instance, "upload"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    // The instance's own parameter document becomes the input file of the set-parameters case
    // below.
    const auto parameters = line.run({"--instance", instance, "parameters"});
    const auto file = testsupport::writeFile(folder / "pt.xml", parameters.out).string();

    // The cases share one line and one instance file and run in this order, so each starts from
    // what the ones before it left.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        // Whether the output as a whole is one document to be checked against the schemas.
        bool printsDocument;
        // Whether the event log must show HART communication documents; for the commands marked
        // false it must show none.
        bool talksToTheDevice;
    } cases[] = {
        {{"--instance", instance, "upload"}, 0, false, true},
        {{"--instance", instance, "parameters"}, 0, true, false},
        {{"--instance", instance, "set-parameters", file}, 0, false, false},
        {{"--instance", instance, "compare-online"}, 0, true, true},
        {{"--instance", instance, "write", "pv_damping=2"}, 0, false, true},
        {{"--instance", instance, "document", "1"}, 0, true, false},
        {{"connect"}, 0, false, true},
        {{"info"}, 0, true, false},
        {{"channels", "DTM-1/PV_PRIMARY_VARIABLE_ID"}, 0, true, false},
        {{"functions", "--online"}, 0, true, true},
        {{"status"}, 0, true, true},
        {{"status", "--malfunction"}, 1, true, true},
    };
    testsupport::FdtTestSchemas schemas;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), "--events");
        const auto run = line.run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // The frame checks every document that passes it, whole, and fails the run for one its
        // schemas refuse.
        EXPECT_THAT(run.err, Not(HasSubstr("refused"))) << run.err;
        if (c.printsDocument) {
            // refusal() gives the schemas' reason for refusing a document, and an empty string for
            // one they accept.
            EXPECT_EQ(schemas.refusal(run.out), "") << run.out;
        }
        int exchanges = 0;
        for (const auto& document : loggedDocuments(run.err)) {
            EXPECT_EQ(schemas.refusal(document), "") << document;
            // The comparison adds 1 for a document that names the HART communication schema and 0
            // for others.
            exchanges +=
                document.find("x-schema:FDTHARTCommunicationSchema.xml") != std::string::npos;
        }
        // Checks both directions: `parameters`, for one, must work from the instance file without
        // a request, while `status` must show at least one.
        EXPECT_EQ(exchanges > 0, c.talksToTheDevice) << run.err;
    }
}

/// The attribute values and texts of `document` that end in a blank: a text of the device shown
/// with the blanks that fill its field. Each as "ELEMENT@ATTRIBUTE='VALUE'".
std::vector<std::string> paddedTexts(const std::string& document) {
    std::vector<std::string> found;
    pugi::xml_document parsed;
    // A text that does not parse yields one entry, so that a caller expecting an empty list fails
    // instead of taking the document for free of padding.
    if (!parsed.load_string(document.c_str()))
        return {"<unparsable>"};
    const auto padded = [](std::string_view text) { return !text.empty() && text.back() == ' '; };
    for (const auto& node : parsed.select_nodes("//*")) {
        const auto element = node.node();
        for (const auto attribute : element.attributes())
            if (padded(attribute.value()))
                found.push_back(std::string(element.name()) + "@" + attribute.name() + "='" +
                                attribute.value() + "'");
        // Looks at plain character data only. pugixml's default parsing drops text that is nothing
        // but white space, so indentation between elements is not reported; an attribute made up
        // of blanks is.
        for (const auto child : element.children())
            if (child.type() == pugi::node_pcdata && padded(child.value()))
                found.push_back(std::string(element.name()) + "='" + child.value() + "'");
    }
    return found;
}

TEST(DocumentCommands, NoDocumentShowsATextWithTheBlanksThatFillItsField) {
    // The device keeps its texts filled with blanks to their field's size (the long tag to 32
    // characters, with NULs); every document and the audit trail show them as they read. The
    // instance holds the device's texts from an upload; the download's audit trail shows each.
    testsupport::FdtframeLine line;
    const auto folder = testsupport::makeTempDir("padded");
    const auto instance = (folder / "pt.inst").string();
    ASSERT_EQ(line.run({"--instance", instance, "upload"}).exitCode, 0);
    const std::vector<std::string> commands[] = {
        {"--instance", instance, "parameters"},
        {"--instance", instance, "document", "1"},
        {"--instance", instance, "document", "--online", "64"},
        {"--instance", instance, "compare-online"},
        {"--instance", instance, "download", "pv_damping=2.5"},
        {"--instance", instance, "upload"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto withEvents = arguments;
        withEvents.insert(withEvents.begin(), "--events");
        const auto run = line.run(withEvents);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        auto documents = loggedDocuments(run.err);
        // Some commands print plain lines, which are no XML and would be reported as unparsable;
        // only output that begins like a document is added.
        if (run.out.starts_with("<?xml") || run.out.starts_with("<FDT"))
            documents.push_back(run.out);
        // Without a document the loop below would check nothing and the test would pass emptily.
        EXPECT_FALSE(documents.empty());
        for (const auto& document : documents)
            EXPECT_THAT(paddedTexts(document), ::testing::IsEmpty()) << document;
    }
}

TEST(DocumentCommands, UsageErrorsExitWithTwo) {
    for (const char* name : {"info", "channels", "status", "compare-online"}) {
        SCOPED_TRACE(name);
        const auto run = fdtframe({name, "--nosuch"});
        EXPECT_EQ(run.exitCode, 2);
        // The usage text belongs in the error output alone, so that a script reading the output
        // never takes it for a document.
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(std::string("usage: fdtframe ") + name));
    }
}

} // namespace
