#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

template <class Derived, DDObjectKind K> class TypedDDObject;

/// Common part of every typed DD object (variable, command, menu, ...): its definition, its
/// multi-language label and help. Objects are values: the worker database, the kernel and the
/// views each work on their own copy. They derive from IUnknown so that a copy can travel inside
/// a Variant (wrapped with std::make_shared).
class DDObject : public virtual com::IUnknown {
public:
    ~DDObject() override = default;

    const DDObjectRef& Definition() const noexcept { return m_definition; }
    DDObjectRef& Definition() noexcept { return m_definition; }
    void SetDefinition(DDObjectRef definition) { m_definition = std::move(definition); }
    /// Multi-language label: the English text, then "|" + code + "|" + translation pairs.
    const std::string& Label() const noexcept { return text(m_label); }
    void SetLabel(std::string label) { m_label = share(std::move(label)); }
    const std::string& Help() const noexcept { return text(m_help); }
    void SetHelp(std::string help) { m_help = share(std::move(help)); }

    /// The kind every object of this class has.
    virtual DDObjectKind ObjectKind() const noexcept = 0;
    /// Description for traces; level 0 names the object, higher levels add detail.
    std::string TraceText(std::int32_t level = 0) const {
        std::string text;
        AppendTraceText(text, level);
        return text;
    }
    /// Appends TraceText(level) to `out`: the kernel writes one into the call stack at nearly
    /// every call, straight into the stack entry.
    virtual void AppendTraceText(std::string& out, std::int32_t level) const;

    /// A new worker-database entry holding a copy of this object (fresh stamps, attributes not
    /// marked current): what a changed copy is handed back to the database in.
    WorkerDBEntry Entry() const& { return WorkerDBEntry(clone()); }
    WorkerDBEntry Entry() && { return WorkerDBEntry(std::move(*this).moveClone()); }

    /// Deep copy as the most derived type.
    virtual std::unique_ptr<DDObject> clone() const = 0;
    virtual std::unique_ptr<DDObject> moveClone() && = 0;
    /// Same type and equal state.
    virtual bool equals(const DDObject& other) const = 0;

protected:
    DDObject& operator=(const DDObject&) = default;
    DDObject& operator=(DDObject&&) = default;

    bool baseEquals(const DDObject& other) const {
        return m_definition == other.m_definition && Label() == other.Label() &&
               Help() == other.Help();
    }

private:
    // Only TypedDDObject makes objects: every object is then of the class its kind names,
    // which lets an entry hand out its typed object without a dynamic cast.
    template <class Derived, DDObjectKind K> friend class TypedDDObject;
    DDObject() = default;
    explicit DDObject(DDObjectRef definition) : m_definition(std::move(definition)) {}
    DDObject(const DDObject&) = default;
    DDObject(DDObject&&) = default;

    // Labels and help texts never change in place: copies of an object share them.
    using SharedText = std::shared_ptr<const std::string>;
    static SharedText share(std::string text) {
        return text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text));
    }
    static const std::string& text(const SharedText& shared) noexcept {
        static const std::string empty;
        return shared ? *shared : empty;
    }

    DDObjectRef m_definition;
    SharedText m_label;
    SharedText m_help;
};

/// Implements the copy, move and comparison plumbing of DDObject for one concrete class.
template <class Derived, DDObjectKind K> class TypedDDObject : public DDObject {
public:
    static constexpr DDObjectKind kKind = K;

    DDObjectKind ObjectKind() const noexcept final { return K; }
    std::unique_ptr<DDObject> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    std::unique_ptr<DDObject> moveClone() && override {
        return std::make_unique<Derived>(std::move(static_cast<Derived&>(*this)));
    }
    bool equals(const DDObject& other) const override {
        const auto* same = dynamic_cast<const Derived*>(&other);
        return same && static_cast<const Derived&>(*this) == *same;
    }
    /// An independent copy of the object.
    Derived GetCopy() const { return static_cast<const Derived&>(*this); }
    /// Equal state (definition, texts and every member of the concrete class).
    bool Equals(const Derived& other) const { return static_cast<const Derived&>(*this) == other; }
    /// Takes over the complete state of `other`.
    void TakeOver(const Derived& other) { static_cast<Derived&>(*this) = other; }

    bool operator==(const TypedDDObject& other) const { return baseEquals(other); }

protected:
    TypedDDObject() = default;
    explicit TypedDDObject(DDObjectRef definition) : DDObject(std::move(definition)) {}
};

} // namespace platform::hart
