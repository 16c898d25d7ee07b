// Parsing a HART DataExchangeResponse, the document the command channel reads for every
// device command: plain, validated against its schemas, and read through the wrapper. And texts
// built to be costly, each of which must be read or refused in time linear in its size: their
// complexity is reported.

#include "bench/GrowingSizes.h"

#include "Lib/common/clsXml.h"
#include "platform/xml/Document.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SourceCheck.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The two namespace names must match the keys under which loadSchemas() adds its files
// ("x-schema:" plus the file name); that is how the document is tied to its schemas.
constexpr const char* kResponse =
    "<?xml version=\"1.0\"?>"
    "<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
    "<DataExchangeResponse communicationReference=\"6F9619FF-8B86-D011-B42D-00C04FC964FF\">"
    "<Status deviceStatus=\"64\"><CommandResponse value=\"0\"/>"
    "<CommunicationStatus value=\"0\"/></Status>"
    "<fdt:CommunicationData byteArray=\"0A40FE261E0507020103050B1C0301400A0000000C\"/>"
    "</DataExchangeResponse></FDT>";

// Schemas written for this benchmark, shaped like the communication documents' schemas.
constexpr const char* kCommunicationSchema =
    "<Schema name=\"Communication\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
    "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
    "<AttributeType name=\"value\" dt:type=\"ui1\" required=\"yes\"/>"
    "<AttributeType name=\"communicationReference\" dt:type=\"uuid\" required=\"yes\"/>"
    "<AttributeType name=\"commandNumber\" dt:type=\"ui2\" required=\"yes\"/>"
    "<ElementType name=\"CommandResponse\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"value\"/></ElementType>"
    "<ElementType name=\"CommunicationStatus\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"value\"/></ElementType>"
    "<ElementType name=\"Status\" content=\"eltOnly\" model=\"closed\">"
    "<AttributeType name=\"deviceStatus\" dt:type=\"ui1\"/><attribute type=\"deviceStatus\"/>"
    "<element type=\"CommandResponse\" minOccurs=\"0\"/>"
    "<element type=\"CommunicationStatus\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"DataExchangeRequest\" content=\"eltOnly\" model=\"closed\">"
    "<attribute type=\"commandNumber\"/><attribute type=\"communicationReference\"/>"
    "<element type=\"fdt:CommunicationData\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"DataExchangeResponse\" content=\"eltOnly\" model=\"closed\">"
    "<attribute type=\"communicationReference\"/><element type=\"Status\"/>"
    "<element type=\"fdt:CommunicationData\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"FDT\" content=\"eltOnly\" order=\"one\" model=\"closed\">"
    "<element type=\"DataExchangeRequest\"/><element type=\"DataExchangeResponse\"/>"
    "<element type=\"fdt:CommunicationError\"/></ElementType>"
    "</Schema>";

// The communication schema refers to the elements declared here through its fdt prefix, so
// loadSchemas() adds both files.
constexpr const char* kDataTypesSchema =
    "<Schema name=\"DataTypes\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
    "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
    "<AttributeType name=\"tag\" dt:type=\"string\"/>"
    "<AttributeType name=\"byteArray\" dt:type=\"bin.hex\"/>"
    "<ElementType name=\"CommunicationData\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"byteArray\"/></ElementType>"
    "<ElementType name=\"CommunicationError\" content=\"empty\">"
    "<AttributeType name=\"communicationError\" dt:type=\"string\"/>"
    "<attribute type=\"communicationError\"/></ElementType>"
    "</Schema>";

// A model in which each A may start a new round of the outer group or go on in the inner one.
constexpr const char* kRoundsSchema =
    "<Schema name=\"Rounds\" xmlns=\"urn:schemas-microsoft-com:xml-data\">"
    "<ElementType name=\"A\" content=\"empty\"/><ElementType name=\"B\" content=\"empty\"/>"
    "<ElementType name=\"R\" content=\"eltOnly\" model=\"closed\" order=\"many\">"
    "<group order=\"seq\"><element type=\"A\" minOccurs=\"0\" maxOccurs=\"*\"/>"
    "<element type=\"B\"/></group><element type=\"A\"/></ElementType></Schema>";

