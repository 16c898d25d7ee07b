#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"
#include "frame/KeptChangeNotices.h"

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
    "compare-online", "compare the values of the DD's online compare list with the device",
    "usage: fdtframe compare-online [--upload]\n"
    "  Connects the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) to the simulated device and prints its online compare document\n"
    "  (IDtmOnlineDiagnosis::Compare). The DTM compares only the variables of the DD's online\n"
    "  compare list, in its order, each as the device holds it with the instance's value; for\n"
    "  the sample device: tag, descriptor, pressure_unit, upper_range_value,\n"
    "  lower_range_value, pv_damping, transfer_function, polling_address and\n"
    "  loop_current_mode. Any other value (temperature_unit, date, ...) is not compared: `read`\n"
    "  prints the device's values, `parameters` the instance's.\n"
    "options:\n"
    "  --upload  upload the device into the data set first (not kept), so that both agree\n"
    "output: the compare document: equal or notEqual\n"
    "exit codes: 0 the device holds the instance's value of every variable of the list (a\n"
    "  variable that one side cannot give is passed over); 1 one of them differs; 2 usage;\n"
    "  3 the compare could not be made (no device, a communication error: nothing on stdout)\n",
    run, /*question=*/true};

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
                // The upload replaces the changes not yet written in the DTM's copy alone.
                const KeptChangeNotices notices(frame, "fdtframe compare-online: ",
                                                "stays in the instance file and is not "
                                                "compared: the upload took the device's value");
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
