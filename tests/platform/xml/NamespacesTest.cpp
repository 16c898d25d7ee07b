#include "platform/xml/Namespaces.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::xml::NamespaceScope;

/// Walks `text` with a scope and answers, at every element, whether the scope agrees with the
/// walk through the ancestors for each prefix and namespace in `prefixes` and `namespaces`.
void expectScopeAgreesWithAncestors(const std::string& text,
                                    const std::vector<std::string_view>& prefixes,
                                    const std::vector<std::string_view>& namespaces) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    NamespaceScope scope;
    int elements = 0;
    platform::xml::walkElements(doc.document_element(), scope, [&](pugi::xml_node element) {
        ++elements;
        SCOPED_TRACE(std::string(element.name()) + " #" + std::to_string(elements));
        for (const auto prefix : prefixes) {
            EXPECT_EQ(scope.lookup(prefix), platform::xml::namespaceOfPrefix(element, prefix))
                << "prefix '" << prefix << "'";
            for (auto child : element.children("c"))
                EXPECT_EQ(scope.lookupFor(child, prefix),
                          platform::xml::namespaceOfPrefix(child, prefix))
                    << "child's prefix '" << prefix << "'";
        }
        for (const auto uri : namespaces)
            EXPECT_EQ(scope.prefixFor(uri), platform::xml::prefixOfNamespace(element, uri))
                << "namespace '" << uri << "'";
        return true;
    });
    EXPECT_GT(elements, 1);
}

TEST(NamespaceScope, AgreesWithTheAncestorsThroughRebindingsAndUndeclarations) {
    expectScopeAgreesWithAncestors(
        "<r xmlns='d' xmlns:p='u1' xmlns:q='u1'>"
        "<c xmlns:p='u2' xmlns:s='u1'><c xmlns='' xmlns:q='u2'><c/></c><c xmlns:p='u1'/></c>"
        "<c/><c xmlns='u2'><c xmlns:xml='http://www.w3.org/XML/1998/namespace'/></c></r>",
        {"", "p", "q", "s", "xml", "xmlns", "none"}, {"d", "u1", "u2", "none"});
}

TEST(NamespaceScope, ThousandsOfDeclarationsOnOneElementAndTheirRebinding) {
    // Enough prefixes that the table grows several times on one element, then each of them
    // rebound below it and bound again once the rebinding element is left.
    std::string declarations;
    std::string rebindings;
    for (int i = 0; i < 3000; ++i) {
        const auto n = std::to_string(i);
        declarations += " xmlns:p" + n + "='a" + n + "'";
        if (i % 2 == 0)
            rebindings += " xmlns:p" + n + "='b" + n + "'";
    }
    expectScopeAgreesWithAncestors("<r" + declarations + "><c" + rebindings + "><c/></c><c/></r>",
                                   {"p0", "p1", "p1500", "p2998", "p2999", "p3000"},
                                   {"a0", "b0", "a1", "b1", "a2999", "b2998"});
}

} // namespace
