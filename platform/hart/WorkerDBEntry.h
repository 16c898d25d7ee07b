#pragma once

#include "platform/hart/DDObjectRef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

class DDObject;
class DDVariable;
class DDCommand;
class DDMenu;
class DDEditDisplay;
class DDMethod;
class DDRefreshRelation;
class DDUnitRelation;
class DDWriteAsOne;
class DDArray;
class DDCollection;

/// One DD object as the worker database keeps it: the typed object with its definition, and the
/// database's bookkeeping (change-counter stamps, whether the computed attributes are current).
/// An entry is a value: copying it copies the held object deeply, so a copy handed out never
/// changes the stored one. A default-constructed entry holds no object (its definition is unset).
class WorkerDBEntry {
public:
    WorkerDBEntry() noexcept;
    /// An entry holding a copy of `object`.
    explicit WorkerDBEntry(const DDObject& object);
    explicit WorkerDBEntry(std::unique_ptr<DDObject> object) noexcept;
    WorkerDBEntry(const WorkerDBEntry& other);
    WorkerDBEntry(WorkerDBEntry&& other) noexcept;
    WorkerDBEntry& operator=(const WorkerDBEntry& other);
    WorkerDBEntry& operator=(WorkerDBEntry&& other) noexcept;
    ~WorkerDBEntry();

    /// The definition of the held object; an unset reference when the entry is empty.
    const DDObjectRef& ObjectDefinition() const noexcept;
    bool HasObject() const noexcept { return m_object != nullptr; }

    /// Typed views of the held object, in the order of DDObjectKind. Each raises run-time error
    /// 13 (type mismatch) when the entry holds another kind of object, and E_POINTER when it is
    /// empty. The reference stays valid as long as the entry holds that object.
    DDVariable& MakeVariable();
    const DDVariable& MakeVariable() const;
    DDCommand& MakeCommand();
    const DDCommand& MakeCommand() const;
    DDMenu& MakeMenu();
    const DDMenu& MakeMenu() const;
    DDEditDisplay& MakeEditDisplay();
    const DDEditDisplay& MakeEditDisplay() const;
    DDMethod& MakeMethod();
    const DDMethod& MakeMethod() const;
    DDRefreshRelation& MakeRefreshRelation();
    const DDRefreshRelation& MakeRefreshRelation() const;
    DDUnitRelation& MakeUnitRelation();
    const DDUnitRelation& MakeUnitRelation() const;
    DDWriteAsOne& MakeWriteAsOne();
    const DDWriteAsOne& MakeWriteAsOne() const;
    DDArray& MakeArray();
    const DDArray& MakeArray() const;
    DDCollection& MakeCollection();
    const DDCollection& MakeCollection() const;

    /// The held object whatever its kind (label, help and definition of any DD object);
    /// E_POINTER when the entry is empty.
    DDObject& UntypedObject();
    const DDObject& UntypedObject() const;
    /// Replaces the held object by a copy of `object`; the stamps stay.
    void SetObject(const DDObject& object);

    /// Change-counter value at which the entry was last stored or brought up to date.
    std::int32_t AttributesStamp() const noexcept { return m_attributesStamp; }
    void SetAttributesStamp(std::int32_t stamp) noexcept { m_attributesStamp = stamp; }
    /// Change-counter value at which the variable's value was last written.
    std::int32_t ValueStamp() const noexcept { return m_valueStamp; }
    void SetValueStamp(std::int32_t stamp) noexcept { m_valueStamp = stamp; }
    /// False while the computed attributes are out of date and must be computed again.
    bool AttributesAvailable() const noexcept { return m_attributesAvailable; }
    void SetAttributesAvailable(bool available) noexcept { m_attributesAvailable = available; }

    /// An independent copy of the entry and its object.
    WorkerDBEntry GetCopy() const { return *this; }
    /// Takes the complete state of `copy` (object and bookkeeping).
    void TakeOver(const WorkerDBEntry& copy) { *this = copy; }
    void TakeOver(WorkerDBEntry&& copy) noexcept { *this = std::move(copy); }
    /// Both entries hold equal objects (the bookkeeping stamps are not compared: two entries that
    /// show the same object are the same to anyone who displays them).
    bool Equals(const WorkerDBEntry& other) const;
    bool operator==(const WorkerDBEntry& other) const { return Equals(other); }

    /// Description for traces: the object's own trace text, "<empty entry>" without object.
    std::string TraceText(std::int32_t level = 0) const {
        std::string text;
        AppendTraceText(text, level);
        return text;
    }
    /// Appends TraceText(level) to `out`.
    void AppendTraceText(std::string& out, std::int32_t level) const;

private:
    template <class T> T& typed(const char* member) const;

    std::unique_ptr<DDObject> m_object;
    std::int32_t m_attributesStamp = 0;
    std::int32_t m_valueStamp = 0;
    bool m_attributesAvailable = false;
};

} // namespace platform::hart
