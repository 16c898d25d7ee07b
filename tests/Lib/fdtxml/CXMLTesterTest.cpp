/*
 * Drives the XML tester with valid, invalid and unreadable input and checks what it traces and how
 * many schemas the thread's cache then holds. A test first puts the switch into a scoped registry,
 * then calls Init with a schema folder and a tracer, and then Test with a document and a label for
 * it. The trace lines show failures, and the cache length shows whether any checking was
 * attempted. The cache belongs to the thread and outlives a tester, so the fixture empties it
 * before and after each test.
 */
#include "Lib/fdtxml/CXMLTester.h"

#include "platform/hart/IDDDebugTracer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "platform/xml/SchemaCache.h"
#include "tests/platform/xml/XdrTestSchemas.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::CXMLTester;
using platform::xml::SchemaCache;

/// Keeps every trace line it is given.
class RecordingTracer : public platform::hart::IDDDebugTracer {
public:
    struct Line {
        std::int32_t level;
        std::string text;
    };
    std::vector<Line> lines;

    std::int32_t TraceInfoLevel() override { return 1; }
    void SetTraceInfoLevel(std::int32_t) override {}
    // Only TraceText records; the stack calls answer 0 and leave nothing behind, so the size of
    // `lines` counts traced texts alone.
    std::int32_t AddStack(const std::string&) override { return 0; }
    std::int32_t TraceStack(const std::string&) override { return 0; }
    std::int32_t ReleaseStack(const std::string&) override { return 0; }
    std::int32_t TraceText(std::int32_t level, const std::string& text) override {
        lines.push_back({level, text});
        return 0;
    }
};

/// Makes the registry hold `lines` under the validation switch's key while it lives.
class SwitchRegistry {
public:
    // Needs value lines in .reg syntax, since they are put directly under the key's header. The
    // tests make this object before the tester, so the switch is in place whenever the tester
    // reads it.
    explicit SwitchRegistry(const std::string& lines)
        : m_scope(platform::registry::Registry::loadFromText(
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\FDT12]\r\n" +
              lines + "\r\n")) {}

private:
    platform::registry::ScopedRegistry m_scope;
};

constexpr const char* kSwitchOn = "\"ValidateXmlDocuments\"=dword:00000001";

// The element `Tail` breaks the schema on the third line of the text, after the declaration and
// the root's start tag; the trace is expected to name that line.
constexpr const char* kInvalid =
    "<?xml version=\"1.0\"?>\n<Root xmlns=\"x-schema:T.xml\" version=\"1\">\n<Tail/>\n</Root>";

class CXMLTesterTest : public ::testing::Test {
protected:
    CXMLTesterTest() { SchemaCache::resetForThread(); }
    ~CXMLTesterTest() override { SchemaCache::resetForThread(); }

    std::filesystem::path folder = xdrtest::writeSchemaFolder();
    std::shared_ptr<RecordingTracer> tracer = std::make_shared<RecordingTracer>();
};

