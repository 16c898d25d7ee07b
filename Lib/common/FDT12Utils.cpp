/*
 * Writes DD variables into a list of named persist items and reads them back. StoreVariables
 * fetches each listed variable from the worker database, and StoreVariable adds its value item and
 * attribute item. In the other direction RestoreVariables walks the list, picks out the value
 * items, has RestoreVariable apply value and attributes, then writes the entry back and shows it.
 * The two items of a variable are tied together by name alone, so storing and restoring must build
 * their keys from the same prefix and suffix. GetBusCategory stands apart and reads one
 * enumeration text through the kernel.
 */
#include "Lib/common/FDT12Utils.h"

#include "Lib/common/SetTrace.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lib {

namespace FDT12Utils {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::DDVariableTypeCode;
using platform::hart::ValueGiver;

constexpr const char* kSource = "FDT12Utils";
// Separates the parts of keys and closes the field tags. RestoreVariables relies on it: a key that
// still holds this mark after the prefix is not taken for a value item.
constexpr std::string_view kField = "\u2020";

constexpr std::string_view kAvailable = "Avai\u2020";
constexpr std::string_view kToBeWritten = "TBWr\u2020";
constexpr std::string_view kUnit = "Unit\u2020";
constexpr std::string_view kErrorCode = "ErrC\u2020";
constexpr std::string_view kErrorText = "ErrT\u2020";
constexpr std::string_view kDate = "DATE\u2020";
constexpr std::string_view kGiver = "Givr\u2020";

/// The codes of the giver field, one a giver.
constexpr struct {
    ValueGiver giver;
    std::string_view code;
} kGiverCodes[] = {{ValueGiver::Nobody, "N"}, {ValueGiver::Device, "D"}, {ValueGiver::User, "U"}};

// A giver missing from the table is written with the code of the first row, "N", so the Nobody row
// has to stay first.
std::string giverCode(ValueGiver giver) {
    for (const auto& entry : kGiverCodes)
        if (entry.giver == giver)
            return std::string(entry.code);
    return std::string(kGiverCodes[0].code);
}

// The code must match exactly. An unknown one gives nullopt, which applyAttributes turns into an
// error and StoredGiver passes on as "not known".
std::optional<ValueGiver> giverOfCode(std::string_view code) {
    for (const auto& entry : kGiverCodes)
        if (entry.code == code)
            return entry.giver;
    return std::nullopt;
}

/// The fields of an attribute text, each without its closing NUL.
std::vector<std::string_view> attributeFields(std::string_view text) {
    std::vector<std::string_view> fields;
    // The bound is inclusive, so what follows the last NUL counts as a field even when empty: NUL
    // + "Avai†1" + NUL yields "", "Avai†1" and "". The empty fields match no tag, so callers pass
    // over them. When no NUL is left, min turns npos into the text size, and the next start lies
    // past the bound and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// StoreVariable, StoredGiver and RestoreVariable all take the key from here; a change to its form
// would leave attribute items already stored unfound.
std::string attributesKey(const std::string& name) {
    return std::string(kItemPrefix) + name + std::string(kAttributesSuffix);
}

// Values that no DD variable holds and that a bag cannot keep as a plain value: refused both
// when a variable is stored and when stored data is restored, with the reason.
std::optional<std::string> unsuitableKind(const Variant& value) {
    if (value.isObject())
        return std::string("an object");
    if (value.isArray())
        return std::string("an array");
    if (value.vt() == platform::com::VT_ERROR)
        return std::string("an error value");
    return std::nullopt;
}

bool isDateType(DDVariableTypeCode code) {
    return code == platform::hart::ddvTDate || code == platform::hart::ddvTTime ||
           code == platform::hart::ddvTDateAndTime || code == platform::hart::ddvTDuration;
}

bool isTextType(DDVariableTypeCode code) {
    return code == platform::hart::ddvTAscii || code == platform::hart::ddvTPackedAscii ||
           code == platform::hart::ddvTPassword || code == platform::hart::ddvTBitString;
}

// Whether a stored value has the form the variable's type needs. A type not computed yet, and
// Empty and Null (a variable without value), suit every variable. A text variable takes only a
// text: the object model would keep a number as it is, and the next save would store the number.
bool suitsType(const DDVariable& variable, const Variant& value) {
    if (value.isEmpty() || value.isNull())
        return true;
    if (isTextType(variable.TypeInfo().TypeCode()) && !value.isText())
        return false;
    if (variable.CheckValue(value, /*checking=*/false))
        return true;
    // For the date types a date Variant is accepted even when CheckValue refuses it; for other
    // types the refusal stands.
    return isDateType(variable.TypeInfo().TypeCode()) && value.isDate();
}

std::string variableName(const DDVariable& variable) {
    return variable.Definition().Name();
}

// Marked noreturn because callers dereference their optional right after the branch that calls
// this, so it must never come back.
[[noreturn]] void refuseField(const std::string& name, std::string_view part,
                              const std::string& why) {
    throw ComError(kTypeMismatch, kSource,
                   "the attribute '" + std::string(part) + "' of the stored variable '" + name +
                       "' cannot be read: " + why);
}

// The date number of a stored time stamp: "." as written now, or "," as older versions wrote
// it under a "," locale. Never with digit grouping.
std::optional<double> readDateNumber(std::string_view text) {
    // "." is tried first, then ",". With grouping switched off, the comma in "45000,5" cannot pass
    // for a thousands mark in the first round, and the second round reads it as 45000.5.
    for (const char separator : {'.', ','}) {
        Locale locale = Locale::invariant();
        locale.decimalSeparator = separator;
        locale.thousandsSeparator = '\0';
        if (const auto number = platform::com::parseNumber(text, locale))
            return number;
    }
    return std::nullopt;
}

// The shortest "." text that reads back to the same date number.
std::string dateNumberText(double serial) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, serial, std::chars_format::fixed);
    // to_chars writes no closing NUL, so the length comes from the end pointer it returns.
    return std::string(buffer, result.ptr);
}

