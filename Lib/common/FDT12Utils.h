#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/clsFDT12PersistData.h"
#include "Lib/common/interfaces/OnlineStates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDObjectList;
class DDVariable;
class IDDComponents;
class IDDWorkerDB;
enum class ValueGiver : std::uint8_t;
} // namespace platform::hart

namespace lib {

class IDataBaseExtension;

/// The FDT protocol identifier of the bus the component set's device sits on: the description
/// of the "__TSY__BUSCATEGORY" enumeration entry for the variable's current value, read through
/// the set's kernel. The HART protocol identifier when the variable, its value or its entry
/// cannot be read; never raises.
std::string GetBusCategory(platform::hart::IDDComponents& components);

/// The persist items of DD variables and of the data set's synchronised flag, and small services
/// of the business object and its companions: online-state names, the bus category, and trace
/// entry points.
///
/// A variable is stored as two items: the value item "TSY†" + name, holding the value as a
/// Variant of its own type (Empty and Null as the texts NUL + "Empty" and NUL + "Null"), and the
/// attribute item "TSY†" + name + "†Attrs†", a text that starts with NUL and holds one field per
/// attribute, each a four-letter tag, "†", the value and a closing NUL: "Avai" and "TBWr" ("1" or
/// "0"), "Unit", "ErrC" (decimal), "ErrT", with time stamps "DATE" (the date number with "."
/// as decimal point; "," is read too, as older versions wrote it in a "," locale), and last
/// "Givr", who gave the value ("N" nobody, "D" the device, "U" the user). Items written before
/// the giver was stored lack that field; whoever restores them may infer it.
namespace FDT12Utils {

inline constexpr std::string_view kItemPrefix = "TSY\u2020";
inline constexpr std::string_view kAttributesSuffix = "\u2020Attrs\u2020";
inline constexpr std::string_view kSynchronizedFlagItem = "TSY\u2020DB\u2020SynchronizedFlag";
inline constexpr std::string_view kEmptyMarker{"\0Empty", 6};
inline constexpr std::string_view kNullMarker{"\0Null", 5};

/// Adds a new item with that name and value (an object is shared) to `items`. A name already in
/// the list raises kDuplicateKey.
void StorePersistItem(PersistItems& items, const std::string& key, const Variant& value);

/// Adds the value item and then the attribute item of `variable`; with time stamps "Avai" is
/// whether the value is available now (its availability time applied on the thread's clock)
/// and "DATE" is written. A value that cannot be stored (an object, an array, an error value)
/// raises E_INVALIDARG before anything is added; a duplicate key raises, and an item added
/// before the error stays.
void StoreVariable(PersistItems& items, const platform::hart::DDVariable& variable,
                   bool withTimeStamp);

/// StoreVariable for each variable of `names`, read from `workerDB`. A variable that cannot be
/// read or stored is traced at level -1 on the set's GUI bridge ("Error reading persistent
/// variable:" + name + CR LF + the error) and left out; never raises.
void StoreVariables(PersistItems& items, platform::hart::IDDWorkerDB& workerDB,
                    const platform::hart::DDObjectList& names, bool withTimeStamp);

/// Adds the synchronised-flag item ("1" or "0") and then marks the data set as saved; a failure
/// of either step is ignored.
void StoreDBState(PersistItems& items, IDataBaseExtension& database);

/// The value `items` store for `variable` as RestoreVariable applies it; nullopt without a value
/// item. A value the variable does not take raises as in RestoreVariable.
std::optional<Variant> StoredValue(const PersistItems& items,
                                   const platform::hart::DDVariable& variable);

/// Who gave the value of the variable `name` as its attribute item in `items` says; nullopt
/// when it names no giver, or none it knows.
std::optional<platform::hart::ValueGiver> StoredGiver(const PersistItems& items,
                                                      const std::string& name);

/// Gives a restored variable's value its giver `giver`, and with it the mark of an initial value,
/// which no item keeps: a value the device or the user gave is no longer the one the variable
/// was set up with, and only a value nobody gave still counts as that.
void SetRestoredGiver(platform::hart::DDVariable& variable, platform::hart::ValueGiver giver);

/// Who gave the value of a restored variable whose items do not say: called with the variable
/// as its items left it.
using GiverInference =
    std::function<platform::hart::ValueGiver(const platform::hart::DDVariable& variable)>;

/// Applies the stored value and attributes of `variable` (its DD name picks the items). The
/// value must suit the variable: an object, an array, an error value, or a value of the wrong
/// form for the variable's type (a text that is no number for a numeric type) raises
/// kTypeMismatch and leaves the variable as it was. Attribute fields apply in order; one that
/// cannot be read (an attribute item that is no text, a code or date that is no number, a giver
/// of no known code) raises
/// kTypeMismatch naming the field, and the fields before it stay applied.
void RestoreVariable(const PersistItems& items, platform::hart::DDVariable& variable);

/// Restores every variable that has a value item in `items` and that the database holds, in the
/// order of the items, writes each back into the database and shows it on the set's GUI bridge.
/// Other items (attribute items, the synchronised flag, variables the DD no longer has) are
/// skipped. A variable whose items cannot be applied is traced as in StoreVariables and still
/// written back, so one bad item costs nothing else of the set. Raises only when writing back
/// or showing fails (E_POINTER when the database has no component set with a GUI bridge).
/// With `inferGiver`, a variable whose items name no giver takes the one it answers; without,
/// such a variable keeps the giver it had. A variable holds its initial value only when nobody
/// gave it (SetRestoredGiver()).
void RestoreVariables(const PersistItems& items, platform::hart::IDDWorkerDB& workerDB,
                      const GiverInference& inferGiver = {});

/// The trace name of a DTM online state; empty for any other value.
using lib::OnlineStateName;

/// The FDT protocol id of the set's bus category.
using lib::GetBusCategory;

// Trace entry points that the library's code calls at its steps. They produce no output: traces
// that reach the external tracer go through a GUI bridge's trace object.
inline void TraceMessage(const std::string&) {}
inline void TraceParameter(const std::string&, const Variant&) {}
inline void TraceEnterFunction(const std::string& name) {
    TraceMessage(name + " (ENTER FUNCTION)");
}
inline void TraceExitFunction(const std::string&, const Variant&, std::int32_t) {}
inline void TraceTerminate() {}

} // namespace FDT12Utils

} // namespace lib
