#include "frame/UploadCommand.h"

#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "frame/TextControl.h"
#include "frame/ValueText.h"

#include "Lib/common/interfaces/IGuiCont2.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <cmath>

namespace frame {

namespace {

using platform::com::ComError;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

constexpr char kPrefix[] = "fdtframe upload: ";
constexpr std::int32_t kUpDownloadMenuNumber = 1;

/// A view on the GUI bridge that shows, as lines of text, what the container's status line and
/// its message boxes would show: each step of the running transfer's progress and every message
/// the DTM raises. It registers as a container, so that the bridge's change filter hands it each
/// change once, as it does the status line; a plain control hears every show the kernel and
/// the data set make of a value. Nobody can answer a message here, so the view answers as a
/// frame without dialogs does (-1): a failure the message reports then stays a failure instead
/// of reading as acknowledged. The rest of a view's duties (editing, values on screen, locks,
/// refresh needs) do not arise on a command line.
class TextView : public TextControl, public lib::IGuiCont2 {
public:
    TextView(std::ostream& out, std::string language)
        : TextControl(out, std::move(language)), m_out(out) {}

    void ShowObject(const WorkerDBEntry& DDObject) override {
        if (DDObject.ObjectDefinition().Kind() != DDObjectKind::Variable)
            return;
        const auto& name = DDObject.ObjectDefinition().Name();
        const auto& value = DDObject.MakeVariable().Value();
        if (name == "__TSY__ProgressTitle") {
            m_title = shownText(value.toString(), language());
        } else if (name == "__TSY__ProgressValue") {
            // -1 says that no transfer runs.
            const double percent = value.toDouble();
            if (percent >= 0)
                m_out << m_title << ": " << static_cast<int>(std::floor(percent)) << "%\n";
        }
    }

    // IGuiCont2: a container of no module of the library, with no views to refresh.
    std::int32_t ThreadId() override { return 0; }
    std::int32_t hAppInstance() override { return 0; }
    void CollectRefreshData(platform::hart::DDObjectList&) override {}
    void CollectObservedData(platform::hart::DDObjectList&) override {}

private:
    std::ostream& m_out;
    std::string m_title;
};

} // namespace

int runUploadCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
    if (!arguments.empty()) {
        err << "usage: fdtframe upload\n";
        return 2;
    }
    auto& clock = platform::async::Dispatcher::current().clock();
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    return uploadDevice(std::make_shared<HartChannel>(loop), out, err);
}

int uploadDevice(std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err) {
    const auto session = OnlineSession::openReporting(std::move(communication), err, kPrefix);
    if (!session)
        return 1;
    auto& set = *session->components();
    const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set.DDGUI());
    std::string language;
    if (bridge)
        platform::com::ignoreErrors([&] { language = bridge->LanguageID(); });
    const auto view = std::make_shared<TextView>(err, language);
    if (bridge)
        bridge->RegisterCtrl(view);

    int exitCode = 0;
    try {
        set.Upload(std::nullopt);
        // The menu the upload read: the DD names it with the control that shows it.
        const DDObjectRef menuRef(
            lib::StripMenuName(set.KernelInformation()->MenuName(kUpDownloadMenuNumber)),
            DDObjectKind::Menu);
        const auto workerDB = set.DDWorkerDB();
        const auto menu = workerDB->ReadObject(menuRef);
        if (!menu || menu->ObjectDefinition().Kind() != DDObjectKind::Menu)
            throw ComError(platform::com::E_FAIL, "fdtframe",
                           "the DD has no up/download menu '" + menuRef.Name() + "'");
        int unread = 0;
        for (const auto& item : menu->MakeMenu().Items()) {
            if (item.Reference().Kind() != DDObjectKind::Variable)
                continue;
            const auto entry = workerDB->ReadObject(item.Reference());
            if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
                continue;
            const auto& variable = entry->MakeVariable();
            out << variableLine(variable, language) << "\n";
            if (!valueRead(variable))
                ++unread;
        }
        // The upload itself went through; what it could not fetch is part of what it shows.
        if (unread > 0)
            err << kPrefix << unread << " variable(s) not read from the device\n";
    } catch (const ComError& error) {
        err << kPrefix << error.description() << "\n";
        exitCode = 1;
    }
    if (bridge)
        bridge->UnregisterCtrl(view);
    session->close();
    return exitCode;
}

} // namespace frame
