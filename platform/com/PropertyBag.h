#pragma once

#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::com {

/// A persistence bag: named values that an object writes when it is saved and reads back when it
/// is loaded. The frame host keeps one per stored instance; a whole bag also travels as one byte
/// block (contents()). Names are compared exactly. Values keep their type (VT) and value exactly,
/// doubles to the last bit; object values cannot be stored.
///
/// Text form (UTF-8, one entry per line, written in the order the names were first written):
///
///     PropertyBag 1
///     "DDCLASS" = BSTR "HART.Pressure\n\0Empty"
///     "COUNT" = I4 3
///     "IDS" = Array I2 1 [4, 5, 6]
///     "LastData" = Bytes 0 00FF7A
///     "MIXED" = Array Variant 0 [I2 1, BSTR "x", Null]
///
/// - The first line that is not blank and not a "#" comment is "PropertyBag 1".
/// - Each entry is a quoted name, " = ", then a typed value: a type name and its payload.
/// - Quoted texts escape \" \\ \n \r \t \0 and \xHH (other control bytes and bytes that are not
///   valid UTF-8); valid UTF-8 is written as it is.
/// - Types and payloads: Empty and Null (no payload); I1 I2 I4 I8 UI1 UI2 UI4 UI8 (decimal);
///   R4 R8 Decimal Date (the shortest decimal text that reads back to the same bits, "inf",
///   "-inf", or "nan:" with the bits in hex); CY (decimal with up to 4 decimals); Bool (True or
///   False); BSTR (quoted text); Error (the code as 8 hex digits after "0x");
///   Bytes <lower bound> <hex digits> for byte arrays (no digits when empty); Array <element type>
///   <lower bound>
///   [<payloads>] for other arrays, where a Variant array gives each element as a typed value.
class PropertyBag {
public:
    PropertyBag() = default;

    /// The value written under `name`, or `defaultValue` when there is none.
    Variant Read(std::string_view name, const Variant& defaultValue = Variant::missing()) const;
    /// Stores `value` under `name`, replacing an earlier value. An object (or an array holding
    /// one) cannot be stored: that raises E_INVALIDARG and leaves the bag unchanged.
    void Write(std::string_view name, const Variant& value);

    bool contains(std::string_view name) const;
    std::size_t count() const noexcept { return m_entries.size(); }
    /// The names in the order they were first written.
    std::vector<std::string> names() const;

    /// The whole bag as one byte block (its text form) in a byte array.
    Variant contents() const;
    /// Replaces the whole bag by a block from contents(); a damaged block raises E_FAIL naming
    /// the line and leaves the bag unchanged.
    void setContents(const Variant& block);

    /// The text form.
    std::string toText() const;
    /// Reads a text form; `origin` names the source in error messages. A damaged text raises
    /// ComError E_FAIL whose description names the origin, the line and what is wrong.
    static PropertyBag fromText(std::string_view text, std::string_view origin = "property bag");

    /// Writes the text form to `path` through a temporary file, so that a failed write never
    /// leaves a half-written bag behind. Raises E_FAIL when the file cannot be written.
    void saveToFile(const std::filesystem::path& path) const;
    /// Reads a bag file; E_FAIL when it cannot be read or is damaged.
    static PropertyBag loadFromFile(const std::filesystem::path& path);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::vector<std::pair<std::string, Variant>> m_entries;
    // name -> position in m_entries; transparent, so lookups by string_view build no string
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_index;
};

} // namespace platform::com