TEST_F(CXMLTesterTest, TheRegistrySwitchDecidesWhetherDocumentsAreChecked) {
    // The number 1 and the text "2" turn checking on. Zero, ffffffff (which is -1 as a signed
    // 32-bit number), text that is no number and a missing value leave it off.
    const struct {
        const char* lines;
        bool checks;
    } cases[] = {
        {"", false},
        {"\"ValidateXmlDocuments\"=dword:00000000", false},
        {"\"ValidateXmlDocuments\"=dword:ffffffff", false},
        {"\"ValidateXmlDocuments\"=\"x\"", false},
        {"\"Other\"=dword:00000001", false},
        {kSwitchOn, true},
        {"\"ValidateXmlDocuments\"=\"2\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        tracer->lines.clear();
        // Each round starts with an empty cache, so the length checked below counts only what this
        // round loaded.
        SchemaCache::resetForThread();
        const SwitchRegistry registry(c.lines);
        CXMLTester tester;
        tester.Init(folder.string(), tracer);
        tester.Test(kInvalid, "IDtmParameter_GetParameters result");
        EXPECT_EQ(tracer->lines.size(), c.checks ? 1u : 0u);
        // A length of 0 shows that a tester with the switch off does not even load schemas, which
        // an empty trace alone would not tell.
        EXPECT_EQ(SchemaCache::forThread()->length(), c.checks ? 2 : 0); // T.xml and D.xml
    }
}

TEST_F(CXMLTesterTest, AnInvalidDocumentIsTracedOnceAtLevelMinusTwo) {
    const SwitchRegistry registry(kSwitchOn);
    CXMLTester tester;
    tester.Init(folder.string(), tracer);
    tester.Test(kInvalid, "IDtmParameter_GetParameters result");
    ASSERT_EQ(tracer->lines.size(), 1u);
    EXPECT_EQ(tracer->lines[0].level, -2);
    const auto& text = tracer->lines[0].text;
    const std::string head =
        "XML Document Validation Failed:\r\nDocument: IDtmParameter_GetParameters result\r\n"
        "Error: ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("'Tail' is not allowed"), std::string::npos) << text;
    EXPECT_NE(text.find(" at Line 3\r\n"), std::string::npos) << text;
    // The checked document ends the trace unchanged, so the last characters, as many as the
    // document has, must equal it.
    EXPECT_EQ(text.substr(text.size() - std::string(kInvalid).size()), kInvalid);
}

TEST_F(CXMLTesterTest, ValidDocumentsLoadTheirSchemasOnceAndPassSilently) {
    const SwitchRegistry registry(kSwitchOn);
    CXMLTester tester;
    tester.Init(folder.string(), tracer);
    tester.Test(xdrtest::validDocument(), "IDtm_GetFunctions result");
    EXPECT_EQ(SchemaCache::forThread()->length(), 2);
    // With both files gone, the second Test can pass silently only on the cached schemas; loading
    // again would fail and leave a trace line.
    std::filesystem::remove(folder / "T.xml");
    std::filesystem::remove(folder / "D.xml");
    tester.Test(xdrtest::validDocument(), "IDtm_GetFunctions result");
    EXPECT_TRUE(tracer->lines.empty());
}

TEST_F(CXMLTesterTest, AMissingSchemaFileIsTracedAndNeverRaised) {
    std::filesystem::remove(folder / "T.xml");
    const SwitchRegistry registry(kSwitchOn);
    CXMLTester tester;
    tester.Init(folder.string(), tracer);
    EXPECT_NO_THROW(tester.Test(kInvalid, "GetCurrentDeviceStatus result"));
    ASSERT_EQ(tracer->lines.size(), 1u);
    EXPECT_EQ(tracer->lines[0].level, -2);
    EXPECT_NE(tracer->lines[0].text.find("T.xml' cannot be read"), std::string::npos)
        << tracer->lines[0].text;
}

TEST_F(CXMLTesterTest, NothingIsCheckedWithoutTracerOrAfterDisConnect) {
    const SwitchRegistry registry(kSwitchOn);
    CXMLTester tester;
    EXPECT_FALSE(tester.IsInitialized());
    // An empty folder leaves the tester uninitialized. A null tracer does not, yet Test then
    // checks nothing.
    tester.Init("", tracer);
    EXPECT_FALSE(tester.IsInitialized());
    tester.Init(folder.string(), nullptr);
    EXPECT_TRUE(tester.IsInitialized());
    tester.Test(kInvalid, "no tracer");
    // There is no tracer to look at here, so the empty cache is the proof that nothing was
    // checked.
    EXPECT_EQ(SchemaCache::forThread()->length(), 0);

    // The tester gets a working tracer again, so the silence below is due to DisConnect and not to
    // a missing tracer.
    tester.Init(folder.string(), tracer);
    tester.DisConnect();
    tester.Test(kInvalid, "after DisConnect");
    EXPECT_TRUE(tracer->lines.empty());
}

TEST_F(CXMLTesterTest, FailuresNeverShowAMessageBox) {
    const testsupport::RecordedMessageBoxes messageBoxes;
    const SwitchRegistry registry(kSwitchOn);
    CXMLTester tester;
    tester.Init(folder.string(), tracer);
    // This text is not well-formed, so it fails before any schema matters, and it still gives
    // exactly one trace line.
    tester.Test("<not closed", "IDtmInformation_GetInformation result");
    EXPECT_TRUE(messageBoxes.boxes.empty());
    EXPECT_EQ(tracer->lines.size(), 1u);
}

} // namespace
