/*
 * Resolves namespace prefixes to URIs and back, in two ways. The free functions climb from a node
 * through its ancestors, which needs no preparation but costs the node's depth on each call.
 * NamespaceScope serves a walk instead: enter on the way into an element stacks its declarations,
 * leave takes them off again, and each known prefix points at its innermost binding. Both ways
 * treat "xml" as built in, "xmlns" as unbound, and an empty prefix without a default declaration
 * as no namespace. The check of schema file names at the end stands apart from this.
 */
#include "platform/xml/Namespaces.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace platform::xml {

namespace {

/// The prefix an "xmlns" or "xmlns:p" attribute declares.
std::string_view declaredPrefix(std::string_view attributeName) {
    // Dropping the 6 characters of "xmlns:" leaves "p" from "xmlns:p"; the name must already be
    // known to be a namespace declaration.
    return attributeName == "xmlns" ? std::string_view() : attributeName.substr(6);
}

/// True when the attribute `name` of an element declares the namespace of `prefix`.
bool declares(std::string_view name, std::string_view prefix) {
    return prefix.empty() ? name == "xmlns"
                          : (name.size() == 6 + prefix.size() && name.starts_with("xmlns:") &&
                             name.substr(6) == prefix);
}

} // namespace

std::optional<std::string_view> namespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return std::nullopt;
    for (; node; node = node.parent()) {
        if (node.type() != pugi::node_element)
            continue;
        for (const auto attribute : node.attributes())
            if (declares(attribute.name(), prefix))
                return std::string_view(attribute.value());
    }
    // An unprefixed name with no default declaration above it is in no namespace, a valid answer
    // that nullopt would turn into an undeclared prefix.
    if (prefix.empty())
        return std::string_view();
    return std::nullopt;
}

// An empty prefix in the result means that a default declaration binds the namespace; nullopt
// means that no usable declaration was found.
std::optional<std::string_view> prefixOfNamespace(pugi::xml_node node,
                                                  std::string_view namespaceURI) {
    for (auto scope = node; scope; scope = scope.parent()) {
        if (scope.type() != pugi::node_element)
            continue;
        for (const auto attribute : scope.attributes()) {
            const std::string_view name = attribute.name();
            if (!isNamespaceDeclaration(name) || namespaceURI != attribute.value())
                continue;
            const auto prefix = declaredPrefix(name);
            // A nearer declaration may have rebound the prefix to something else.
            const auto bound = namespaceOfPrefix(node, prefix);
            // With p bound to A on the root and to B on a nearer element, a search for A from
            // inside meets p, sees it resolve to B and goes on.
            if (bound && *bound == namespaceURI)
                return prefix;
        }
    }
    return std::nullopt;
}

std::uint32_t NamespaceScope::find(std::string_view prefix) const {
    // A document declares a few prefixes, which comparing finds sooner than hashing does.
    if (m_prefixes.size() <= kFewPrefixes) {
        for (std::size_t index = 0; index < m_prefixes.size(); ++index)
            if (m_prefixes[index].name == prefix)
                return static_cast<std::uint32_t>(index);
        return kNone;
    }
    // findOrAdd fills the slots from the first prefix on, so the table is complete once comparing
    // gives way to it. The size is a power of two, so the mask acts as a remainder, and the load
    // limit leaves a free slot to end the loop.
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(prefix));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const auto& slot = m_slots[i];
        if (slot.index == kNone)
            return kNone;
        // The hash first: most slots probed are of other prefixes, whose names are not read.
        if (slot.hash == hash && m_prefixes[slot.index].name == prefix)
            return slot.index;
    }
}

std::uint32_t NamespaceScope::findOrAdd(std::string_view prefix) {
    if (const auto found = find(prefix); found != kNone)
        return found;
    // Takes the first free slot without comparing names, so the prefix must be known to be absent.
    const auto place = [this](std::uint32_t hash, std::uint32_t index) {
        const std::size_t mask = m_slots.size() - 1;
        auto i = hash & mask;
        while (m_slots[i].index != kNone)
            i = (i + 1) & mask;
        m_slots[i] = {hash, index};
    };
    // At most three quarters full, so that a probe ends soon.
    if ((m_prefixes.size() + 1) * 4 > m_slots.size() * 3) {
        // The first prefix makes 16 slots and the thirteenth doubles them, as 13 * 4 exceeds 16 *
        // 3. A new size means a new mask, so the entries are placed again, from their stored
        // hashes.
        const auto old = std::exchange(
            m_slots, std::vector<Slot>(std::max<std::size_t>(16, m_slots.size() * 2)));
        for (const auto& slot : old)
            if (slot.index != kNone)
                place(slot.hash, slot.index);
    }
    const auto index = static_cast<std::uint32_t>(m_prefixes.size());
    m_prefixes.push_back({prefix});
    place(static_cast<std::uint32_t>(std::hash<std::string_view>()(prefix)), index);
    return index;
}

