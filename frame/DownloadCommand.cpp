#include "frame/DownloadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"
#include "frame/ValueText.h"

#include "Lib/database/CDDComponents.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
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
using platform::hart::DDObjectRef;

constexpr char kPrefix[] = "fdtframe download: ";

int run(CommandContext& context);

const FrameCommand kDownload{
    "download", "set variables and download them to the device through the DTM",
    "usage: fdtframe download NAME=VALUE...\n"
    "  sets each variable NAME of the DTM's up/download menu to VALUE in the DTM's data set,\n"
    "  downloads the data set to the simulated device, shows the progress on stderr and prints\n"
    "  each variable set: NAME = VALUE UNIT\n"
    "  VALUE  a number (\".\" as decimal point), a text, or an entry of an enumeration given by\n"
    "         its text or its number\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.empty())
        return badArgument(kDownload, context, "name at least one NAME=VALUE");
    std::vector<ParameterEdit> edits;
    for (const auto& argument : context.arguments) {
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0)
            return badArgument(kDownload, context,
                               "'" + argument + "' is not of the form NAME=VALUE");
        edits.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    auto& clock = context.clock;
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    return downloadDevice(context.frame, std::make_shared<HartChannel>(loop), edits, context.out,
                          context.err);
}

/// The item of `menu` for the variable `name` (in any case); nullptr when the menu has none.
const platform::hart::DDMenuItem* menuItem(const platform::hart::DDMenu& menu,
                                           const std::string& name) {
    for (const auto& item : menu.Items())
        if (item.Reference().Kind() == DDObjectKind::Variable &&
            platform::com::equalsIgnoringCase(item.Reference().Name(), name))
            return &item;
    return nullptr;
}

/// A checked edit: the variable as the DD spells it and its new value.
struct PlannedEdit {
    DDObjectRef reference;
    platform::com::Variant value;
};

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

const FrameCommand& downloadCommand() {
    return kDownload;
}

int downloadDevice(const std::shared_ptr<FdtFrame>& frame,
                   std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                   const std::vector<ParameterEdit>& edits, std::ostream& out, std::ostream& err) {
    DtmInstance dtm(frame, err, kPrefix);
    if (!dtm.open(communication))
        return 1;
    // Every edit is checked before the device is asked for anything.
    std::vector<PlannedEdit> planned;
    try {
        const auto menu = dtm.transferMenu();
        for (const auto& edit : edits)
            try {
                planned.push_back(checkEdit(dtm, menu, edit));
            } catch (const ComError& error) {
                if (error.number() != platform::com::E_INVALIDARG)
                    throw;
                dtm.report(error.description());
                dtm.close();
                return 2;
            }
    } catch (const ComError& error) {
        dtm.report(error.description());
        dtm.close();
        return 1;
    }
    // A new instance's data set holds the DD's defaults, and a download writes every value the
    // data set knows: read the device first, so that what goes back is the device's own
    // configuration with the user's edits.
    if (!dtm.transfer(DtmInstance::Transfer::Upload))
        return 1;
    try {
        // Set in the data set and marked for the download, as an edit in the DTM's offline
        // view leaves a value.
        const auto db = dtm.dataSet()->DDWorkerDB();
        for (const auto& edit : planned) {
            db->WriteValue(edit.reference, edit.value);
            db->SetVariableToBeWritten(edit.reference, true);
        }
    } catch (const ComError& error) {
        dtm.report(error.description());
        return 1;
    }

    int exitCode = dtm.transfer(DtmInstance::Transfer::Download) ? 0 : 1;
    if (exitCode == 0)
        try {
            const auto db = dtm.dataSet()->DDWorkerDB();
            const auto language = dtm.language();
            for (const auto& edit : planned)
                if (const auto entry = db->ReadObject(edit.reference))
                    out << variableLine(entry->MakeVariable(), language) << "\n";
        } catch (const ComError& error) {
            dtm.report(error.description());
            exitCode = 1;
        }
    return dtm.finish(exitCode);
}

} // namespace frame