std::int32_t readErrorCode(const std::string& name, std::string_view part, std::string_view text) {
    const auto number = platform::com::parseNumber(text, Locale::invariant());
    if (!number)
        refuseField(name, part, "'" + std::string(text) + "' is no number");
    const double rounded = platform::com::roundHalfEven(*number);
    // The range is checked after rounding and before the cast, since converting an out-of-range
    // double to an integer is undefined. Writing the test as a negated "inside the range" also
    // refuses NaN, for which both comparisons are false. For example, "2.5" rounds half to even
    // and gives 2, while "2147483648" is refused.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        refuseField(name, part, "'" + std::string(text) + "' is out of the range of an error code");
    return static_cast<std::int32_t>(rounded);
}

// Tries the tags on each field in turn and hands the rest of the field to the matching setter. A
// field with an unknown tag is skipped without an error, as are the empty fields at both ends of
// the text.
void applyAttributes(const std::string& name, std::string_view text, DDVariable& variable) {
    for (const std::string_view part : attributeFields(text)) {
        const auto valueOf = [&](std::string_view tag) -> std::optional<std::string_view> {
            if (!part.starts_with(tag))
                return std::nullopt;
            return part.substr(tag.size());
        };
        if (const auto value = valueOf(kAvailable)) {
            // Anything that does not begin with "1", an empty value included, reads as false; the
            // flags therefore never raise.
            variable.SetAvailable(value->starts_with('1'));
        } else if (const auto value = valueOf(kToBeWritten)) {
            variable.SetToBeWritten(value->starts_with('1'));
        } else if (const auto value = valueOf(kErrorCode)) {
            variable.SetErrorCode(readErrorCode(name, part, *value));
        } else if (const auto value = valueOf(kErrorText)) {
            variable.SetErrorText(std::string(*value));
        } else if (const auto value = valueOf(kUnit)) {
            variable.SetUnitText(std::string(*value));
        } else if (const auto value = valueOf(kDate)) {
            const auto serial = readDateNumber(*value);
            if (!serial)
                refuseField(name, part, "'" + std::string(*value) + "' is no date number");
            variable.SetTimeStamp(*serial);
        } else if (const auto value = valueOf(kGiver)) {
            const auto giver = giverOfCode(*value);
            if (!giver)
                refuseField(name, part, "'" + std::string(*value) + "' names no giver");
            SetRestoredGiver(variable, *giver);
        }
    }
}

void traceFailure(platform::hart::IDDWorkerDB& workerDB, const std::string& name,
                  const ComError& error) {
    std::shared_ptr<platform::hart::IDDComponents> set;
    // Getting the component set may itself fail. That error is swallowed so that it does not
    // replace the one being reported, and set then stays null.
    ignoreErrors([&] { set = workerDB.ComponentModel(); });
    traceOnSet(set, platform::hart::kTraceError,
               "Error reading persistent variable:" + name + "\r\n" + error.description());
}

} // namespace

// The key is kept twice: as the list's key, by which find() looks items up, and as the item's
// Name, from which RestoreVariables takes the variable name. Both must be the same text.
void StorePersistItem(PersistItems& items, const std::string& key, const Variant& value) {
    auto item = std::make_shared<clsFDT12PersistData>();
    item->Name = key;
    item->data = value;
    items.add(std::move(item), key);
}

