/*
 * Answers the questions a transfer between a HART data set and its device has to settle: which
 * menu to use, which values count as equal, which changes can go out and whether an exchange
 * succeeded. The functions keep no state between calls and work on the database, kernel or
 * transaction handed to them. Value checks build on each other: sameValue() compares two
 * variables, recordedAlike() applies it to the device's record, and deviceHolds() and
 * asTheDeviceGaveIt() turn its three-way answer into yes or no. Outcome checks run from
 * acknowledgedWrite() through acknowledged() to outcomeVariable().
 */
#include "Lib/database/TransferSupport.h"

#include "Lib/common/PlatformNames.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

/// The highest type of a DD response code that is a warning: the request was carried out.
constexpr std::int32_t kLastWarningType = 2;

} // namespace

DDObjectRef UpDownloadMenu(platform::hart::IDDComponents& set) {
    // The DD names its menu with the control that shows it ("name [class]"); only the name is
    // a DD object.
    const auto information = set.KernelInformation();
    if (!information)
        throw ComError(E_POINTER, "CDDComponents", "the component set has no DD information");
    // The reference is built from the name alone; whether the database holds such a menu is
    // checked later, in ComputedMenu().
    return {StripMenuName(information->MenuName(kUpDownloadMenuNumber)), DDObjectKind::Menu};
}

bool listed(const std::vector<DDObjectRef>& list, const DDObjectRef& reference) {
    return std::any_of(list.begin(), list.end(),
                       [&](const DDObjectRef& each) { return each.Compare(reference); });
}

std::optional<platform::hart::DDMenu> ComputedMenu(platform::hart::IDDWorkerDB& db,
                                                   platform::hart::IDDKernel& kernel,
                                                   const DDObjectRef& definition) {
    std::optional<platform::hart::DDMenu> menu;
    // An error inside the lambda is swallowed and leaves `menu` unset, so the caller sees a failed
    // computation just as it sees a missing menu.
    ignoreErrors([&] {
        const auto entry = db.ReadObject(definition);
        if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Menu)
            menu = kernel.GetMenu(definition);
    });
    return menu;
}

bool RunDDMethod(platform::hart::IDDWorkerDB& db, platform::hart::IDDKernel& kernel,
                 const std::string& name) {
    const DDObjectRef definition(name, DDObjectKind::Method);
    if (!db.ReadObject(definition))
        return false;
    // The kernel is asked before the entry is read again below, so that the context reflects what
    // this call may have changed in the database.
    const auto method = kernel.GetMethod(definition);
    if (!method || !method->Valid())
        return false;
    // The method's own entry as context, as it stands after the computation.
    auto context = db.ReadObject(definition);
    // If the second read finds no entry, the one the kernel's method object carries serves as
    // context.
    auto entry = context ? std::move(*context) : method->Entry();
    bool inAbort = false;
    // `inAbort` is not looked at afterwards: the true returned below means that the call came
    // back, not how the method ended.
    kernel.ExecuteMethod(definition, entry, inAbort);
    return true;
}

bool isLocal(const platform::hart::DDVariable& variable) {
    return variable.IsClass(platform::hart::DDVariableClass::Local);
}

bool nobodyGave(const platform::hart::DDVariable& variable) {
    return !isLocal(variable) && variable.HasHandling(platform::hart::DDHandling::Read) &&
           variable.Giver() == platform::hart::ValueGiver::Nobody;
}

Variant typedValue(const platform::hart::DDVariable& variable) {
    if (!variable.Value().isText())
        return variable.Value();
    auto text = variable.Value().toString();
    // For "AB" followed by two NULs the last other character is at index 1, so two characters are
    // kept. A text of NULs only, or an empty one, gives npos, and npos + 1 wraps to 0: the result
    // is empty. NULs between characters stay.
    return Variant(text.substr(0, text.find_last_not_of('\0') + 1));
}

bool sameValue(const platform::hart::DDVariable& variable, const platform::hart::DDVariable& other,
               platform::hart::IDDWorkerDB* units) {
    std::optional<Variant> value = other.Value();
    // Units matter only when both sides name one and the names differ. If either has no unit text,
    // the values are compared as they stand.
    if (!other.UnitText().empty() && !variable.UnitText().empty() &&
        other.UnitText() != variable.UnitText()) {
        // Only a conversion the table makes relates two units: a unit it lacks has no scale.
        auto* table = dynamic_cast<CDDWorkerDB*>(units);
        // The cast also gives nullptr when `units` is null or another kind of database; with no
        // table to convert by, differing units mean differing values.
        if (!table || !table->UnitOf(other) || !table->UnitOf(variable))
            return false;
        value = table->ValueInUnit(other, variable.UnitText());
    }
    if (!value)
        return false;
    // The converted value goes into a copy, since typedValue() takes a variable and `other` must
    // stay as it is.
    auto converted = other;
    converted.SetValue(*value);
    bool same = false;
    // A comparison that raises leaves `same` false, so values that cannot be compared count as
    // different.
    ignoreErrors([&] {
        const auto& type = variable.TypeInfo();
        same = platform::com::variantsEqual(typedValue(converted), typedValue(variable)) ||
               SameToDevice(type, *value, variable.Value()) ||
               SameFieldText(type, *value, variable.Value());
    });
    return same;
}

