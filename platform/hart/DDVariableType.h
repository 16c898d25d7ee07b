#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDBitEnumList.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDEnums.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::hart {

/// The type of a DD variable as the data models compute it: type code, size, enumerations, the
/// array an index indexes, scaling, display and time formats and the value ranges.
///
/// A type is a value, but its copies share one state until one of them changes: every DD
/// variable the kernel hands out carries its type, and most copies are only read. Any member
/// that can change the state (the setters and the non-const accessors) first gives the object
/// a state of its own. A reference from a non-const accessor points into that state: after the
/// type was copied, ask for it again before changing through it.
class DDVariableType {
public:
    DDVariableType();
    explicit DDVariableType(DDVariableTypeCode code, std::int32_t size = 0);
    DDVariableType(const DDVariableType& other) = default;
    /// The moved-from type is an untouched one again.
    DDVariableType(DDVariableType&& other) noexcept;
    DDVariableType& operator=(const DDVariableType& other) = default;
    DDVariableType& operator=(DDVariableType&& other) noexcept;
    ~DDVariableType() = default;

    /// ddvTNotComputed (-1) until the type has been computed.
    DDVariableTypeCode TypeCode() const noexcept { return m_state->typeCode; }
    void SetTypeCode(DDVariableTypeCode code) { own().typeCode = code; }
    /// Size in bytes; in characters for ASCII and packed ASCII.
    std::int32_t Size() const noexcept { return m_state->size; }
    void SetSize(std::int32_t size) { own().size = size; }
    /// The largest value of the enumeration.
    std::int32_t EnumBound() const noexcept { return m_state->enumBound; }
    void SetEnumBound(std::int32_t bound) { own().enumBound = bound; }

    /// Entries of an enumerated type; none for other types.
    const std::optional<DDEnumList>& EnumList() const noexcept { return m_state->enumList; }
    std::optional<DDEnumList>& EnumList() { return own().enumList; }
    void SetEnumList(std::optional<DDEnumList> list) { own().enumList = std::move(list); }
    /// Bits of a bit-enumerated type; none for other types.
    const std::optional<DDBitEnumList>& BitEnumList() const noexcept {
        return m_state->bitEnumList;
    }
    std::optional<DDBitEnumList>& BitEnumList() { return own().bitEnumList; }
    void SetBitEnumList(std::optional<DDBitEnumList> list) { own().bitEnumList = std::move(list); }
    /// The array that an index type indexes; none for other types.
    const std::optional<DDArray>& IndexArray() const noexcept { return m_state->indexArray; }
    std::optional<DDArray>& IndexArray() { return own().indexArray; }
    void SetIndexArray(std::optional<DDArray> array) { own().indexArray = std::move(array); }

    /// Factor between device and display value; Null (or 1.0) means none.
    const com::Variant& ScalingFactor() const noexcept { return m_state->scalingFactor; }
    void SetScalingFactor(com::Variant factor) { own().scalingFactor = std::move(factor); }
    /// printf conversion without the "%" ("8.3f"); empty for the default display.
    const std::string& DisplayFormat() const noexcept { return m_state->displayFormat; }
    void SetDisplayFormat(std::string format) { own().displayFormat = std::move(format); }
    /// Time scale qualifier of a time value: 0 none, 1 seconds, 2 minutes, 3 hours.
    std::int32_t TimeScale() const noexcept { return m_state->timeScale; }
    void SetTimeScale(std::int32_t scale) { own().timeScale = scale; }
    /// DD time format of an unscaled time value.
    const std::string& TimeFormat() const noexcept { return m_state->timeFormat; }
    void SetTimeFormat(std::string format) { own().timeFormat = std::move(format); }
    /// Whether the type information has been made available by the data models.
    bool Available() const noexcept { return m_state->available; }
    void SetAvailable(bool available) { own().available = available; }

    /// Number of value ranges.
    std::int32_t RangeCount() const noexcept {
        return static_cast<std::int32_t>(m_state->ranges.size());
    }
    /// Highest range index (ranges count from 0); -1 when there is none.
    std::int32_t RangeUpperBound() const noexcept { return RangeCount() - 1; }
    /// Lower bound of range `index`; Null when that range has none or there is no such range,
    /// so walks that go one past the last range, or start below 0, read Null rather than fail.
    com::Variant MinValue(std::int32_t index) const;
    /// Upper bound of range `index`; Null as for MinValue.
    com::Variant MaxValue(std::int32_t index) const;
    /// Appends a range; a Null bound means that side is open. Answers the new range's index.
    std::int32_t AddRange(com::Variant minValue, com::Variant maxValue);
    void ClearRanges() { own().ranges.clear(); }

    /// True when both types have the same enumeration entries (or both have none).
    bool EnumEquals(const DDVariableType& other) const {
        return m_state->enumList == other.m_state->enumList;
    }

    bool operator==(const DDVariableType& other) const {
        return m_state == other.m_state || *m_state == *other.m_state;
    }

private:
    struct Range {
        com::Variant min;
        com::Variant max;
        bool operator==(const Range&) const = default;
    };
    struct State {
        DDVariableTypeCode typeCode = ddvTNotComputed;
        std::int32_t size = 0;
        std::int32_t enumBound = 0;
        std::optional<DDEnumList> enumList;
        std::optional<DDBitEnumList> bitEnumList;
        std::optional<DDArray> indexArray;
        com::Variant scalingFactor = com::Variant::null();
        std::string displayFormat;
        std::int32_t timeScale = 0;
        std::string timeFormat;
        bool available = false;
        std::vector<Range> ranges;
        bool operator==(const State&) const = default;
    };

    /// The state of every type not yet changed.
    static const std::shared_ptr<State>& untouched();
    /// The state, made this object's own first when a copy shares it.
    State& own();

    std::shared_ptr<State> m_state;
};

} // namespace platform::hart
