#include "platform/xml/Namespaces.h"

namespace platform::xml {

std::string_view prefixOf(std::string_view qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
}

std::string_view localNameOf(std::string_view qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

bool isNamespaceDeclaration(std::string_view attributeName) {
    return attributeName == "xmlns" || attributeName.starts_with("xmlns:");
}

std::optional<std::string_view> namespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return std::nullopt;
    for (; node; node = node.parent()) {
        if (node.type() != pugi::node_element)
            continue;
        for (const auto attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (prefix.empty() ? name == "xmlns"
                               : (name.size() == 6 + prefix.size() && name.starts_with("xmlns:") &&
                                  name.substr(6) == prefix))
                return std::string_view(attribute.value());
        }
    }
    if (prefix.empty())
        return std::string_view();
    return std::nullopt;
}

std::optional<std::string_view> prefixOfNamespace(pugi::xml_node node,
                                                  std::string_view namespaceURI) {
    for (auto scope = node; scope; scope = scope.parent()) {
        if (scope.type() != pugi::node_element)
            continue;
        for (const auto attribute : scope.attributes()) {
            const std::string_view name = attribute.name();
            if (!isNamespaceDeclaration(name) || namespaceURI != attribute.value())
                continue;
            const auto prefix = name == "xmlns" ? std::string_view() : name.substr(6);
            // A nearer declaration may have rebound the prefix to something else.
            const auto bound = namespaceOfPrefix(node, prefix);
            if (bound && *bound == namespaceURI)
                return prefix;
        }
    }
    return std::nullopt;
}

void NamespaceScope::enter(pugi::xml_node element) {
    m_marks.push_back(m_declared.size());
    for (const auto attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        if (!isNamespaceDeclaration(name))
            continue;
        const auto prefix = name == "xmlns" ? std::string_view() : name.substr(6);
        m_bindings[prefix].push_back(attribute.value());
        m_declared.push_back(prefix);
    }
}

void NamespaceScope::leave() {
    const auto mark = m_marks.back();
    m_marks.pop_back();
    while (m_declared.size() > mark) {
        m_bindings[m_declared.back()].pop_back();
        m_declared.pop_back();
    }
}

std::optional<std::string_view> NamespaceScope::lookup(std::string_view prefix) const {
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return std::nullopt;
    const auto found = m_bindings.find(prefix);
    if (found != m_bindings.end() && !found->second.empty())
        return found->second.back();
    if (prefix.empty())
        return std::string_view();
    return std::nullopt;
}

std::optional<std::string_view> NamespaceScope::lookupFor(pugi::xml_node child,
                                                          std::string_view prefix) const {
    for (const auto attribute : child.attributes()) {
        const std::string_view name = attribute.name();
        if (prefix.empty() ? name == "xmlns"
                           : (name.size() == 6 + prefix.size() && name.starts_with("xmlns:") &&
                              name.substr(6) == prefix))
            return std::string_view(attribute.value());
    }
    return lookup(prefix);
}

bool isPlainSchemaFileName(std::string_view name) {
    if (name.size() <= 4 || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    if (name.front() == '.' || name.front() == ' ')
        return false;
    const auto extension = name.substr(name.size() - 4);
    return extension[0] == '.' && (extension[1] | 0x20) == 'x' && (extension[2] | 0x20) == 'm' &&
           (extension[3] | 0x20) == 'l';
}

} // namespace platform::xml