void NamespaceScope::enter(pugi::xml_node element) {
    // The mark is pushed even when the element declares nothing, because leave pops one for every
    // element.
    m_marks.push_back(m_bindings.size());
    std::size_t declarations = 0;
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute())
        declarations += isNamespaceDeclaration(attribute.name());
    if (declarations == 0)
        return;
    // An element of many declarations takes the room they need at once, where growing one by
    // one could leave up to twice that taken.
    const auto makeRoom = [declarations](auto& list) {
        // At least doubling keeps small additions from reallocating each time: a full list of 8
        // that needs 1 more gets room for 16.
        if (list.size() + declarations > list.capacity())
            list.reserve(std::max(list.size() + declarations, 2 * list.capacity()));
    };
    makeRoom(m_bindings);
    makeRoom(m_prefixes);
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        if (!isNamespaceDeclaration(name))
            continue;
        const auto prefix = findOrAdd(declaredPrefix(name));
        // The new binding remembers the one it hides: if p is bound at index 0 and declared again
        // at index 3, entry 3 holds 0 and p points to 3.
        m_bindings.push_back({attribute.value(), prefix, m_prefixes[prefix].binding});
        m_prefixes[prefix].binding = static_cast<std::uint32_t>(m_bindings.size() - 1);
    }
}

// Needs an earlier enter not yet left. Bindings go last first, each restoring what it hid; the
// prefixes stay in m_prefixes, since the slots refer to them by index.
void NamespaceScope::leave() {
    const auto mark = m_marks.back();
    m_marks.pop_back();
    while (m_bindings.size() > mark) {
        const auto& binding = m_bindings.back();
        m_prefixes[binding.prefix].binding = binding.hidden;
        m_bindings.pop_back();
    }
}

std::optional<std::string_view> NamespaceScope::lookup(std::string_view prefix) const {
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return std::nullopt;
    // A prefix whose declaring element has been left is still found, but without a binding, so
    // both tests are needed.
    if (const auto found = find(prefix); found != kNone && m_prefixes[found].binding != kNone)
        return m_bindings[m_prefixes[found].binding].namespaceURI;
    if (prefix.empty())
        return std::string_view();
    return std::nullopt;
}

std::optional<std::string_view> NamespaceScope::lookupFor(pugi::xml_node child,
                                                          std::string_view prefix) const {
    // The child need not have been entered: its own declarations are read directly and win over
    // those in scope.
    if (const auto own = declaredOn(child, prefix))
        return own;
    return lookup(prefix);
}

std::optional<std::string_view> NamespaceScope::declaredOn(pugi::xml_node element,
                                                           std::string_view prefix) {
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute())
        if (declares(attribute.name(), prefix))
            return std::string_view(attribute.value());
    return std::nullopt;
}

std::optional<std::string_view> NamespaceScope::prefixFor(std::string_view namespaceURI) const {
    // The nearest element first and, within an element, its declarations in order, as
    // prefixOfNamespace() looks.
    std::size_t end = m_bindings.size();
    for (auto mark = m_marks.rbegin(); mark != m_marks.rend(); end = *mark++) {
        // With marks 0 and 2 and three bindings, index 2 is tried first, then 0 and 1.
        for (auto index = *mark; index < end; ++index) {
            const auto& binding = m_bindings[index];
            // A binding its prefix no longer points to is hidden by a nearer one, so that prefix
            // would resolve to another declaration.
            if (binding.namespaceURI == namespaceURI && m_prefixes[binding.prefix].binding == index)
                return m_prefixes[binding.prefix].name;
        }
    }
    return std::nullopt;
}

bool isPlainSchemaFileName(std::string_view name) {
    // Something must stand before the extension: ".xml" is refused, "a.xml" is long enough.
    if (name.size() <= 4 || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    if (name.front() == '.' || name.front() == ' ')
        return false;
    const auto extension = name.substr(name.size() - 4);
    // Setting bit 0x20 turns 'X' (0x58) into 'x' (0x78), so the extension matches in either case.
    return extension[0] == '.' && (extension[1] | 0x20) == 'x' && (extension[2] | 0x20) == 'm' &&
           (extension[3] | 0x20) == 'l';
}

} // namespace platform::xml
