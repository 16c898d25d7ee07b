#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmOnlineParameter.h"

#include <pugixml.hpp>

#include <chrono>

namespace frame {

namespace {

constexpr std::chrono::milliseconds kUploadWait{300000};

int run(CommandContext& context);

/// What the compare document answers: "equal", "notEqual", ..., or "CommunicationError" when the
/// compare could not be made; empty for no compare document.
std::string compareResult(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return {};
    for (const auto child : doc.document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        const auto name = localName(child.name());
        if (name == "CommunicationError")
            return std::string(name);
        if (name == "CompareResult")
            return child.attribute("statusFlag").as_string();
    }
    return {};
}

const FrameCommand kCompareOnline{
    "compare-online", "compare the instance's data set with the device",
    "usage: fdtframe compare-online [--upload]\n"
    "  Connects the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) to the simulated device and prints its online compare document\n"
    "  (IDtmOnlineDiagnosis::Compare).\n"
    "options:\n"
    "  --upload  upload the device into the data set first (not kept), so that both agree\n"
    "output: the compare document\n"
    "exit codes: 0 the data set and the device agree; 1 they differ; 2 usage; 3 the compare\n"
    "  could not be made (no device, a communication error: nothing on stdout)\n",
    run};

int run(CommandContext& context) {
    bool upload = false;
    for (const auto& argument : context.arguments) {
        if (argument != "--upload" || upload)
            return badArgument(kCompareOnline, context, "unexpected argument '" + argument + "'");
        upload = true;
    }
    auto& frame = *context.frame;
    std::string document;
    const int exitCode = withConnectedInstance(
        context, kCompareOnline.name, {},
        [&](platform::fdt::IDtm& dtm) {
            if (upload) {
                const auto invokeId = FdtFrame::newInvokeId();
                auto& online = dynamic_cast<platform::fdt::IDtmOnlineParameter&>(dtm);
                if (!online.UploadRequest(invokeId, "") ||
                    !frame.waitFor([&] { return frame.finished(invokeId).has_value(); },
                                   kUploadWait) ||
                    !*frame.finished(invokeId))
                    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                                  "the upload before the compare failed");
            }
            document = dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(dtm).Compare();
            const auto result = compareResult(document);
            if (result.empty()) {
                context.err << "fdtframe compare-online: the DTM gave no compare document\n";
                return kExitNotAnswered;
            }
            frame.checkDocument("Compare", document);
            if (result == "CommunicationError") {
                context.err << "fdtframe compare-online: the compare could not be made: "
                            << document << "\n";
                return kExitNotAnswered;
            }
            return result == "equal" ? kExitDone : kExitFailed;
        },
        kExitNotAnswered);
    if (exitCode != kExitNotAnswered)
        context.out << document << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& compareOnlineCommand() {
    return kCompareOnline;
}

} // namespace frame
