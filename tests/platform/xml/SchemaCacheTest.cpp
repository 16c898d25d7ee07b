/*
 * Checks how a schema cache is filled and how documents use it while they load. A fixture writes
 * T.xml and D.xml to a folder and holds an empty cache. The tests add or preload files under
 * "x-schema:" namespaces, bind documents to the cache and read the parse error or the schema held.
 * Since compiled schemas are shared across the process, several tests compare the pointers that
 * get returns to tell a reused schema from one compiled anew. The last test covers the cache that
 * belongs to a thread.
 */
#include "platform/xml/SchemaCache.h"

#include "platform/xml/Document.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/XdrSchema.h"
#include "tests/platform/xml/XdrTestSchemas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using platform::com::ComError;
using platform::com::HRESULT;
using platform::com::INET_E_OBJECT_NOT_FOUND;
using platform::xml::Document;
using platform::xml::SchemaCache;

// GoogleTest builds a new fixture for every test, so each starts with freshly written files and a
// cache of length 0. T.xml refers to D.xml, which is why both are written.
class SchemaCacheTest : public ::testing::Test {
protected:
    std::filesystem::path folder = xdrtest::writeSchemaFolder();
    std::shared_ptr<SchemaCache> cache = std::make_shared<SchemaCache>();

    // The namespace is made from the bare file name while the path leads into the folder:
    // add("T.xml") registers folder/T.xml as "x-schema:T.xml", the namespace that validDocument
    // declares.
    void add(const std::string& file) { cache->add("x-schema:" + file, (folder / file).string()); }
    // The document shares the fixture's cache, so a schema added after this call is found by the
    // next loadXML of the same document.
    Document boundDocument() {
        Document doc;
        doc.setSchemas(cache);
        return doc;
    }
};