/// A schema folder of its own for this run, removed at the end.
class SchemaFolder {
public:
    // The process id in the folder's name keeps two runs at the same time apart, so that neither
    // removes the other's schemas.
    SchemaFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("xmlbench-" + std::to_string(::getpid()))) {
        // The folder has to exist first: an ofstream whose file can't be opened raises no
        // exception here, and the schemas would be missing without notice.
        std::filesystem::create_directories(m_path);
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the files are complete when the constructor returns.
        std::ofstream(m_path / "FDTHARTCommunicationSchema.xml") << kCommunicationSchema;
        std::ofstream(m_path / "FDTDataTypesSchema.xml") << kDataTypesSchema;
        std::ofstream(m_path / "Rounds.xml") << kRoundsSchema;
    }
    ~SchemaFolder() {
        // With an error code, remove_all reports a failure to delete through it instead of
        // throwing filesystem_error, which would end the program if it left the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

const SchemaFolder& schemaFolder() {
    // Built on the first call and destroyed at normal program exit, so the files are written only
    // when a benchmark that uses schemas runs, and all such benchmarks share one folder.
    static const SchemaFolder folder;
    return folder;
}

// Adds the schemas of kResponse to the cache that forThread() returns. Callers do this before
// their timed loop, so reading the schema files through this call isn't counted.
void loadSchemas() {
    auto cache = platform::xml::SchemaCache::forThread();
    for (const char* file : {"FDTHARTCommunicationSchema.xml", "FDTDataTypesSchema.xml"})
        cache->add(std::string("x-schema:") + file, schemaFolder().path() + "/" + file);
}

// The baseline for BM_ParseAndValidateResponse: same text, no schemas set. One Document serves all
// iterations, so constructing it isn't timed.
void BM_ParseResponseWithoutSchemas(benchmark::State& state) {
    platform::xml::Document doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.loadXML(kResponse));
}
BENCHMARK(BM_ParseResponseWithoutSchemas);

