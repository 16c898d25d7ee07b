#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lib::FDTObjectsConst {

/// Looks up the registered function `functionId` of one DD library: the sub-keys of
/// "<DTM key>\<dataModelKey>\Functions" (`dataModelKey` is the DD class name + ".DDDataModel"),
/// in the registry's enumeration order, the first whose "FUNCTIONID" equals the id (a text that
/// reads as the number matches too).
///
/// On a match: `label` gets "LABEL" (the multi-language text whole), `onlineUse` is
/// "ONLINEUSE" <> 0, and `startEntry` is "STARTOBJECT", followed by " [" + "STARTCONTROL" + "]"
/// when that control's ProgID is given; the answer is true.
///
/// The answer is false, with the out arguments untouched, when there is no "Functions" key or no
/// sub-key with the id. It is false too when the table is damaged: a sub-key examined before the
/// match without a "FUNCTIONID" that compares as a number, or a missing "LABEL", "ONLINEUSE" or
/// "STARTOBJECT" on the match; out arguments written before the damage was found keep what they
/// received. Callers use the out arguments only after a true answer. Never throws.
bool GetRegisteredFunction(std::int32_t functionId, std::string_view dataModelKey,
                           std::string& label, std::string& startEntry, bool& onlineUse) noexcept;

} // namespace lib::FDTObjectsConst