void StoreVariable(PersistItems& items, const DDVariable& variable, bool withTimeStamp) {
    const std::string name = variableName(variable);
    const Variant& value = variable.Value();
    if (const auto kind = unsuitableKind(value))
        throw ComError(E_INVALIDARG, kSource,
                       "the value of the variable '" + name + "' is " + *kind +
                           ", which cannot be stored");

    // Empty and Null are replaced by marker texts on a copy, so the variable itself is not
    // touched. The markers begin with NUL, which keeps an ordinary text value "Empty" distinct
    // from a variable without a value.
    Variant stored = value;
    if (value.isEmpty())
        stored = Variant(std::string(kEmptyMarker));
    else if (value.isNull())
        stored = Variant(std::string(kNullMarker));
    StorePersistItem(items, std::string(kItemPrefix) + name, stored);

    bool available = variable.Available();
    if (withTimeStamp)
        available =
            variable.IsAvailableNow(platform::async::Dispatcher::current().clock().localNow());
    // The leading NUL gives the text its fixed start; each call of field then appends tag, value
    // and closing NUL, so an available variable begins NUL + "Avai†1" + NUL.
    std::string attributes(1, '\0');
    const auto field = [&](std::string_view tag, const std::string& text) {
        attributes += tag;
        attributes += text;
        attributes += '\0';
    };
    field(kAvailable, available ? "1" : "0");
    field(kToBeWritten, variable.ToBeWritten() ? "1" : "0");
    field(kUnit, variable.UnitText());
    field(kErrorCode, std::to_string(variable.ErrorCode()));
    field(kErrorText, variable.ErrorText());
    if (withTimeStamp)
        field(kDate, dateNumberText(variable.TimeStamp()));
    field(kGiver, giverCode(variable.Giver()));
    StorePersistItem(items, attributesKey(name), attributes);
}

void StoreVariables(PersistItems& items, platform::hart::IDDWorkerDB& workerDB,
                    const platform::hart::DDObjectList& names, bool withTimeStamp) {
    // Each variable gets its own trapErrors, so a failure ends the work on that variable and the
    // loop goes on with the next. A missing database entry is thrown as a ComError to reach the
    // same trace handler as the other failures.
    for (const DDObjectRef& reference : names) {
        trapErrors(
            [&] {
                const auto entry = workerDB.ReadObject(reference);
                if (!entry)
                    throw ComError(E_INVALIDARG, kSource,
                                   "the database holds no variable '" + reference.Name() + "'");
                StoreVariable(items, entry->MakeVariable(), withTimeStamp);
            },
            [&](const ComError& error) { traceFailure(workerDB, reference.Name(), error); });
    }
}

void StoreDBState(PersistItems& items, IDataBaseExtension& database) {
    // The two steps are guarded separately: if the flag item cannot be added, for instance because
    // its name is already in the list, SetIsDirty(false) still runs.
    ignoreErrors([&] {
        StorePersistItem(items, std::string(kSynchronizedFlagItem),
                         Variant(database.IsSynchronized() ? "1" : "0"));
    });
    ignoreErrors([&] { database.SetIsDirty(false); });
}

// Looks up the value item, turns the markers back into Empty and Null, and checks the result
// without changing the variable. RestoreVariable can therefore call it first and assign
// afterwards.
std::optional<Variant> StoredValue(const PersistItems& items, const DDVariable& variable) {
    const std::string name = variableName(variable);
    const auto* item = items.find(std::string(kItemPrefix) + name);
    if (!item)
        return std::nullopt;
    const Variant& data = (*item)->data;
    // The markers must be translated before the checks below: as plain texts they would be judged
    // against the variable's type, whereas suitsType accepts Empty and Null for every variable.
    Variant value = data;
    if (data.isText() && data == Variant(std::string(kEmptyMarker)))
        value = Variant();
    else if (data.isText() && data == Variant(std::string(kNullMarker)))
        value = Variant::null();
    if (const auto kind = unsuitableKind(value))
        throw ComError(kTypeMismatch, kSource,
                       "the stored value of the variable '" + name + "' is " + *kind +
                           ", which no variable takes");
    if (!suitsType(variable, value))
        throw ComError(kTypeMismatch, kSource,
                       "the stored value '" + value.toString(Locale::invariant()) +
                           "' does not suit the type of the variable '" + name + "'");
    // Earlier versions stored the times of day from 18:38:28.48 on in signed form: they are
    // taken as the counts they stand for, so that they compare and write as the same time.
    if (variable.TypeInfo().TypeCode() == platform::hart::ddvTTimeValue)
        value = CurrentTimeValueForm(value);
    return value;
}

