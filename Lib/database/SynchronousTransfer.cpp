#include "Lib/database/SynchronousTransfer.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/TransferSupport.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <utility>
#include <vector>

namespace lib {

using platform::hart::DDHandling;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::DDVariableClass;
using platform::hart::WorkerDBEntry;

namespace {

const DDObjectRef kProgressTitle("__TSY__ProgressTitle", DDObjectKind::Variable);
const DDObjectRef kProgressValue("__TSY__ProgressValue", DDObjectKind::Variable);
constexpr double kNoProgress = -1.0;

bool mayRead(const DDVariable& variable) {
    return variable.HasHandling(DDHandling::Read);
}
bool mayWrite(const DDVariable& variable) {
    return variable.HasHandling(DDHandling::Write);
}
bool isDynamic(const DDVariable& variable) {
    return variable.IsClass(DDVariableClass::Dynamic);
}
bool refersToVariable(const DDMenuItem& item) {
    return item.Reference().Kind() == DDObjectKind::Variable;
}
bool holdsAvailableVariable(const std::optional<WorkerDBEntry>& entry) {
    return entry && entry->HasObject() &&
           entry->ObjectDefinition().Kind() == DDObjectKind::Variable &&
           entry->MakeVariable().Available();
}

/// Suspends the updates of the views while a transfer runs. The ordinary end thaws them
/// itself (its errors reach the caller); any other end thaws them with errors ignored.
class FrozenViews {
public:
    explicit FrozenViews(const std::shared_ptr<platform::hart::IDDDTMGUI>& gui) {
        m_control = std::dynamic_pointer_cast<platform::hart::IDDDTMGUIUpdateControl>(gui);
        if (m_control)
            m_control->SetLockUpdate(true);
    }
    FrozenViews(const FrozenViews&) = delete;
    FrozenViews& operator=(const FrozenViews&) = delete;
    ~FrozenViews() {
        if (m_control)
            ignoreErrors([&] { thaw(); });
    }
    void thaw() {
        // Cleared first: a failing refresh must not make the destructor try again.
        const auto control = std::move(m_control);
        m_control.reset();
        if (control) {
            control->SetLockUpdate(false);
            control->RefreshView();
        }
    }

private:
    std::shared_ptr<platform::hart::IDDDTMGUIUpdateControl> m_control;
};

} // namespace

SynchronousTransfer::SynchronousTransfer(platform::hart::IDDComponents& set, const char* member)
    : m_set(set), m_kernel(set.DDKernel()), m_guard(set.DDKernelExtension()),
      m_db(set.DDWorkerDB()), m_gui(set.DDGUI()), m_comm(set.HARTComm()) {
    if (!m_kernel || !m_guard || !m_db || !m_gui || !m_comm)
        throw ComError(E_POINTER, member,
                       "the component set has no parts (it was not initialised or has ended)");
}

DDMenu SynchronousTransfer::allReadableVariables() {
    // The names are gathered first: GetVariable stores the computed variable back, which must
    // not happen while the database is being walked.
    std::vector<DDObjectRef> variables;
    m_db->NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable)
            variables.push_back(entry.ObjectDefinition());
    });
    DDMenu menu;
    for (const auto& definition : variables) {
        const auto variable = m_kernel->GetVariable(definition);
        if (variable && mayRead(*variable) && !isLocal(*variable) && !isDynamic(*variable))
            menu.Items().Add(DDMenuItem(definition));
    }
    return menu;
}

void SynchronousTransfer::writeProgress(double percent) {
    m_kernel->WriteVariable(kProgressValue, Variant(percent));
}

void SynchronousTransfer::writeTitle(const Variant& title) {
    m_db->WriteValue(kProgressTitle, title);
}

void SynchronousTransfer::setSynchronized() {
    if (const auto extension = std::dynamic_pointer_cast<IDataBaseExtension>(m_db))
        extension->SetIsSynchronized(true);
}