void BM_ParseAndValidateResponse(benchmark::State& state) {
    loadSchemas();
    platform::xml::Document doc;
    doc.setSchemas(platform::xml::SchemaCache::forThread());
    // The timed loop ignores what loadXML returns, so a response that the schemas refuse would be
    // timed as if it had been read. This trial load reports the reason instead and leaves before
    // the loop.
    if (!doc.loadXML(kResponse)) {
        state.SkipWithError(doc.parseError().reason.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.loadXML(kResponse));
}
BENCHMARK(BM_ParseAndValidateResponse);

/// What the command channel does per reply: a new wrapper, the parse, and the four reads.
void BM_ReadResponseThroughWrapper(benchmark::State& state) {
    loadSchemas();
    const platform::xml::Node noRoot;
    for (auto _ : state) {
        // Constructed inside the loop, so that its construction and destruction count as part of
        // each reply.
        lib::clsXml xml;
        xml.SetSchemaPath(schemaFolder().path());
        xml.SetXmlStream(kResponse);
        // The last step of a path can name an attribute: here it is the value attribute of
        // CommandResponse, "0" in kResponse.
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/Status/CommandResponse/value", noRoot));
        benchmark::DoNotOptimize(xml.GetInformation(
            "FDT/DataExchangeResponse/Status/CommunicationStatus/value", noRoot));
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/Status/deviceStatus", noRoot));
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/fdt:CommunicationData/byteArray", noRoot));
    }
}
BENCHMARK(BM_ReadResponseThroughWrapper);

/// `open`, `piece` `count` times, then `close`.
std::string repeated(std::string_view open, std::string_view piece, std::int64_t count,
                     std::string_view close) {
    // Reserving the full length up front spares the loop repeated reallocation of texts of many
    // megabytes. The count must not be negative, since the cast would turn it into a huge size;
    // zero gives just `open` and `close`.
    std::string text(open);
    text.reserve(open.size() + piece.size() * static_cast<std::size_t>(count) + close.size());
    for (std::int64_t i = 0; i < count; ++i)
        text += piece;
    return text += close;
}

/// Loads `text` (taken or refused) as often as the benchmark asks, `cache` bound.
void loadRepeatedly(benchmark::State& state, const std::string& text,
                    std::shared_ptr<platform::xml::SchemaCache> cache = nullptr) {
    platform::xml::Document doc;
    doc.setSchemas(std::move(cache));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.loadXML(text));
    // The complexity is fitted against the text's length in bytes, not the benchmark's argument,
    // because numbered names grow longer with the count: a9 takes two characters, a1000 five.
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// For 3 attributes the text is <r a0="1" a1="1" a2="1"/>. The names have to differ, as XML forbids
// an attribute twice on one element; a parser that compared each name with all earlier ones would
// take quadratic time.
void BM_ManyAttributesOnOneElement(benchmark::State& state) {
    std::string text = "<r";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    loadRepeatedly(state, text + "/>");
}
BENCHMARK(BM_ManyAttributesOnOneElement)->Apply(bench::growingSizes<1 << 10, 1 << 20>);

void BM_ManyNamespaceDeclarationsOnOneElement(benchmark::State& state) {
    std::string text = "<r";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    // The child makes use of the first prefix declared, so one lookup among all the declarations
    // is included. At least one declaration is needed, or p0 would be unbound.
    loadRepeatedly(state, text + "><p0:c/></r>");
}
BENCHMARK(BM_ManyNamespaceDeclarationsOnOneElement)->Apply(bench::growingSizes<1 << 10, 1 << 20>);

/// The frame's bound on values counts a value holding '>' whole.
void BM_LongestValueHoldingMarkup(benchmark::State& state) {
    // A literal '>' is legal in an attribute value, so this is a single element however many there
    // are. The text goes straight to countMarkup, without a Document.
    const auto text = repeated("<r b=\"", ">", state.range(0), "\"/>");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::xml::countMarkup(text));
    // The argument can stand for the size here, since the text is only 9 bytes longer than the
    // number of '>' characters.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LongestValueHoldingMarkup)->Apply(bench::growingSizes<1 << 12, 1 << 24>);

// Elements of names and values as documents have them, so that even the largest texts (some
// 16 MiB) are parsed; texts of tinier elements are refused after a count of their markup, which
// BM_LongestValueHoldingMarkup times.
constexpr std::string_view kFlatElement = "<item name=\"0123456789abcdef\"/>";
// BM_DeepNesting pairs each of these with an end tag: 31 + 8 = 39 bytes a level, or about 10 MB at
// 2^18 levels.
constexpr std::string_view kNestedStart = "<group name=\"0123456789abcdef\">";

void BM_FlatElements(benchmark::State& state) {
    loadRepeatedly(state, repeated("<r>", kFlatElement, state.range(0), "</r>"));
}
// An element takes 31 bytes, so 2^19 of them make about 15.5 MiB.
BENCHMARK(BM_FlatElements)->Apply(bench::growingSizes<1 << 10, 1 << 19>);

// All start tags come first, then as many end tags, so the outermost group is the root and the
// depth equals the argument. Code that recursed once per level would need stack in proportion to
// it.
void BM_DeepNesting(benchmark::State& state) {
    loadRepeatedly(state, repeated("", kNestedStart, state.range(0), "") +
                              repeated("", "</group>", state.range(0), ""));
}
BENCHMARK(BM_DeepNesting)->Apply(bench::growingSizes<1 << 10, 1 << 18>);

// The children are all A and no B ever follows, so the group of kRoundsSchema can never be
// completed and each A has to count as the single-element choice. A matcher that tried the group
// afresh at every child would run to the end each time: 3 + 2 + 1 steps for three children,
// quadratic in general.
void BM_NestedRepetitionsOverManyChildren(benchmark::State& state) {
    // A cache of its own keeps this schema out of the one that loadSchemas() fills for the other
    // benchmarks.
    auto cache = std::make_shared<platform::xml::SchemaCache>();
    cache->add("x-schema:Rounds.xml", schemaFolder().path() + "/Rounds.xml");
    loadRepeatedly(state,
                   repeated("<R xmlns=\"x-schema:Rounds.xml\">",
                            "<A name=\"0123456789abcdef0123\"/>", state.range(0), "</R>"),
                   std::move(cache));
}
// Each child takes 32 bytes, so 2^18 of them make about 8 MiB.
BENCHMARK(BM_NestedRepetitionsOverManyChildren)->Apply(bench::growingSizes<1 << 10, 1 << 18>);

} // namespace
