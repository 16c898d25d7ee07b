#include "frame/UploadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/EmulatedLoop.h"
#include "frame/HartChannel.h"
#include "frame/ParameterDocument.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/emul/EmulatorEngine.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kPrefix[] = "fdtframe upload: ";
/// The registry key whose "Mode" hands every exchange of the DTM to the HART emulator.
constexpr char kEmulatorKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Emulator";

int run(CommandContext& context);

const FrameCommand kUpload{
    "upload", "read the device's parameters into the instance and print them",
    "usage: fdtframe upload [--all] [--emulate]\n"
    "  Uploads the simulated device through the DTM (IDtmOnlineParameter::UploadRequest) into\n"
    "  the instance, shows the progress on stderr, and prints the parameters as the DTM's\n"
    "  parameter document gives them. The instance kept in --instance FILE keeps them; FILE is\n"
    "  created when it does not exist.\n"
    "options:\n"
    "  --all      print the DTM's own items (__TSY__..., ...TSYsingleStorage_...) too\n"
    "  --emulate  the HART communication emulator answers the DTM in the frame's place\n"
    "             (emulator mode 1)\n"
    "output: one line per parameter, NAME = VALUE UNIT, after the instance was saved (an\n"
    "  enumeration value its list lacks as the number held: NUMBER (not in its list))\n"
    "exit codes: 0 every parameter was read; 1 the upload failed or a parameter could not be\n"
    "  read (those go to stderr as NAME: not read (REASON)), nothing is printed then; 2 usage;\n"
    "  128 + the signal (130 for SIGINT) when SIGINT, SIGTERM or SIGHUP came during the upload:\n"
    "  it ends with the exchange under way, and FILE stays as it was\n",
    run};

int run(CommandContext& context) {
    bool emulate = false;
    bool all = false;
    for (const auto& argument : context.arguments) {
        if (argument == "--emulate" && !emulate)
            emulate = true;
        else if (argument == "--all" && !all)
            all = true;
        else
            return badArgument(kUpload, context, "unexpected argument '" + argument + "'");
    }
    const auto& loop = context.device;
    if (emulate)
        return uploadEmulated(context.frame, loop, context.out, context.err, context.instanceFile,
                              all);
    return uploadDevice(context.frame, std::make_shared<HartChannel>(loop), context.out,
                        context.err, context.instanceFile, all);
}

/// The registry text that makes the DTM hand every exchange to the emulator.
std::string emulatorModeOne() {
    return "Windows Registry Editor Version 5.00\n\n[" + std::string(kEmulatorKey) +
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

std::string parameterLines(const ParameterDocument& document, bool all, std::string& flagged) {
    std::string lines;
    for (const auto& variable : document.variables()) {
        if (!all && isHostItem(variable.name))
            continue;
        lines += variable.line() + "\n";
        if (!variable.ok)
            flagged += variable.line() + "\n";
    }
    return lines;
}

int uploadDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err, const std::filesystem::path& instanceFile, bool all) {
    DtmInstance dtm(frame, err, kPrefix, instanceFile);
    if (!dtm.open(communication))
        return dtm.finish(kExitFailed);
    // A failed upload leaves the data set as it was: there is nothing of the device to show.
    if (!dtm.transfer(DtmInstance::Transfer::Upload)) {
        dtm.close();
        return dtm.transferFailure();
    }
    dtm.markChanged();
    int exitCode = kExitDone;
    std::string lines;
    try {
        std::string unread;
        lines = parameterLines(dtm.parameters(), all, unread);
        // A data set with holes is no upload of the device, so the job counts as failed.
        if (!unread.empty()) {
            unread.pop_back();
            dtm.report("these variables were not read from the device:\n" + unread);
            exitCode = kExitFailed;
        }
    } catch (const ComError& error) {
        dtm.report(error.description());
        exitCode = kExitFailed;
    }
    exitCode = dtm.finish(exitCode);
    if (exitCode == kExitDone)
        out << lines;
    return exitCode;
}

int uploadEmulated(const std::shared_ptr<FdtFrame>& frame,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& instanceFile, bool all) {
    const platform::registry::ScopedRegistry emulatorMode(
        platform::registry::Registry::current()->overlaid(emulatorModeOne(), "emulate.reg"));
    const ScopedEmulatedDevice device(std::make_shared<EmulatedLoop>(loop));
    return uploadDevice(frame, std::make_shared<HartChannel>(loop), out, err, instanceFile, all);
}

} // namespace frame
