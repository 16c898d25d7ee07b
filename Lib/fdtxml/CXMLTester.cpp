#include "Lib/fdtxml/CXMLTester.h"

#include "Lib/common/RegUtil.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

namespace lib {

namespace {

/// The trace level of XML validation failures.

} // namespace

CXMLTester::CXMLTester() {
    // Each step on its own: a missing registry value must not keep the document from existing.
    ignoreErrors([&] { platform::xml::SchemaCache::forThread(); });
    ignoreErrors([&] {
        m_Enabled = RegUtil::readKeyValue(kSwitchKey, kSwitchValue, Variant()).toDouble() > 0;
    });
    ignoreErrors([&] {
        m_Document = std::make_unique<platform::xml::Document>();
        m_Document->setSchemas(platform::xml::SchemaCache::forThread());
    });
}

CXMLTester::~CXMLTester() = default;

void CXMLTester::Init(const std::string& schemaPath,
                      std::shared_ptr<platform::hart::IDDDebugTracer> tracer) {
    m_SchemaPath = schemaPath;
    m_Tracer = std::move(tracer);
}

void CXMLTester::Test(const std::string& document, const std::string& description) {
    if (!m_Enabled || !m_Tracer || !m_Document)
        return;
    bool failed = false;
    std::string reason;
    long line = 0;
    // A schema that cannot be loaded is the integrator's business as much as an invalid
    // document, and must never turn the frame's answer into a failure.
    trapErrors(
        [&] {
            if (platform::xml::SchemaFolderLoader(m_SchemaPath).load(*m_Document, document))
                return;
            failed = true;
            reason = m_Document->parseError().reason;
            line = m_Document->parseError().line;
        },
        [&](const ComError& e) {
            failed = true;
            reason = e.description().empty() ? e.what() : e.description();
            line = m_Document->parseError().line;
        });
    if (!failed)
        return;
    const std::string text = "XML Document Validation Failed:\r\nDocument: " + description +
                             "\r\nError: " + reason + " at Line " + std::to_string(line) + "\r\n" +
                             document;
    trapErrors([&] { m_Tracer->TraceText(platform::hart::kTraceXmlValidation, text); },
               [](const ComError&) {});
}

void CXMLTester::DisConnect() {
    m_Tracer.reset();
    if (m_Document)
        m_Document->setSchemas(nullptr);
    m_Document.reset();
}

} // namespace lib