void SynchronousTransfer::Upload(const std::optional<DDObjectRef>& Definition) {
    ScopeExit resetProgress([&] {
        ignoreErrors([&] { writeProgress(kNoProgress); });
        ignoreErrors([&] { writeTitle(Variant(std::string())); });
    });
    writeTitle(Variant(LoadResourceText(idButtonUpload)));
    const DDObjectRef menuDefinition = Definition ? *Definition : UpDownloadMenu(m_set);
    std::optional<DDMenu> menu = ComputedMenu(*m_db, *m_guard, menuDefinition);

    m_gui->StopCurrentEditing();
    CLockObject lock;
    lock.SetLock(m_gui);
    if (!menu)
        menu = allReadableVariables();
    FrozenViews frozen(m_gui);
    RunDDMethod(*m_db, *m_kernel, "__TSY__pre_upload");
    m_db->SetVariableToBeWritten(std::nullopt, false);

    auto& items = menu->Items();
    for (const auto& item : items) {
        if (!refersToVariable(item))
            continue;
        const auto variable = m_kernel->GetVariable(item.Reference());
        if (variable && mayRead(*variable) && !isLocal(*variable) && !isDynamic(*variable))
            m_db->SetVariableAvailable(item.Reference(), false);
    }
    m_db->SetVariableAvailable(std::nullopt, false);
    setSynchronized();
    {
        std::int32_t pollingAddress = 0;
        std::string tag;
        std::string longAddress;
        m_comm->GetAddressInformation(pollingAddress, tag, longAddress);
    }

    // The progress counts the items whose variable is available: at first by the entries the
    // menu's items hold, then by the variable last taken for each item. Only the answer is
    // kept, as a running count updated where an item's answer changes: the menu is this
    // upload's own, and a copy of every variable kept in it would double what a large DD
    // holds in memory while it is read.
    const double itemCount = items.Count();
    std::vector<char> itemAvailable;
    itemAvailable.reserve(static_cast<std::size_t>(items.Count()));
    std::int32_t availableItems = 0;
    for (const auto& item : items) {
        const bool available = refersToVariable(item) && holdsAvailableVariable(item.Entry());
        itemAvailable.push_back(available);
        availableItems += available ? 1 : 0;
    }

    // Each pass but the first reads only what the earlier ones left unavailable, so a pass
    // that makes nothing available ends them. Values can expire or be invalidated by relations
    // between passes; the bound keeps such a device from holding the upload for ever.
    const std::int32_t maxPasses = items.Count() + 1;
    std::int32_t readCount = 0;
    std::int32_t passes = 0;
    do {
        readCount = 0;
        std::size_t position = 0;
        for (const auto& item : items) {
            char& wasAvailable = itemAvailable[position++];
            if (!refersToVariable(item))
                continue;
            bool available = false;
            const auto variable = m_kernel->GetVariable(item.Reference());
            if (variable && variable->Valid() && !variable->Available() && mayRead(*variable) &&
                !isDynamic(*variable)) {
                ++readCount;
                m_kernel->ReadVariable(item.Reference());
                available = holdsAvailableVariable(m_db->ReadObject(item.Reference()));
                if (!available)
                    --readCount;
                writeProgress((availableItems + 1) * 100.0 / (itemCount + 1));
            } else if (variable) {
                available = variable->Definition().Kind() == DDObjectKind::Variable &&
                            variable->Available();
            }
            availableItems += static_cast<std::int32_t>(available) - wasAvailable;
            wasAvailable = available;
        }
    } while (readCount > 0 && ++passes < maxPasses);

    // What the passes skipped (dynamic and invalid variables) or failed to read gets one more
    // try.
    for (const auto& item : items) {
        if (!refersToVariable(item))
            continue;
        const auto variable = m_kernel->GetVariable(item.Reference());
        if (variable && !variable->Available() && mayRead(*variable))
            m_kernel->ReadVariable(item.Reference());
    }

    frozen.thaw();
    RunDDMethod(*m_db, *m_kernel, "__TSY__post_upload");
    writeProgress(kNoProgress);
    writeTitle(Variant(std::string()));
    resetProgress.dismiss();
}

