#pragma once

// Naming convention of platform/hart (and of every class that implements its interfaces):
// a property "X" with get and let/set is the getter `X()` and the setter `SetX(value)`; a
// property that holds a list or a sub-object also has a non-const `X()` that answers a reference,
// so that callers change the held object in place. Methods keep the names the interfaces give
// them, in PascalCase. Values are copied, never shared: a DD object handed out is the caller's own.

#include <cstdint>

namespace platform::hart {

/// Kind of a DD object. The numbers are stored and compared by callers; -1 marks a reference that
/// has not been set up (or whose copy failed).
enum class DDObjectKind : std::int32_t {
    Unset = -1,
    Variable = 0,
    Command = 1,
    Menu = 2,
    EditDisplay = 3,
    Method = 4,
    RefreshRelation = 5,
    UnitRelation = 6,
    WriteAsOne = 7,
    Array = 8,
    Collection = 9,
};

/// Type code of a DD variable; -1 until the data models have computed the type.
enum DDVariableTypeCode : std::int32_t {
    ddvTNotComputed = -1,
    ddvTFloat = 0,
    ddvTDouble = 1,
    ddvTInteger = 2,
    ddvTUnsigned = 3,
    ddvTEnumerated = 4,
    ddvTBitEnumerated = 5,
    ddvTIndex = 6,
    ddvTAscii = 7,
    ddvTPackedAscii = 8,
    ddvTPassword = 9,
    ddvTBitString = 10,
    ddvTDate = 11,
    ddvTTime = 12,
    ddvTDateAndTime = 13,
    ddvTDuration = 14,
    ddvTTimeValue = 15,
};

/// DD class numbers of a variable that the system tests; a variable may hold several classes,
/// and a DD may give it further ones (any number from 0 to 63).
enum class DDVariableClass : std::int32_t {
    Dynamic = 9,
    Local = 12,
};

/// The access a variable's handling grants, as `HasHandling` is asked for it.
enum class DDHandling : std::int32_t {
    Write = 0,
    Read = 1,
};

/// Kind of a data item of a transaction: a variable reference or a constant.
enum class DDDataItemKind : std::int32_t {
    Constant = 0,
    Reference = 1,
};

/// What a DD command does (DDCommand::Operation).
enum DDCommandOperation : std::int32_t {
    kOperationRead = 0,
    kOperationWrite = 1,
    kOperationCommand = 2, ///< neither reads nor writes variables: it makes the device act
};

/// Menu-item qualifier numbers that the system tests.
inline constexpr std::int32_t kMenuItemReadOnly = 1;

} // namespace platform::hart
