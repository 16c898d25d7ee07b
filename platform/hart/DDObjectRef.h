#pragma once

#include "platform/hart/DDEnums.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::hart {

/// The name and kind of one DD object: how every part of the system refers to a DD object.
/// Names keep their exact case here; the worker database decides how it compares them.
class DDObjectRef {
public:
    DDObjectRef() = default;
    DDObjectRef(std::string name, DDObjectKind kind) : m_name(std::move(name)), m_kind(kind) {}

    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    DDObjectKind Kind() const noexcept { return m_kind; }
    void SetKind(DDObjectKind kind) noexcept { m_kind = kind; }

    /// Sets up this reference in place (a new reference, or the empty one inside a new menu item).
    void Init(std::string name, DDObjectKind kind) {
        m_name = std::move(name);
        m_kind = kind;
    }
    /// True when both name the same object: same kind and the same name, case included.
    bool Compare(const DDObjectRef& other) const noexcept {
        return m_kind == other.m_kind && m_name == other.m_name;
    }
    /// An independent copy.
    DDObjectRef Copy() const { return *this; }
    /// True while the reference names no object (kind unset).
    bool IsUnset() const noexcept { return m_kind == DDObjectKind::Unset; }
    /// Description for traces: the name, and from level 1 on also the kind ("PV_Unit [VARIABLE]").
    std::string TraceText(std::int32_t level = 0) const {
        std::string text;
        AppendTraceText(text, level);
        return text;
    }
    /// Appends TraceText(level) to `out`.
    void AppendTraceText(std::string& out, std::int32_t level) const;

    bool operator==(const DDObjectRef& other) const noexcept { return Compare(other); }

private:
    std::string m_name;
    DDObjectKind m_kind = DDObjectKind::Unset;
};

/// The word traces use for a kind ("VARIABLE", "COMMAND", ...; "UNSET" for -1).
const char* kindTraceName(DDObjectKind kind) noexcept;

/// Hash of a reference for the hashed lists; equal references hash equally.
struct DDObjectRefHash {
    std::size_t operator()(const DDObjectRef& ref) const noexcept;
};

} // namespace platform::hart