// Takes the first giver field found. Unlike RestoreVariable, it does not raise on an attribute
// item that is no text but answers nullopt, so RestoreVariables can call it after a failed
// restore.
std::optional<ValueGiver> StoredGiver(const PersistItems& items, const std::string& name) {
    const auto* attributes = items.find(attributesKey(name));
    if (!attributes || !(*attributes)->data.isText())
        return std::nullopt;
    for (const auto field : attributeFields(std::get<std::string>((*attributes)->data.storage())))
        if (field.starts_with(kGiver))
            return giverOfCode(field.substr(kGiver.size()));
    return std::nullopt;
}

void SetRestoredGiver(DDVariable& variable, platform::hart::ValueGiver giver) {
    variable.SetGiver(giver);
    variable.SetInitialValue(giver == platform::hart::ValueGiver::Nobody);
}

void RestoreVariable(const PersistItems& items, DDVariable& variable) {
    const std::string name = variableName(variable);
    // StoredValue raises before SetValue is reached, so a refused value leaves the variable
    // unchanged and its attributes unapplied too. The attributes follow the value, so the stored
    // ones are set last.
    if (auto value = StoredValue(items, variable))
        variable.SetValue(std::move(*value));

    const auto* attributes = items.find(attributesKey(name));
    // Without an attribute item the value alone is restored, and the attributes stay as they are
    // after SetValue.
    if (!attributes)
        return;
    const Variant& text = (*attributes)->data;
    if (!text.isText())
        throw ComError(kTypeMismatch, kSource,
                       "the stored attributes of the variable '" + name + "' are no text");
    applyAttributes(name, std::get<std::string>(text.storage()), variable);
}

void RestoreVariables(const PersistItems& items, platform::hart::IDDWorkerDB& workerDB,
                      const GiverInference& inferGiver) {
    for (const auto& item : items) {
        const std::string& key = item->Name;
        if (!key.starts_with(kItemPrefix))
            continue;
        const std::string name = key.substr(kItemPrefix.size());
        // Attribute items and the synchronised flag share the prefix but hold a further "†":
        // "TSY†X†Attrs†" leaves "X†Attrs†" and is skipped, while "TSY†X" leaves "X" and is
        // restored.
        if (name.find(kField) != std::string::npos)
            continue;
        auto entry = workerDB.ReadObject(DDObjectRef(name, DDObjectKind::Variable));
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
            continue;
        // The changes go into the variable inside entry, which is what WriteObject stores below.
        // After an error the loop body carries on with whatever was applied up to then.
        trapErrors([&] { RestoreVariable(items, entry->MakeVariable()); },
                   [&](const ComError& error) { traceFailure(workerDB, name, error); });
        // Runs after the restore so that the callback sees the stored value and attributes. If
        // inferGiver raises, SetRestoredGiver is not reached and the giver stays as it was.
        if (inferGiver && !StoredGiver(items, name))
            ignoreErrors([&] {
                auto& variable = entry->MakeVariable();
                SetRestoredGiver(variable, inferGiver(variable));
            });
        // From here on errors are not trapped: a failure to write or show leaves the function and
        // the remaining items unrestored. The write comes before the check for a GUI bridge, so
        // when there is none the first variable found is already in the database when E_POINTER is
        // raised.
        workerDB.WriteObject(*entry);
        const auto set = workerDB.ComponentModel();
        const auto gui = set ? set->DDGUI() : nullptr;
        if (!gui)
            throw ComError(E_POINTER, kSource,
                           "the worker database has no GUI bridge to show the restored variable '" +
                               name + "' on");
        gui->ShowObject(*entry);
    }
}

} // namespace FDT12Utils

std::string GetBusCategory(platform::hart::IDDComponents& components) {
    // The result starts as the HART id and is replaced in the last step alone. The returns below
    // leave just the lambda, so each early exit, like each swallowed error, ends with this
    // default.
    std::string protocolId(platform::fdt::kProtocolIdHart);
    ignoreErrors([&] {
        const auto kernel = components.DDKernel();
        if (!kernel)
            return;
        const auto variable = kernel->ReadVariable(platform::hart::DDObjectRef(
            "__TSY__BUSCATEGORY", platform::hart::DDObjectKind::Variable));
        if (!variable)
            return;
        const auto& entries = variable->TypeInfo().EnumList();
        if (!entries)
            return;
        // The variable's current value selects the entry; a value without an entry, or an entry
        // with an empty description, keeps the default.
        if (const auto* entry = entries->ItemByValue(variable->Value().toInt32());
            entry && !entry->Description().empty())
            protocolId = entry->Description();
    });
    return protocolId;
}

} // namespace lib