std::optional<bool> recordedAlike(const platform::hart::DDVariable& variable,
                                  platform::hart::IDDWorkerDB& device) {
    const auto held = device.ReadObject(variable.Definition());
    // The kind is tested before MakeVariable() is used, so an entry of another kind is treated
    // like a missing one.
    if (!held || held->ObjectDefinition().Kind() != DDObjectKind::Variable ||
        !held->MakeVariable().Available() || !holdsValue(held->MakeVariable()))
        return std::nullopt;
    return sameValue(variable, held->MakeVariable(), &device);
}

bool deviceHolds(const platform::hart::DDVariable& variable, platform::hart::IDDWorkerDB* device) {
    if (!device)
        return variable.Giver() == platform::hart::ValueGiver::Device && !variable.ToBeWritten();
    // An unknown record counts as "not held" here, while asTheDeviceGaveIt() counts it as
    // agreement; swapping the two defaults would reverse what callers conclude from a missing
    // value.
    return recordedAlike(variable, *device).value_or(false);
}

bool asTheDeviceGaveIt(const platform::hart::DDVariable& variable,
                       platform::hart::IDDWorkerDB* device) {
    return !device || recordedAlike(variable, *device).value_or(true);
}

bool mayBeWritten(const platform::hart::DDVariable& variable,
                  const platform::hart::DDMenuItem& item) {
    return !isLocal(variable) && variable.HasHandling(platform::hart::DDHandling::Write) &&
           !item.IsReadOnly() && variable.Valid();
}

std::optional<std::string> unsendableChangeReason(const platform::hart::DDVariable& variable,
                                                  const platform::hart::DDMenuItem* item) {
    // The order decides which reason is given: a read-only variable that the menu also lacks is
    // reported as read-only. The null test of `item` has to come before its first use.
    if (!variable.HasHandling(platform::hart::DDHandling::Write))
        return "it is read-only";
    if (!item)
        return "the download does not carry it";
    if (item->IsReadOnly())
        return "the download leaves it read-only";
    // The DD does not use it with the values the data set holds (a scaled range while scaling
    // is off): a write sends it only along with a change the DD takes.
    if (!variable.Valid())
        return kNotValidReason;
    if (!holdsValue(variable))
        return "no value of it is known to send";
    return std::nullopt;
}

const platform::hart::DDVariable* outcomeVariable(const platform::hart::DDDataItem& item) {
    // An INFO item, an indexed one or one without a variable has no outcome to report, so
    // acknowledged() passes over it.
    if (item.Kind() != platform::hart::DDDataItemKind::Reference || item.Info() || item.Index() ||
        !item.Variable())
        return nullptr;
    return &*item.Variable();
}

bool describesRequest(const platform::hart::DDTransaction& transaction,
                      const platform::hart::DDDataItem& reply) {
    if (reply.Kind() != platform::hart::DDDataItemKind::Reference || !reply.Reference())
        return false;
    const auto& requests = transaction.RequestItems();
    return std::any_of(
        requests.begin(), requests.end(), [&](const platform::hart::DDDataItem& item) {
            return item.Kind() == platform::hart::DDDataItemKind::Reference && item.Info() &&
                   item.Reference() && item.Reference()->Compare(*reply.Reference());
        });
}

bool acknowledgedWrite(const platform::hart::DDTransactionDef& finished, std::int32_t lastResult) {
    return finished.Command().Operation() == platform::hart::kOperationWrite &&
           acknowledged(finished, lastResult);
}

bool acknowledged(const platform::hart::DDTransactionDef& finished, std::int32_t lastResult) {
    const auto* transaction = finished.Transaction();
    if (!transaction)
        return false;
    // Only an exchange the device acknowledged is one: not one it never answered, answered busy
    // or with an error, whatever the request carried.
    if (lastResult == kChannelNoResponse || lastResult == kChannelNoDevice)
        return false;
    const auto& replies = transaction->ReplyItems();
    if (replies.Count() >= 1) {
        // Reply items count from 1, and the first holds the response code. An empty code skips
        // these checks, and the reply values below still decide.
        if (const auto& code = replies.Item(1).Variable(); code && !code->Value().isEmpty()) {
            const auto first = code->Value().toInt32();
            // A first value with bit 0x80 set, such as 0x82, is refused before any response code
            // table is asked.
            if ((first & 0x80) != 0 || first == kResponseBusy)
                return false;
            // A write without reply values carries its outcome in the response code alone: an
            // error the DD defines (or one it does not know) is no acknowledgement.
            if (first != 0) {
                // The transaction's own definition of a code takes precedence; the command's is
                // used only when the transaction has none.
                const auto* defined = transaction->ResponseCodes().ItemByCode(first);
                if (!defined)
                    defined = finished.Command().ResponseCodes().ItemByCode(first);
                // A defined code of type 2 passes as a warning and one of type 3 is refused.
                // Without a definition, isWarningResponseCode() decides.
                if (defined ? defined->Type() > kLastWarningType : !isWarningResponseCode(first))
                    return false;
            }
        }
    }
    // With two replies or fewer the loop does not run. Otherwise a single value with an error code
    // refuses the whole exchange.
    for (std::int32_t i = 3; i <= replies.Count(); ++i)
        if (const auto* variable = outcomeVariable(replies.Item(i));
            variable && variable->ErrorCode() != 0)
            return false;
    return true;
}

} // namespace lib
