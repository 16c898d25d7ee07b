#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Guid.h"

#include <cstdint>
#include <string>

namespace lib {

using GUID = platform::com::Guid;

/// Fills `guid` with a new GUID; false when the system could not make one.
bool CreateGuid(GUID& guid);

/// The registry form of a GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters).
std::string GuidToText(const GUID& guid);

/// A new GUID as text; the braces stay only when `withBraces` is True (-1), so ids made with
/// False are 36 characters. An empty text when no GUID could be made.
std::string CreateGuidText(const Variant& withBraces);

/// True, with `startTick` set to the current tick count (the tick count of the thread's dispatcher
/// clock), when `intervalMs` has passed since
/// `startTick` or the counter is below it (it passed its signed maximum or wrapped); false, with
/// `startTick` unchanged, otherwise.
bool IntervalElapsed(std::int32_t& startTick, std::int32_t intervalMs);

/// True for a single or double value that is NaN or infinite; false for every other value.
bool IsNotANumber(const Variant& value);

/// The string table's text under `id`, all language segments as stored; an empty text when the
/// table has no row for it. Never throws.
std::string LoadResourceText(std::int32_t id);

/// The string table's text of the response code `code` (1700 + code), for a code the DD does
/// not describe: an empty text for a code without one, and for every code above 64, the last
/// the response-code texts reach, whose ids hold other texts. Never throws.
std::string ResponseCodeText(std::int32_t code);

/// The text of the response code `code` where the DD does not describe it: its
/// ResponseCodeText(), else the string table's text `fallbackId`, and in every language the
/// code's number after it ("specific error (response code 117)"), so that codes without a text
/// of their own are told apart. Never throws.
std::string UndescribedResponseCodeText(std::int32_t code, std::int32_t fallbackId);

} // namespace lib
