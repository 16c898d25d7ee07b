#include "Lib/database/TransferSupport.h"

#include "Lib/common/PlatformNames.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {}

DDObjectRef UpDownloadMenu(platform::hart::IDDComponents& set) {
    // The DD names its menu with the control that shows it ("name [class]"); only the name is
    // a DD object.
    const auto information = set.KernelInformation();
    if (!information)
        throw ComError(E_POINTER, "CDDComponents", "the component set has no DD information");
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
    const auto method = kernel.GetMethod(definition);
    if (!method || !method->Valid())
        return false;
    // The method's own entry as context, as it stands after the computation.
    auto context = db.ReadObject(definition);
    auto entry = context ? std::move(*context) : method->Entry();
    bool inAbort = false;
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
    return Variant(text.substr(0, text.find_last_not_of('\0') + 1));
}

bool asTheDeviceGaveIt(const platform::hart::DDVariable& variable,
                       platform::hart::IDDWorkerDB* device) {
    if (!device)
        return true;
    const auto held = device->ReadObject(variable.Definition());
    if (!held || held->ObjectDefinition().Kind() != DDObjectKind::Variable ||
        !held->MakeVariable().Available() || !holdsValue(held->MakeVariable()))
        return true;
    bool same = false;
    ignoreErrors([&] {
        same = platform::com::variantsEqual(typedValue(held->MakeVariable()), typedValue(variable));
    });
    return same;
}

bool mayBeWritten(const platform::hart::DDVariable& variable,
                  const platform::hart::DDMenuItem& item) {
    return !isLocal(variable) && variable.HasHandling(platform::hart::DDHandling::Write) &&
           !item.IsReadOnly() && variable.Valid();
}

std::optional<std::string> unsendableChangeReason(const platform::hart::DDVariable& variable,
                                                  const platform::hart::DDMenuItem* item) {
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

} // namespace lib
