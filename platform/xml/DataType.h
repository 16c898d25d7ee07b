#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

/// The data types a schema can give an element's text or an attribute's value ("dt:type").
enum class DataType : std::uint8_t {
    None, ///< no type given: any text
    String,
    Number,
    Int,
    I1,
    I2,
    I4,
    I8,
    Ui1,
    Ui2,
    Ui4,
    Ui8,
    R4,
    R8,
    Float,
    Fixed14_4,
    Boolean,
    Char,
    Date,
    DateTime,
    DateTimeTz,
    Time,
    TimeTz,
    Uuid,
    Uri,
    BinHex,
    BinBase64,
    Enumeration,
    Id,
    IdRef,
    IdRefs,
    Entity,
    Entities,
    NmToken,
    NmTokens,
    Notation,
};

/// The type named by a "dt:type" value ("int", "bin.hex", ...); nullopt for an unknown name.
std::optional<DataType> dataTypeFromName(std::string_view name);

/// The name of a type as a schema writes it ("ui1"); "string" for None.
std::string_view dataTypeName(DataType type);

/// True when `value` is a valid text of `type`. Blanks around a non-text value are allowed.
/// `enumValues` lists the allowed values of an enumeration.
bool isValidValue(DataType type, std::string_view value,
                  const std::vector<std::string>& enumValues = {});

/// True when `value` is a valid attribute value of `type`: as isValidValue, but a number or a
/// uuid stands without blanks around it, and a uuid without braces. Element text keeps the room
/// for line breaks and indentation that isValidValue gives.
bool isValidAttributeValue(DataType type, std::string_view value,
                           const std::vector<std::string>& enumValues = {});

/// The value as the DOM hands it out typed: Boolean for boolean, the integer kinds of their
/// width, double for r8/float, single for r4, currency for fixed.14.4, a date for the date and
/// time types, a byte array for bin.hex and bin.base64, and the text itself for every other type.
/// Raises ComError(kTypeMismatch) when the text is not valid for the type.
com::Variant typedValue(DataType type, std::string_view value);

/// Blanks (space, tab, CR, LF) stripped from both ends.
std::string_view trimXmlSpace(std::string_view text);

/// The blank-separated tokens of a list value (enumeration values, id references), in order;
/// views into `text`.
std::vector<std::string_view> xmlTokens(std::string_view text);

} // namespace platform::xml