void SynchronousTransfer::Download(const std::optional<DDObjectRef>& Definition) {
    const DDObjectRef menuDefinition = Definition ? *Definition : UpDownloadMenu(m_set);
    std::optional<DDMenu> menu = ComputedMenu(*m_db, *m_guard, menuDefinition);
    if (!menu)
        return;

    ScopeExit resetProgress([&] {
        ignoreErrors([&] { writeProgress(kNoProgress); });
        ignoreErrors([&] { writeTitle(Variant(std::string())); });
    });
    m_gui->StopCurrentEditing();
    RunDDMethod(*m_db, *m_kernel, "__TSY__pre_download");
    FrozenViews frozen(m_gui);
    for (const auto& item : menu->Items()) {
        if (!refersToVariable(item) || item.IsReadOnly())
            continue;
        const auto entry = m_db->ReadObject(item.Reference());
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable ||
            !mayWrite(entry->MakeVariable()))
            continue;
        m_db->SetVariableAvailable(item.Reference(), true);
        m_db->SetVariableToBeWritten(item.Reference(), true);
        if (const auto marked = m_db->ReadObject(item.Reference()))
            m_gui->ShowObject(*marked);
    }
    writeTitle(Variant(LoadResourceText(idButtonDownload)));
    WriteChanges();
    frozen.thaw();
    RunDDMethod(*m_db, *m_kernel, "__TSY__post_download");
    resetProgress.dismiss();
}

void SynchronousTransfer::WriteChanges() {
    ScopeExit resetProgress([&] {
        ignoreErrors([&] { writeProgress(kNoProgress); });
        ignoreErrors([&] { writeTitle(Variant(std::string())); });
    });
    {
        const auto title = m_db->ReadObject(kProgressTitle);
        const Variant* value = title && title->ObjectDefinition().Kind() == DDObjectKind::Variable
                                   ? &title->MakeVariable().Value()
                                   : nullptr;
        if (value && (value->isEmpty() || (value->isText() && value->toString().empty())))
            writeTitle(Variant(LoadResourceText(idButtonWrite)));
    }

    // The list is fixed here: a variable marked while the writing runs waits for the next call.
    std::vector<DDObjectRef> marked;
    m_db->NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable &&
            entry.MakeVariable().ToBeWritten())
            marked.push_back(entry.ObjectDefinition());
    });
    const double listCount = static_cast<double>(marked.size());
    const auto stillMarked = [&](const DDObjectRef& definition) {
        const auto entry = m_db->ReadObject(definition);
        return entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable &&
               entry->MakeVariable().ToBeWritten();
    };

    m_gui->StopCurrentEditing();
    {
        CLockObject lock;
        lock.SetLock(m_gui);
        // Waiting counts of the two passes before; the writing stops when three passes in a
        // row leave the same number waiting, which is how variables that wait for each other
        // end it.
        std::int32_t waitingBefore = 0;
        std::int32_t waitingTwoBefore = 0;
        bool refused = false;
        for (;;) {
            bool written = false;
            std::int32_t waiting = 0;
            for (const auto& definition : marked) {
                auto entry = m_db->ReadObject(definition);
                if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
                    continue;
                DDVariable& variable = entry->MakeVariable();
                if (!variable.ToBeWritten())
                    continue;
                if (!mayWrite(variable)) {
                    variable.SetToBeWritten(false);
                    m_db->SetVariableToBeWritten(definition, false);
                    if (const auto cleared = m_db->ReadObject(definition))
                        m_gui->ShowObject(*cleared);
                    continue;
                }
                bool waits = false;
                for (const auto& source : variable.Dependencies())
                    if (stillMarked(source)) {
                        waits = true;
                        break;
                    }
                if (waits) {
                    ++waiting;
                    continue;
                }
                m_guard->WriteVariable(variable.Definition(), variable.Value());
                // A value the DD's own check refused, or one whose command lacks a value, stays
                // marked; writing on would only be refused again.
                if (const auto after = m_db->ReadObject(definition);
                    after && after->ObjectDefinition().Kind() == DDObjectKind::Variable &&
                    isKeptFromDevice(after->MakeVariable().ErrorCode())) {
                    refused = true;
                    break;
                }
                const std::int32_t result = m_comm->LastResult();
                if (result != 0 && result != -5 && result != -6)
                    break;
                written = true;
                std::int32_t done = 0;
                for (const auto& other : marked)
                    if (!stillMarked(other))
                        ++done;
                writeProgress((done + 1) * 100.0 / (listCount + 1));
            }
            if (refused || (waiting == waitingBefore && waiting == waitingTwoBefore))
                break;
            waitingTwoBefore = waitingBefore;
            waitingBefore = waiting;
            if (!written)
                break;
        }
    }
    setSynchronized();
    writeProgress(kNoProgress);
    writeTitle(Variant(std::string()));
    resetProgress.dismiss();
}

} // namespace lib