TEST_F(SchemaCacheTest, MissingSchemasAreReportedOneByOneUntilAdded) {
    auto doc = boundDocument();
    EXPECT_FALSE(doc.loadXML(xdrtest::validDocument()));
    EXPECT_EQ(doc.parseError().errorCode, INET_E_OBJECT_NOT_FOUND);
    // The url is the bare file name, without the "x-schema:" prefix, so a caller can tell from it
    // which file to add.
    EXPECT_EQ(doc.parseError().url, "T.xml");
    // The XML declaration fills the first line, so the root that declares both namespaces stands
    // on the second.
    EXPECT_EQ(doc.parseError().line, 2);
    // A load refused for a missing schema leaves no tree behind, although the text itself is well
    // formed.
    EXPECT_FALSE(doc.documentElement());

    add("T.xml");
    // With T.xml present, the same text fails on the next schema. A caller can therefore loop:
    // load, add the file named in url, load again, until the error is another one or none.
    EXPECT_FALSE(doc.loadXML(xdrtest::validDocument()));
    EXPECT_EQ(doc.parseError().errorCode, INET_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(doc.parseError().url, "D.xml");

    add("D.xml");
    EXPECT_TRUE(doc.loadXML(xdrtest::validDocument())) << doc.parseError().reason;
    EXPECT_EQ(cache->length(), 2);
}

TEST_F(SchemaCacheTest, ASchemaThatOnlyASchemaNamesIsAlsoAskedFor) {
    // The document declares only T.xml; T's root takes a default from D.xml.
    add("T.xml");
    // Adding T.xml succeeded although D.xml is not in the cache: the reference to d:flag is looked
    // up when a document is loaded, not when the schema is added.
    auto doc = boundDocument();
    EXPECT_FALSE(doc.loadXML("<Root xmlns='x-schema:T.xml' version='1'><Head>1</Head></Root>"));
    EXPECT_EQ(doc.parseError().errorCode, INET_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(doc.parseError().url, "D.xml");
    add("D.xml");
    EXPECT_TRUE(doc.loadXML("<Root xmlns='x-schema:T.xml' version='1'><Head>1</Head></Root>"))
        << doc.parseError().reason;
}

TEST_F(SchemaCacheTest, SchemaNamesThatAreNoPlainFileNamesAreRefusedWithoutLookup) {
    // Even a cache holding such a namespace must not be consulted: the name is the fault.
    cache->add("x-schema:../T.xml", (folder / "T.xml").string());
    // Parent folders, both kinds of slash, drive letters, other extensions, an empty stem, an
    // empty name and a double dot inside a name are each refused.
    for (const char* name : {"../T.xml", "..\\T.xml", "/etc/T.xml", "sub/T.xml", "C:T.xml",
                             "c:\\T.xml", "T.txt", "T.xml.exe", ".xml", "", "a..b.xml"}) {
        SCOPED_TRACE(name);
        auto doc = boundDocument();
        EXPECT_FALSE(doc.loadXML(std::string("<Root xmlns='x-schema:") + name + "'/>"));
        EXPECT_EQ(doc.parseError().errorCode, platform::xml::kXmlSchemaRefused);
        // A refused name is not handed back in url, unlike a missing schema's, so a caller that
        // adds whatever url names has nothing to fetch here.
        EXPECT_EQ(doc.parseError().url, "");
    }
    // The extension may be in capitals, and blanks and hyphens may stand in the stem.
    for (const char* name : {"FDTDataTypesSchema.xml", "T.XML", "my schema-1.xml"})
        EXPECT_TRUE(platform::xml::isPlainSchemaFileName(name)) << name;
}

TEST_F(SchemaCacheTest, UnboundDocumentsIgnoreSchemaNamespaces) {
    // With no cache set, an "x-schema:" namespace is a name like any other, so even one that a
    // bound document refuses loads without error.
    Document doc;
    EXPECT_TRUE(doc.loadXML("<Root xmlns='x-schema:../nowhere.xml'><Anything/></Root>"));
}

TEST_F(SchemaCacheTest, AFileThatCannotBeReadRaisesAndChangesNothing) {
    try {
        add("Missing.xml");
        FAIL() << "no error";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), platform::xml::INET_E_RESOURCE_NOT_FOUND);
        EXPECT_NE(e.description().find("Missing.xml"), std::string::npos);
    }
    // The failed add must leave no entry behind, neither in the count nor for get.
    EXPECT_EQ(cache->length(), 0);
    EXPECT_FALSE(cache->get("x-schema:Missing.xml"));
}

