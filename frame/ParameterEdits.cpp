#include "frame/ParameterEdits.h"

#include "frame/DtmInstance.h"
#include "frame/ValueText.h"

#include "Lib/database/CDDComponents.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace frame {

namespace {

using platform::com::ComError;
using platform::hart::DDObjectKind;

/// The item of `menu` for the variable `name` (in any case); nullptr when the menu has none.
const platform::hart::DDMenuItem* menuItem(const platform::hart::DDMenu& menu,
                                           const std::string& name) {
    for (const auto& item : menu.Items())
        if (item.Reference().Kind() == DDObjectKind::Variable &&
            platform::com::equalsIgnoringCase(item.Reference().Name(), name))
            return &item;
    return nullptr;
}

/// The edit as the data set can take it. Raises ComError E_INVALIDARG saying why the edit cannot
/// be made.
PlannedEdit checkEdit(const DtmInstance& dtm, const platform::hart::DDMenu& menu,
                      const ParameterEdit& edit) {
    const auto* item = menuItem(menu, edit.name);
    if (!item)
        throw ComError(platform::com::E_INVALIDARG, "fdtframe",
                       "the DTM's up/download menu has no variable named '" + edit.name + "'");
    const auto& reference = item->Reference();
    const auto set = dtm.dataSet();
    // The kernel computes the variable's type, ranges and handling, which the data set's entry
    // may not hold yet.
    const auto variable = set->DDKernelExtension()->GetVariable(reference);
    if (!variable)
        throw ComError(platform::com::E_INVALIDARG, "fdtframe",
                       "the DTM cannot evaluate the variable '" + reference.Name() + "'");
    if (item->IsReadOnly() || variable->IsClass(platform::hart::DDVariableClass::Local) ||
        !variable->HasHandling(platform::hart::DDHandling::Write))
        throw ComError(platform::com::E_INVALIDARG, "fdtframe",
                       "'" + reference.Name() + "' is not written to the device");
    return {reference, valueFromText(*variable, edit.value, dtm.language())};
}

} // namespace

std::optional<std::vector<ParameterEdit>> parseEdits(const std::vector<std::string>& arguments,
                                                     std::string& bad) {
    std::vector<ParameterEdit> edits;
    for (const auto& argument : arguments) {
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            bad = argument;
            return std::nullopt;
        }
        edits.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    return edits;
}

std::vector<PlannedEdit> planEdits(const DtmInstance& dtm,
                                   const std::vector<ParameterEdit>& edits) {
    std::vector<PlannedEdit> planned;
    if (edits.empty())
        return planned;
    const auto menu = dtm.transferMenu();
    for (const auto& edit : edits)
        planned.push_back(checkEdit(dtm, menu, edit));
    return planned;
}

void applyEdits(const DtmInstance& dtm, const std::vector<PlannedEdit>& edits) {
    const auto db = dtm.dataSet()->DDWorkerDB();
    for (const auto& edit : edits) {
        db->WriteValue(edit.reference, edit.value);
        db->SetVariableToBeWritten(edit.reference, true);
    }
}

std::string editedLines(const DtmInstance& dtm, const std::vector<PlannedEdit>& edits) {
    const auto db = dtm.dataSet()->DDWorkerDB();
    const auto language = dtm.language();
    std::string lines;
    for (const auto& edit : edits)
        if (const auto entry = db->ReadObject(edit.reference))
            lines += variableLine(entry->MakeVariable(), language) + "\n";
    return lines;
}

} // namespace frame
