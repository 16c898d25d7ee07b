#include "frame/UploadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/EmulatedLoop.h"
#include "frame/HartChannel.h"
#include "frame/ValueText.h"

#include "Lib/common/RegUtil.h"
#include "Lib/database/CDDComponents.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/com/ComError.h"
#include "platform/emul/EmulatorEngine.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

namespace frame {

namespace {

using platform::com::ComError;
using platform::hart::DDObjectKind;

constexpr char kPrefix[] = "fdtframe upload: ";

int run(CommandContext& context);

const FrameCommand kUpload{
    "upload", "upload the device through the DTM and print every variable",
    "usage: fdtframe upload [--emulate]\n"
    "  uploads the simulated device through the DTM, shows the progress on\n"
    "  stderr and prints every variable of the upload: NAME = VALUE UNIT; a stored\n"
    "  instance keeps the uploaded data set\n"
    "  --emulate  the HART communication emulator answers the DTM in the\n"
    "             frame's place (emulator mode 1)\n",
    run};

int run(CommandContext& context) {
    bool emulate = false;
    for (const auto& argument : context.arguments) {
        if (argument != "--emulate" || emulate)
            return badArgument(kUpload, context, "unexpected argument '" + argument + "'");
        emulate = true;
    }
    const auto& loop = context.device;
    if (emulate)
        return uploadEmulated(context.frame, loop, context.out, context.err, context.instanceFile);
    return uploadDevice(context.frame, std::make_shared<HartChannel>(loop), context.out,
                        context.err, context.instanceFile);
}

/// The registry text that makes the DTM hand every exchange to the emulator.
std::string emulatorModeOne() {
    std::string_view key = lib::RegUtil::kEmulatorKeyPath;
    key.remove_prefix(1); // the leading backslash of the path
    return "Windows Registry Editor Version 5.00\n\n[" + std::string(key) +
           "]\n\"Mode\"=dword:00000001\n";
}

/// Puts the thread's emulated device back as it was.
class ScopedEmulatedDevice {
public:
    explicit ScopedEmulatedDevice(std::shared_ptr<platform::emul::EmulatedDevice> device)
        : m_previous(platform::emul::EmulatorEngine::device()) {
        platform::emul::EmulatorEngine::setDevice(std::move(device));
    }
    ~ScopedEmulatedDevice() { platform::emul::EmulatorEngine::setDevice(m_previous); }
    ScopedEmulatedDevice(const ScopedEmulatedDevice&) = delete;
    ScopedEmulatedDevice& operator=(const ScopedEmulatedDevice&) = delete;

private:
    std::shared_ptr<platform::emul::EmulatedDevice> m_previous;
};

} // namespace

const FrameCommand& uploadCommand() {
    return kUpload;
}

int uploadDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err, const std::filesystem::path& instanceFile) {
    DtmInstance dtm(frame, err, kPrefix, instanceFile);
    if (!dtm.open(communication))
        return 1;
    // A failed upload leaves the data set as it was: there is nothing of the device to show.
    if (!dtm.transfer(DtmInstance::Transfer::Upload)) {
        dtm.close();
        return 1;
    }
    dtm.markChanged();
    int exitCode = 0;
    try {
        const auto workerDB = dtm.dataSet()->DDWorkerDB();
        const auto language = dtm.language();
        int unread = 0;
        const auto menu = dtm.transferMenu();
        for (const auto& item : menu.Items()) {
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
        // A data set with holes is no upload of the device, so the job counts as failed.
        if (unread > 0) {
            dtm.report(std::to_string(unread) + " variable(s) not read from the device");
            exitCode = 1;
        }
    } catch (const ComError& error) {
        dtm.report(error.description());
        exitCode = 1;
    }
    return dtm.finish(exitCode);
}

int uploadEmulated(const std::shared_ptr<FdtFrame>& frame,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& instanceFile) {
    const platform::registry::ScopedRegistry emulatorMode(
        platform::registry::Registry::current()->overlaid(emulatorModeOne(), "emulate.reg"));
    const ScopedEmulatedDevice device(std::make_shared<EmulatedLoop>(loop));
    return uploadDevice(frame, std::make_shared<HartChannel>(loop), out, err, instanceFile);
}

} // namespace frame
