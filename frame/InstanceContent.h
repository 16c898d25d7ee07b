#pragma once

#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::com {
class PropertyBag;
}

namespace frame {

/// The most items a list of a saved instance holds: the DTM reads no larger count.
inline constexpr std::int64_t kMaxInstanceItems = 32767;

/// Checks that `bag`, read from an instance file, holds only what the DTM saves of an instance,
/// whole: its known keys, every counted item with its name, type and data, each stored variable
/// with both its value and its attributes (each field of them one the DTM writes, with a value
/// it reads), and the few values the frame knows the bounds of (the data-set state, the polling
/// address, the tag). The DTM itself passes over a stored variable
/// its DD does not have and drops it at the next save, so a name damaged in the file would lose
/// the value without a word; the frame refuses such a file before the DTM sees it.
///
/// `lines` holds the line of each of the bag's entries, in the order of its names()
/// (PropertyBag::fromText); `origin` names the file. A bag of a layout newer than the DTM's is
/// left to the DTM, which names the version it does not know. Raises ComError E_FAIL
/// "ORIGIN, line N: REASON" for the first fault found.
void checkInstanceContent(const platform::com::PropertyBag& bag,
                          const std::vector<std::size_t>& lines, const std::string& origin);

/// Checks that the DTM took every variable `stored` holds, as it was stored: `held` is what the
/// DTM saves right after it was loaded from `stored`. A variable its DD does not have, or whose
/// stored value its type does not take, the DTM passes over when it loads and drops at its next
/// save: the file is refused instead, naming the line of the item. So is a tag or polling address
/// variable that disagrees with the address item the DTM connects with (TAGNAME, POLLADDRESS),
/// from which the DTM sets it, naming both lines. Checks the offline data, the
/// user's own; the online data are the DTM's copy of the device's values, which it drops once
/// they are too old (checkDeviceValuesHeld()). With `newMarks`, `stored` are data imported into
/// an instance, which marks each value they change to be written: a variable `held` marks where
/// `stored` did not is held as stored. `lines` and `origin` as checkInstanceContent() takes
/// them; raises ComError E_FAIL "ORIGIN, line N: REASON".
void checkInstanceHeld(const platform::com::PropertyBag& stored,
                       const std::vector<std::size_t>& lines,
                       const platform::com::PropertyBag& held, const std::string& origin,
                       bool newMarks = false);

/// The kind of value each variable of a DD holds, by name, as checkStoredTypes() tells kinds
/// apart: whole numbers of any size are one kind, floating-point numbers of either size another.
using VariableKinds = std::unordered_map<std::string, platform::com::VarType>;

/// The kinds of value the variables of a DD hold: `defaults` is what the DTM saves right after it
/// was loaded from withoutStoredValues() of an instance of that DD, each variable with its DD's
/// default. A variable without a default, and the DTM's own items, have none.
VariableKinds variableKinds(const platform::com::PropertyBag& defaults);

/// Checks that each value `stored` holds, of the offline data and of the DTM's copy of the
/// device's values, is of the kind of value its variable holds (`kinds`, variableKinds() of its
/// DD). The DTM takes a stored value as it stands, whatever its type, and saves it so: a number
/// for a text, a text for a date or a fraction for a whole number would pass from file to file,
/// or be replaced without a word where the DTM sets the variable itself. The marks of an Empty or
/// Null value fit any variable, and a variable without a kind, or one of the DTM's own items, is
/// not checked. `lines` and `origin` as checkInstanceContent() takes them; raises ComError
/// E_FAIL "ORIGIN, line N: REASON".
void checkStoredTypes(const platform::com::PropertyBag& stored,
                      const std::vector<std::size_t>& lines, const VariableKinds& kinds,
                      const std::string& origin);

/// `stored` without any value: only its DD class, so that a DTM loaded from it holds the defaults
/// of the same DD.
platform::com::PropertyBag withoutStoredValues(const platform::com::PropertyBag& stored);

/// Checks the DTM's copy of the device's values in `stored` against what the DTM saves right
/// after it was loaded from it (`held`), as checkInstanceHeld() checks the offline data: each
/// value and its attributes as stored, but for the time stamp. The DTM saves only the values
/// still current, which those of the file may no longer be: answers the variables `held` lacks,
/// for checkDeviceValuesTaken(). Raises ComError E_FAIL "ORIGIN, line N: REASON".
std::vector<std::string> checkDeviceValuesHeld(const platform::com::PropertyBag& stored,
                                               const std::vector<std::size_t>& lines,
                                               const platform::com::PropertyBag& held,
                                               const std::string& origin);

/// As checkDeviceValuesHeld(), with `held` saved by a DTM loaded from withDeviceValuesCurrent()
/// of `stored`: a device value it lacks is one its DD has no variable for, or one of a type its
/// variable does not take, which the DTM passes over and drops at its next save.
void checkDeviceValuesTaken(const platform::com::PropertyBag& stored,
                            const std::vector<std::size_t>& lines,
                            const platform::com::PropertyBag& held, const std::string& origin);

/// `stored` with the time stamps of the device's values set in the far future, so that a DTM
/// loaded from it holds every one it takes as current, however old the file is.
platform::com::PropertyBag withDeviceValuesCurrent(const platform::com::PropertyBag& stored);

/// The variables of the offline data in `bag` (what the DTM saves of an instance) that are
/// marked to be written to the device, in the order the bag holds them; the DTM's own items
/// left out.
std::vector<std::string> variablesToBeWritten(const platform::com::PropertyBag& bag);

/// The variables whose values the data set of `bag` does not count as the device's (not
/// available and nobody's: the device took another value of each outside a transfer, from a
/// window), in the order `bag` holds them. A download leaves their values out.
std::vector<std::string> valuesNotTheDevices(const platform::com::PropertyBag& bag);

/// True for a key of the bag itself that a saved instance may hold, in either of the DTM's
/// layouts.
bool isInstanceKey(std::string_view key);

/// Where an item of a counted list stands: the key of its list's count and its index.
struct InstanceItemKey {
    std::string countKey;
    std::int64_t index;
};

/// For the key of an item of a list ("FDTDATA_NAME12", "FDTONLINEDATA3"): where it stands;
/// nullopt for any other key.
std::optional<InstanceItemKey> instanceItemKey(std::string_view key);

/// The count of items stored under `countKey` in `bag`, when it is one a list may have (0 to
/// kMaxInstanceItems); nullopt otherwise.
std::optional<std::int64_t> storedItemCount(const platform::com::PropertyBag& bag,
                                            std::string_view countKey);

/// The variables whose values the offline data of `bag`, saved by the DTM, hold: every variable
/// of its DD, also one that holds no value yet, and the DTM's own items.
std::vector<std::string> storedVariables(const platform::com::PropertyBag& bag);

/// `text` as a message quotes it: in single quotes, control characters as "?", a long text cut,
/// with its length.
std::string quotedForMessage(std::string_view text);

} // namespace frame
