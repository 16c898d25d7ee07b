#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"

#include "devices/sim/SimHartDevice.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"

#include <pugixml.hpp>

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kStatus{
    "status", "connect the DTM and print the device's status document",
    "usage: fdtframe status [--malfunction]\n"
    "  Connects the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) to the simulated device and prints its device-status document\n"
    "  (IDtmOnlineDiagnosis::GetDeviceStatus).\n"
    "options:\n"
    "  --malfunction  the simulated device reports a malfunction\n"
    "output: the device-status document\n"
    "exit codes: 0 the device reports no problem; 1 it reports one (the document says which);\n"
    "  2 usage; 3 the status could not be read (nothing on stdout)\n",
    run, /*question=*/true};

/// The status flag the document gives the device; empty when it gives none.
std::string deviceStatusFlag(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return {};
    for (auto status : doc.document_element().children())
        if (localName(status.name()) == "DtmDeviceStatus")
            for (auto attribute : status.attributes())
                if (localName(attribute.name()) == "statusFlag")
                    return attribute.as_string();
    return {};
}

int run(CommandContext& context) {
    bool malfunction = false;
    for (const auto& argument : context.arguments) {
        if (argument != "--malfunction" || malfunction)
            return badArgument(kStatus, context, "unexpected argument '" + argument + "'");
        malfunction = true;
    }
    std::string document;
    const int exitCode = withConnectedInstance(
        context, kStatus.name,
        [&](devices::sim::SimHartDevice& device) { device.setMalfunction(malfunction); },
        [&](platform::fdt::IDtm& dtm) {
            document = dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(dtm).GetDeviceStatus();
            const auto flag = deviceStatusFlag(document);
            if (flag.empty()) {
                context.err << "fdtframe status: the DTM gave no device status\n";
                return kExitNotAnswered;
            }
            context.frame->checkDocument("GetDeviceStatus", document);
            return flag == "ok" ? kExitDone : kExitFailed;
        },
        kExitNotAnswered);
    if (exitCode != kExitNotAnswered)
        context.out << document << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& statusCommand() {
    return kStatus;
}

} // namespace frame