TEST_F(SchemaCacheTest, FaultySchemasRaiseEFailNamingFileAndLine) {
    // Each body is paired with a piece of the message expected for it. The literal holding \x99 is
    // split before the "f" because a hexadecimal escape would otherwise take that letter as a
    // further digit.
    const struct {
        const char* body;
        const char* fragment;
    } cases[] = {
        {"<ElementType name='A' dt:type='integer'/>", "unknown data type"},
        {"<ElementType name='A' content='eltOnly'><element type='B'/></ElementType>",
         "undeclared element 'B'"},
        {"<ElementType name='A' content='eltOnly'><attribute type='x'/></ElementType>",
         "undeclared attribute 'x'"},
        {"<ElementType name='B'/><ElementType name='A' content='eltOnly'>"
         "<element type='B' minOccurs='2'/></ElementType>",
         "minOccurs"},
        {"<ElementType name='B'/><ElementType name='A' content='textOnly'>"
         "<element type='B'/></ElementType>",
         "no element content"},
        {"<ElementType name='A'/><ElementType name='A'/>", "declared twice"},
        {"<ElementType name='A' content='full'/>", "content must be"},
        {"<ElementType name='A' content='mixed' order='seq'/>", "order many"},
        {"<AttributeType name='e' dt:type='enumeration'/>", "dt:values"},
        {"<AttributeType name='n' dt:type='int' default='x'/>", "default"},
        {"<ElementType name='A' content='eltOnly'><element type='q:B'/></ElementType>",
         "undeclared prefix"},
        {"<Bogus/>", "unexpected element"},
        // What validation adds to documents must read back: a default that is no UTF-8 or
        // holds a control character, an attribute name the reader would take for another.
        {"<AttributeType name='m' dt:type='string' default='\x8C\x99"
         "f'/>",
         "not valid UTF-8"},
        {"<AttributeType name='m' dt:type='string' default='a&#1;'/>", "character XML"},
        {"<AttributeType name='m' dt:type='string'/><ElementType name='A'>"
         "<attribute type='m' default='&#x1F;'/></ElementType>",
         "character XML"},
        {"<AttributeType name='xmlns' dt:type='string' default='urn:x'/>", "no attribute name"},
        {"<AttributeType name='a b' dt:type='string'/>", "no attribute name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Every case overwrites the same file. This relies on add compiling a changed text anew
        // instead of answering from an earlier one.
        testsupport::writeFile(folder / "Bad.xml", xdrtest::schemaText(c.body));
        try {
            add("Bad.xml");
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), platform::com::E_FAIL);
            // The parenthesis after the file name opens the place of the fault, so this checks
            // that a position follows the name.
            EXPECT_NE(e.description().find("Bad.xml("), std::string::npos) << e.description();
            EXPECT_NE(e.description().find(c.fragment), std::string::npos) << e.description();
        }
    }
    // These fail at the root: text that is no XML, a Schema element outside the XDR namespace, and
    // a root of another name.
    for (const char* text : {"not xml", "<Schema/>", "<other xmlns='urn:x'/>"}) {
        testsupport::writeFile(folder / "Bad.xml", text);
        EXPECT_THROW(add("Bad.xml"), ComError) << text;
    }
}

TEST_F(SchemaCacheTest, AddingANamespaceAgainReplacesItsSchemaUnlessItIsTheSameFileUnchanged) {
    add("T.xml");
    // Holding the pointer keeps the schema alive, so a schema compiled later cannot get the same
    // address and the comparisons below are reliable.
    const auto first = cache->get("x-schema:T.xml");
    add("T.xml");
    EXPECT_EQ(cache->get("x-schema:T.xml"), first);

    // The file changed since: its new text is compiled.
    { std::ofstream(folder / "T.xml", std::ios::app) << "\n"; }
    // The stream above is a temporary, closed at the end of its statement, so the added newline is
    // in the file before add reads it.
    add("T.xml");
    const auto changed = cache->get("x-schema:T.xml");
    EXPECT_NE(changed, first);

    // Another file of the same text under the namespace.
    std::filesystem::copy_file(folder / "T.xml", folder / "T2.xml");
    cache->add("x-schema:T.xml", (folder / "T2.xml").string());
    EXPECT_NE(cache->get("x-schema:T.xml"), changed);
    // The length counts namespaces: three different schemas have stood under this one, and it is
    // still 1.
    EXPECT_EQ(cache->length(), 1);
}

TEST_F(SchemaCacheTest, AFileIsCompiledOnceForEveryCacheOfTheProcess) {
    // Another cache, the same cache after a reset, another thread: one compiled schema, as long
    // as the file name and the text are the same.
    add("T.xml");
    const auto first = cache->get("x-schema:T.xml");
    const auto other = std::make_shared<SchemaCache>();
    // The namespace differs from the first one on purpose: it plays no part in whether a compiled
    // schema is shared.
    other->add("x-schema:Other.xml", (folder / "T.xml").string());
    EXPECT_EQ(other->get("x-schema:Other.xml"), first);
    std::shared_ptr<const platform::xml::XdrSchema> onThread;
    std::thread([&] {
        SchemaCache::forThread()->add("x-schema:T.xml", (folder / "T.xml").string());
        // The pointer is copied out while the thread runs. The join below ends the thread before
        // onThread is read, so no lock is needed.
        onThread = SchemaCache::forThread()->get("x-schema:T.xml");
    }).join();
    EXPECT_EQ(onThread, first);

    // The same text under another file name compiles anew: the file name is in its messages.
    const auto copy = xdrtest::writeSchemaFolder("schemas-copy");
    std::filesystem::copy_file(folder / "T.xml", copy / "T3.xml");
    other->add("x-schema:T.xml", (copy / "T3.xml").string());
    EXPECT_NE(other->get("x-schema:T.xml"), first);
}

