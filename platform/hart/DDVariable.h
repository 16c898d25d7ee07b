#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDObject.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDReferenceList.h"
#include "platform/hart/DDVariableType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::hart {

/// Who gave a variable its value: what a write may send as the data set's own rests on it.
enum class ValueGiver : std::uint8_t {
    /// Nobody: the DD's default a new data set starts with, or what a relation derived from one.
    Nobody,
    /// The device: read from it, or answered by it to a write.
    Device,
    /// The user: typed, imported, or set by a method or a window.
    User,
};

/// A DD variable: its value and value state (availability, to-be-written, checked, errors),
/// its computed attributes (type, class, handling, validity, unit) and its action lists.
class DDVariable : public TypedDDObject<DDVariable, DDObjectKind::Variable> {
public:
    DDVariable() = default;
    explicit DDVariable(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const com::Variant& Value() const noexcept { return m_value; }
    void SetValue(com::Variant value) { m_value = std::move(value); }
    const com::Variant& DefaultValue() const noexcept { return m_defaultValue; }
    void SetDefaultValue(com::Variant value) { m_defaultValue = std::move(value); }

    /// The plain value-available flag.
    bool Available() const noexcept { return m_available; }
    void SetAvailable(bool available) noexcept { m_available = available; }
    /// `Available` with the availability time applied: an available value whose time stamp is
    /// more than its availability time (the dynamic one for a dynamic variable, else the static
    /// one) older than `now` counts as gone. A time of -1, or a value without time stamp, never
    /// expires. Ages are counted in whole seconds, the resolution of time stamps.
    /// `now` is a date serial (days since 1899-12-30), handed in so that tests fix the time.
    bool IsAvailableNow(double now) const noexcept;
    /// Whether IsAvailableNow depends on the time at all: the value is available, stamped and
    /// has a finite availability time. Lets callers on hot paths skip reading the clock.
    bool CanExpire() const noexcept { return m_available && m_timeStamp != 0 && availTime() >= 0; }
    /// Seconds a dynamic value stays available; -1 never expires.
    std::int32_t DynAvailTime() const noexcept { return m_dynAvailTime; }
    void SetDynAvailTime(std::int32_t seconds) noexcept { m_dynAvailTime = seconds; }
    /// Seconds a static value stays available; -1 never expires.
    std::int32_t StaticAvailTime() const noexcept { return m_staticAvailTime; }
    void SetStaticAvailTime(std::int32_t seconds) noexcept { m_staticAvailTime = seconds; }
    /// Date serial of the value (0 = none).
    double TimeStamp() const noexcept { return m_timeStamp; }
    void SetTimeStamp(double serial) noexcept { m_timeStamp = serial; }

    /// DD validity as the data models compute it.
    bool Valid() const noexcept { return m_valid; }
    void SetValid(bool valid) noexcept { m_valid = valid; }
    bool ToBeWritten() const noexcept { return m_toBeWritten; }
    void SetToBeWritten(bool toBeWritten) noexcept { m_toBeWritten = toBeWritten; }
    /// The user has confirmed the value. True from the start: only the edit of a write-as-one
    /// relation clears it, until each of its variables is confirmed; an unconfirmed value is one
    /// the user has to edit.
    bool Checked() const noexcept { return m_checked; }
    void SetChecked(bool checked) noexcept { m_checked = checked; }
    /// The attributes are being computed (kernel re-entry guard).
    bool InRecursion() const noexcept { return m_inRecursion; }
    void SetInRecursion(bool on) noexcept { m_inRecursion = on; }
    /// The value is being read from the device (kernel re-entry guard).
    bool InReadRecursion() const noexcept { return m_inReadRecursion; }
    void SetInReadRecursion(bool on) noexcept { m_inReadRecursion = on; }
    /// The value is still the initial one: neither stored anew since the variable was set up nor
    /// read from the device.
    bool InitialValue() const noexcept { return m_initialValue; }
    void SetInitialValue(bool initial) noexcept { m_initialValue = initial; }

    /// Who gave the value (ValueGiver); nobody until a value is given.
    ValueGiver Giver() const noexcept { return m_giver; }
    void SetGiver(ValueGiver giver) noexcept { m_giver = giver; }

    /// Last object or response error of the variable (0 = none).
    std::int32_t ErrorCode() const noexcept { return m_errorCode; }
    void SetErrorCode(std::int32_t code) noexcept { m_errorCode = code; }
    const std::string& ErrorText() const noexcept { return m_errorText; }
    void SetErrorText(std::string text) { m_errorText = std::move(text); }

    const DDVariableType& TypeInfo() const noexcept { return m_typeInfo; }
    DDVariableType& TypeInfo() noexcept { return m_typeInfo; }
    void SetTypeInfo(DDVariableType type) { m_typeInfo = std::move(type); }

    /// The variable belongs to DD class `cls` (a variable may belong to several).
    bool IsClass(DDVariableClass cls) const noexcept;
    /// Adds (or with on = false removes) a class; numbers outside 0..63 are ignored.
    void SetClass(DDVariableClass cls, bool on = true) noexcept;
    /// The variable may be read (DDHandling::Read) or written (DDHandling::Write).
    bool HasHandling(DDHandling handling) const noexcept {
        return handling == DDHandling::Read ? m_readHandling : m_writeHandling;
    }
    void SetHandling(bool read, bool write) noexcept {
        m_readHandling = read;
        m_writeHandling = write;
    }

    /// The dynamic unit text.
    const std::string& UnitText() const noexcept { return m_unitText; }
    void SetUnitText(std::string text) { m_unitText = std::move(text); }
    /// A unit change without a unit table: the variable takes the new unit text; its value is
    /// left as it is (nothing here knows how to convert it).
    void ChangeUnit(std::string unitText) { m_unitText = std::move(unitText); }
    /// The constant unit text of the definition.
    const std::string& ConstantUnit() const noexcept { return m_constantUnit; }
    void SetConstantUnit(std::string text) { m_constantUnit = std::move(text); }
    /// The variable that holds this variable's unit code; none when the unit is constant.
    const std::optional<DDObjectRef>& UnitVariable() const noexcept { return m_unitVariable; }
    void SetUnitVariable(std::optional<DDObjectRef> reference) {
        m_unitVariable = std::move(reference);
    }
    /// The variables this one depends on through relations (relation sources, refresh
    /// dependants); callers keep it free of duplicates.
    const DDReferenceList& Dependencies() const noexcept { return m_dependencies; }
    DDReferenceList& Dependencies() noexcept { return m_dependencies; }

    /// The variable's own value check. With `checking` False only the form is tested (a number
    /// for numeric types, a text for text types); with True also the ranges, the enumeration,
    /// the index array, the integer size, the text length and the calendar fields of a date.
    /// Empty and Null never pass. A type not yet computed accepts anything.
    bool CheckValue(const com::Variant& value, bool checking = true) const noexcept;
    /// The value the variable takes in place of one it cannot get: its default value when that
    /// passes the value check, else a neutral value of its type (the first range bound, the first
    /// enumeration value or array index, the empty text, or 0 / 1 as 16-bit integers).
    com::Variant SubstituteValue() const;

    const DDObjectCollection& PreReadActions() const noexcept { return m_preReadActions; }
    DDObjectCollection& PreReadActions() noexcept { return m_preReadActions; }
    const DDObjectCollection& PostReadActions() const noexcept { return m_postReadActions; }
    DDObjectCollection& PostReadActions() noexcept { return m_postReadActions; }
    const DDObjectCollection& PreWriteActions() const noexcept { return m_preWriteActions; }
    DDObjectCollection& PreWriteActions() noexcept { return m_preWriteActions; }
    const DDObjectCollection& PostWriteActions() const noexcept { return m_postWriteActions; }
    DDObjectCollection& PostWriteActions() noexcept { return m_postWriteActions; }
    const DDObjectCollection& PreEditActions() const noexcept { return m_preEditActions; }
    DDObjectCollection& PreEditActions() noexcept { return m_preEditActions; }
    const DDObjectCollection& PostEditActions() const noexcept { return m_postEditActions; }
    DDObjectCollection& PostEditActions() noexcept { return m_postEditActions; }

    /// Name; from level 1 the value; from level 2 the value state as well.
    void AppendTraceText(std::string& out, std::int32_t level) const override;

    bool operator==(const DDVariable&) const = default;

private:
    /// The availability time of the variable's class.
    std::int32_t availTime() const noexcept {
        return IsClass(DDVariableClass::Dynamic) ? m_dynAvailTime : m_staticAvailTime;
    }

    com::Variant m_value;
    com::Variant m_defaultValue;
    bool m_available = false;
    std::int32_t m_dynAvailTime = -1;
    std::int32_t m_staticAvailTime = -1;
    double m_timeStamp = 0;
    bool m_valid = true;
    bool m_toBeWritten = false;
    bool m_checked = true;
    bool m_inRecursion = false;
    bool m_inReadRecursion = false;
    bool m_initialValue = true;
    ValueGiver m_giver = ValueGiver::Nobody;
    std::int32_t m_errorCode = 0;
    std::string m_errorText;
    DDVariableType m_typeInfo;
    std::uint64_t m_classes = 0;
    bool m_readHandling = true;
    bool m_writeHandling = true;
    std::string m_unitText;
    std::string m_constantUnit;
    std::optional<DDObjectRef> m_unitVariable;
    DDReferenceList m_dependencies;
    DDObjectCollection m_preReadActions;
    DDObjectCollection m_postReadActions;
    DDObjectCollection m_preWriteActions;
    DDObjectCollection m_postWriteActions;
    DDObjectCollection m_preEditActions;
    DDObjectCollection m_postEditActions;
};

} // namespace platform::hart
