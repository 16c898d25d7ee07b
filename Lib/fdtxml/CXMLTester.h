#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/xml/Document.h"

#include <memory>
#include <string>

namespace platform::hart {
class IDDDebugTracer;
}

namespace lib {

/// Checks, when the registry switch asks for it, the XML documents the DTM hands to the frame
/// against their FDT schemas and traces each failure at level -2. A diagnostic aid for
/// integrators: it never changes a document, never reports to the user and never makes the
/// caller's answer fail. The business object owns one.
class CXMLTester {
public:
    /// The key and value of the switch; validation runs when the value is greater than 0.
    static constexpr const char* kSwitchKey =
        "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\FDT12";
    static constexpr const char* kSwitchValue = "ValidateXmlDocuments";

    /// Reads the switch once from the registry; a missing key or value leaves validation off.
    CXMLTester();
    ~CXMLTester();
    CXMLTester(const CXMLTester&) = delete;
    CXMLTester& operator=(const CXMLTester&) = delete;

    /// True once Init was given a schema folder.
    bool IsInitialized() const { return !m_SchemaPath.empty(); }

    /// The schema folder and the tracer that receives the failures.
    void Init(const std::string& schemaPath,
              std::shared_ptr<platform::hart::IDDDebugTracer> tracer);

    /// Validates `document` and traces a failure, naming the document by `description`. Does
    /// nothing unless validation is switched on and a tracer is set. Never raises: a schema that
    /// cannot be loaded is traced like an invalid document.
    void Test(const std::string& document, const std::string& description);

    /// Drops the tracer and the validating document; later tests do nothing.
    void DisConnect();

private:
    bool m_Enabled = false;
    std::shared_ptr<platform::hart::IDDDebugTracer> m_Tracer;
    std::unique_ptr<platform::xml::Document> m_Document;
    std::string m_SchemaPath;
};

} // namespace lib