TEST_F(SchemaCacheTest, APreloadedSchemaServesDocumentsAsAnAddedOneDoes) {
    EXPECT_TRUE(cache->preload("x-schema:T.xml", (folder / "T.xml").string()));
    EXPECT_TRUE(cache->preload("x-schema:D.xml", (folder / "D.xml").string()));
    auto doc = boundDocument();
    EXPECT_TRUE(doc.loadXML(xdrtest::validDocument())) << doc.parseError().reason;
    EXPECT_EQ(cache->length(), 2);

    // A file that cannot be read is told at once and changes nothing.
    EXPECT_FALSE(cache->preload("x-schema:Missing.xml", (folder / "Missing.xml").string()));
    // This namespace already holds a schema; the failed preload must not displace it, which the
    // load below proves.
    EXPECT_FALSE(cache->preload("x-schema:T.xml", (folder / "Missing.xml").string()));
    EXPECT_FALSE(cache->get("x-schema:Missing.xml"));
    EXPECT_TRUE(doc.loadXML(xdrtest::validDocument())) << doc.parseError().reason;
    EXPECT_EQ(cache->length(), 2);
}

TEST_F(SchemaCacheTest, APreloadedTextThatIsNoSchemaLeavesTheNamespaceAsItWas) {
    testsupport::writeFile(folder / "Bad.xml", "<Schema/>");
    // Where the namespace held nothing, it holds nothing.
    cache->preload("x-schema:T.xml", (folder / "Bad.xml").string());
    // The fault in the text raises nothing here; it shows as an empty result from get.
    EXPECT_FALSE(cache->get("x-schema:T.xml"));
    EXPECT_EQ(cache->length(), 0);
    // Where it held a schema, it keeps it; a later preload of that schema's own file changes
    // nothing, also after a faulty one came between.
    add("T.xml");
    const auto held = cache->get("x-schema:T.xml");
    // The first pass preloads the faulty file twice, the second the faulty file and then T.xml.
    // Both must end with the very schema held before, not an equal copy.
    for (const char* file : {"Bad.xml", "T.xml"}) {
        SCOPED_TRACE(file);
        cache->preload("x-schema:T.xml", (folder / "Bad.xml").string());
        cache->preload("x-schema:T.xml", (folder / file).string());
        EXPECT_EQ(cache->get("x-schema:T.xml"), held);
    }
    cache->preload("x-schema:T.xml", (folder / "Bad.xml").string());
    // The length is asked before get, so the count must be right straight after a faulty preload.
    EXPECT_EQ(cache->length(), 1);
    EXPECT_EQ(cache->get("x-schema:T.xml"), held);
    // A document naming it is read against the schema held.
    add("D.xml");
    auto doc = boundDocument();
    EXPECT_TRUE(doc.loadXML(xdrtest::validDocument())) << doc.parseError().reason;
}

TEST(SchemaCacheForThread, IsOnePerThreadUntilReset) {
    const auto cache = SchemaCache::forThread();
    EXPECT_EQ(SchemaCache::forThread(), cache);
    std::shared_ptr<SchemaCache> other;
    // The join makes it safe to read other, which also keeps that thread's cache alive after the
    // thread has ended.
    std::thread([&] { other = SchemaCache::forThread(); }).join();
    EXPECT_NE(other, cache);
    SchemaCache::resetForThread();
    // The old cache is still held by the local pointer, so the new one cannot reuse its address
    // and pass for it.
    EXPECT_NE(SchemaCache::forThread(), cache);
    EXPECT_EQ(SchemaCache::forThread()->length(), 0);
}

} // namespace
