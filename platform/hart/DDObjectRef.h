#pragma once

#include "platform/com/CaseFold.h"
#include "platform/hart/DDEnums.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

/// The name and kind of one DD object: how every part of the system refers to a DD object.
/// Names keep their exact case here; the worker database decides how it compares them. Copies
/// share the name, which never changes once given (a new name replaces it): references are
/// copied with nearly every DD object the kernel hands out.
class DDObjectRef {
public:
    DDObjectRef() = default;
    DDObjectRef(std::string name, DDObjectKind kind)
        : m_name(share(std::move(name))), m_kind(kind) {}
    DDObjectRef(const DDObjectRef& other)
        : m_name(other.m_name), m_kind(other.m_kind), m_nameHash(other.knownHash()) {}
    DDObjectRef(DDObjectRef&& other) noexcept
        : m_name(std::move(other.m_name)), m_kind(other.m_kind), m_nameHash(other.knownHash()) {
        other.forgetHash();
    }
    DDObjectRef& operator=(const DDObjectRef& other) {
        m_name = other.m_name;
        m_kind = other.m_kind;
        m_nameHash.store(other.knownHash(), std::memory_order_relaxed);
        return *this;
    }
    DDObjectRef& operator=(DDObjectRef&& other) noexcept {
        m_name = std::move(other.m_name);
        m_kind = other.m_kind;
        m_nameHash.store(other.knownHash(), std::memory_order_relaxed);
        other.forgetHash();
        return *this;
    }
    ~DDObjectRef() = default;

    const std::string& Name() const noexcept { return m_name ? *m_name : emptyName(); }
    void SetName(std::string name) {
        m_name = share(std::move(name));
        forgetHash();
    }
    /// The name with its case-insensitive hash, as the name-keyed lists look it up. The hash is
    /// worked out on the first use and kept with the reference and its copies: the kernel looks
    /// the same references up many times per call.
    com::FoldedKey FoldedName() const noexcept {
        auto hash = knownHash();
        if (hash == 0) {
            // A name whose hash is 0 is simply hashed at every use.
            hash = com::hashIgnoringCase(Name());
            m_nameHash.store(hash, std::memory_order_relaxed);
        }
        return com::FoldedKey(Name(), hash);
    }
    DDObjectKind Kind() const noexcept { return m_kind; }
    void SetKind(DDObjectKind kind) noexcept { m_kind = kind; }

    /// Sets up this reference in place (a new reference, or the empty one inside a new menu item).
    void Init(std::string name, DDObjectKind kind) {
        m_name = share(std::move(name));
        m_kind = kind;
        forgetHash();
    }
    /// True when both name the same object: same kind and the same name, case included.
    bool Compare(const DDObjectRef& other) const noexcept {
        return m_kind == other.m_kind && (m_name == other.m_name || Name() == other.Name());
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
    using SharedName = std::shared_ptr<const std::string>;
    /// The name as the references share it; the empty name is none at all.
    static SharedName share(std::string name) {
        return name.empty() ? nullptr : std::make_shared<const std::string>(std::move(name));
    }
    static const std::string& emptyName() noexcept;

    std::size_t knownHash() const noexcept { return m_nameHash.load(std::memory_order_relaxed); }
    void forgetHash() noexcept { m_nameHash.store(0, std::memory_order_relaxed); }

    SharedName m_name;
    DDObjectKind m_kind = DDObjectKind::Unset;
    /// hashIgnoringCase(m_name), 0 while not known. Atomic: the first reader stores it, and a
    /// reference may be read by several threads at once.
    mutable std::atomic<std::size_t> m_nameHash{0};
};

/// The word traces use for a kind ("VARIABLE", "COMMAND", ...; "UNSET" for -1).
const char* kindTraceName(DDObjectKind kind) noexcept;

/// Hash of a reference for the hashed lists; equal references hash equally.
struct DDObjectRefHash {
    std::size_t operator()(const DDObjectRef& ref) const noexcept;
};

} // namespace platform::hart
