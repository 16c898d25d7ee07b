#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDBitEnumList.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::hart {

/// The type of a DD variable as the data models compute it: type code, size, enumerations, the
/// array an index indexes, scaling, display and time formats and the value ranges.
class DDVariableType {
public:
    DDVariableType() = default;
    explicit DDVariableType(DDVariableTypeCode code, std::int32_t size = 0)
        : m_typeCode(code), m_size(size) {}

    /// ddvTNotComputed (-1) until the type has been computed.
    DDVariableTypeCode TypeCode() const noexcept { return m_typeCode; }
    void SetTypeCode(DDVariableTypeCode code) noexcept { m_typeCode = code; }
    /// Size in bytes; in characters for ASCII and packed ASCII.
    std::int32_t Size() const noexcept { return m_size; }
    void SetSize(std::int32_t size) noexcept { m_size = size; }
    /// The largest value of the enumeration.
    std::int32_t EnumBound() const noexcept { return m_enumBound; }
    void SetEnumBound(std::int32_t bound) noexcept { m_enumBound = bound; }

    /// Entries of an enumerated type; none for other types.
    const std::optional<DDEnumList>& EnumList() const noexcept { return m_enumList; }
    std::optional<DDEnumList>& EnumList() noexcept { return m_enumList; }
    void SetEnumList(std::optional<DDEnumList> list) { m_enumList = std::move(list); }
    /// Bits of a bit-enumerated type; none for other types.
    const std::optional<DDBitEnumList>& BitEnumList() const noexcept { return m_bitEnumList; }
    std::optional<DDBitEnumList>& BitEnumList() noexcept { return m_bitEnumList; }
    void SetBitEnumList(std::optional<DDBitEnumList> list) { m_bitEnumList = std::move(list); }
    /// The array that an index type indexes; none for other types.
    const std::optional<DDArray>& IndexArray() const noexcept { return m_indexArray; }
    std::optional<DDArray>& IndexArray() noexcept { return m_indexArray; }
    void SetIndexArray(std::optional<DDArray> array) { m_indexArray = std::move(array); }

    /// Factor between device and display value; Null (or 1.0) means none.
    const com::Variant& ScalingFactor() const noexcept { return m_scalingFactor; }
    void SetScalingFactor(com::Variant factor) { m_scalingFactor = std::move(factor); }
    /// printf conversion without the "%" ("8.3f"); empty for the default display.
    const std::string& DisplayFormat() const noexcept { return m_displayFormat; }
    void SetDisplayFormat(std::string format) { m_displayFormat = std::move(format); }
    /// Time scale qualifier of a time value: 0 none, 1 seconds, 2 minutes, 3 hours.
    std::int32_t TimeScale() const noexcept { return m_timeScale; }
    void SetTimeScale(std::int32_t scale) noexcept { m_timeScale = scale; }
    /// DD time format of an unscaled time value.
    const std::string& TimeFormat() const noexcept { return m_timeFormat; }
    void SetTimeFormat(std::string format) { m_timeFormat = std::move(format); }
    /// Whether the type information has been made available by the data models.
    bool Available() const noexcept { return m_available; }
    void SetAvailable(bool available) noexcept { m_available = available; }

    /// Number of value ranges.
    std::int32_t RangeCount() const noexcept { return static_cast<std::int32_t>(m_ranges.size()); }
    /// Highest range index (ranges count from 0); -1 when there is none.
    std::int32_t RangeUpperBound() const noexcept { return RangeCount() - 1; }
    /// Lower bound of range `index`; Null when that range has none or there is no such range,
    /// so walks that go one past the last range, or start below 0, read Null rather than fail.
    com::Variant MinValue(std::int32_t index) const;
    /// Upper bound of range `index`; Null as for MinValue.
    com::Variant MaxValue(std::int32_t index) const;
    /// Appends a range; a Null bound means that side is open. Answers the new range's index.
    std::int32_t AddRange(com::Variant minValue, com::Variant maxValue);
    void ClearRanges() noexcept { m_ranges.clear(); }

    /// True when both types have the same enumeration entries (or both have none).
    bool EnumEquals(const DDVariableType& other) const { return m_enumList == other.m_enumList; }

    bool operator==(const DDVariableType&) const = default;

private:
    struct Range {
        com::Variant min;
        com::Variant max;
        bool operator==(const Range&) const = default;
    };

    DDVariableTypeCode m_typeCode = ddvTNotComputed;
    std::int32_t m_size = 0;
    std::int32_t m_enumBound = 0;
    std::optional<DDEnumList> m_enumList;
    std::optional<DDBitEnumList> m_bitEnumList;
    std::optional<DDArray> m_indexArray;
    com::Variant m_scalingFactor = com::Variant::null();
    std::string m_displayFormat;
    std::int32_t m_timeScale = 0;
    std::string m_timeFormat;
    bool m_available = false;
    std::vector<Range> m_ranges;
};

} // namespace platform::hart
