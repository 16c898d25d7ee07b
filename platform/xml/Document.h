#pragma once

#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/ParseError.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::xml {

class SchemaCache;

/// An XML document: parses texts into a tree, reports why a text was refused, and validates
/// against the XDR schemas of its schema cache. A handle: copies share one document, as
/// references to one DOM object do.
///
/// The parser never reads anything but the text it is given: a DTD is refused, external
/// entities are never resolved and schemas come only from the bound cache. A document bound to
/// a cache refuses a text that declares an "x-schema:" namespace the cache does not hold
/// (errorCode INET_E_OBJECT_NOT_FOUND, url the schema file name), so that the caller can add the
/// schema and load again; a name that is not a plain ".xml" file name is refused outright.
class Document {
public:
    /// A new, empty document bound to no schema cache.
    Document();

    /// Parses `text` (UTF-8) into the document, replacing its content, and answers whether it was
    /// accepted. A refused text leaves the document empty and parseError() says why. Whitespace
    /// between elements is dropped.
    bool loadXML(std::string_view text);

    /// The outcome of the last loadXML (errorCode 0 after success).
    const ParseError& parseError() const;

    /// Binds the schema collection to validate against; nullptr unbinds it (then texts are only
    /// checked for well-formedness and "x-schema:" namespaces are plain names).
    void setSchemas(std::shared_ptr<SchemaCache> cache);
    std::shared_ptr<SchemaCache> schemas() const;

    /// The document node of the current content (a node handle keeps that content alive even
    /// after the next loadXML).
    Node node() const;

    Node documentElement() const { return node().documentElement(); }
    Node selectSingleNode(std::string_view xpath) const { return node().selectSingleNode(xpath); }
    NodeList selectNodes(std::string_view xpath) const { return node().selectNodes(xpath); }
    NodeList getElementsByTagName(std::string_view name) const {
        return node().getElementsByTagName(name);
    }
    NodeList childNodes() const { return node().childNodes(); }
    Node firstChild() const { return node().firstChild(); }
    std::string xml() const { return node().xml(); }

    /// Adds the XML declaration `<?xml version="1.0"?>` to a document built in code (once).
    void appendXmlDeclaration();
    /// Appends the root element to an empty document and answers it (E_FAIL when there is one).
    Node appendElement(std::string_view name) { return node().appendElement(name); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform::xml
