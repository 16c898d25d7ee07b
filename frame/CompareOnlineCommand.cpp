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

constexpr char kUploadId[] = "compare-upload";
constexpr std::chrono::milliseconds kUploadWait{300000};

int run(CommandContext& context);

/// The document answers a communication error instead of a compare result.
bool couldNotCompare(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return false;
    for (const auto child : doc.document_element().children())
        if (child.type() == pugi::node_element && localName(child.name()) == "CommunicationError")
            return true;
    return false;
}

const FrameCommand kCompareOnline{
    "compare-online", "connect the DTM and compare its data set with the device",
    "usage: fdtframe compare-online [--upload]\n"
    "  starts a DTM instance, connects it to the simulated device through the frame's\n"
    "  channel and prints the online compare document (IDtmOnlineDiagnosis::Compare):\n"
    "  equal, not equal with the device status, or a communication error (exit code 1)\n"
    "  --upload  upload the device into the data set first, so that both agree\n",
    run};

int run(CommandContext& context) {
    bool upload = false;
    for (const auto& argument : context.arguments) {
        if (argument != "--upload" || upload)
            return badArgument(kCompareOnline, context, "unexpected argument '" + argument + "'");
        upload = true;
    }
    auto& frame = *context.frame;
    return withConnectedInstance(context, kCompareOnline.name, {}, [&](platform::fdt::IDtm& dtm) {
        if (upload) {
            auto& online = dynamic_cast<platform::fdt::IDtmOnlineParameter&>(dtm);
            if (!online.UploadRequest(kUploadId, "") ||
                !frame.waitFor([&] { return frame.finished(kUploadId).has_value(); },
                               kUploadWait) ||
                !*frame.finished(kUploadId))
                throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                              "the upload before the compare failed");
        }
        const auto document = dynamic_cast<platform::fdt::IDtmOnlineDiagnosis&>(dtm).Compare();
        if (document.empty()) {
            context.err << "fdtframe compare-online: the DTM gave no compare document\n";
            return 1;
        }
        frame.checkDocument("Compare", document);
        context.out << document << "\n";
        // The compare could not be made; the document says so.
        return couldNotCompare(document) ? 1 : 0;
    });
}

} // namespace

const FrameCommand& compareOnlineCommand() {
    return kCompareOnline;
}

} // namespace frame
