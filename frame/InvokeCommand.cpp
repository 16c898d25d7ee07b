#include "frame/InvokeCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"

#include "Lib/common/FunctionInvoker.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

#include <charconv>
#include <chrono>

namespace frame {

namespace {

using namespace std::chrono_literals;

constexpr char kInvokeId[] = "fdtframe-invoke";

int run(CommandContext& context);

const FrameCommand kInvoke{
    "invoke", "start one function of the DTM and print the calls it makes on the frame",
    "usage: fdtframe invoke <function id>\n"
    "  starts the DTM for the sample device and has it start the function, which must be\n"
    "  one the DTM lists (see `functions --online`): -1 reconnect\n"
    "  and -2 refresh as the frame requests them (IDtm::InvokeFunctionRequest, with the\n"
    "  device connected), any other id as a DD method requests it, so that the DTM asks\n"
    "  the frame to open the function's user interface. Prints every call the DTM made on\n"
    "  the frame meanwhile, and the whole function-call document of each open request\n",
    run};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    std::int32_t id = 0;
    if (arguments.size() != 1)
        return badArgument(kInvoke, context, "name one function id");
    const auto& text = arguments[0];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return badArgument(kInvoke, context, "'" + text + "' is no function id");

    auto& frame = context.frame;
    const bool job = id == -1 || id == -2;
    DtmInstance dtm(frame, context.err, "fdtframe invoke: ", context.instanceFile);
    if (!dtm.open(job ? std::make_shared<HartChannel>(context.device) : nullptr) ||
        (job && !dtm.connect()))
        return dtm.finish(1);
    // A function the DTM does not list is no function it offers: asking it to start one would
    // only have it ask the frame for a user interface that does not exist.
    try {
        if (!listsFunction(dtm.dtm()->GetFunctions(operationStateDocument("engineering")), id)) {
            dtm.report("the DTM lists no function " + std::to_string(id));
            return dtm.finish(1);
        }
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }
    frame->log().clear();

    bool done = false;
    try {
        if (job) {
            done = dtm.dtm()->InvokeFunctionRequest(kInvokeId, functionCallDocument(id)) &&
                   frame->waitFor([&] { return frame->finished(kInvokeId).has_value(); }, 120s) &&
                   *frame->finished(kInvokeId);
        } else if (const auto invoker =
                       std::dynamic_pointer_cast<lib::FunctionInvoker>(dtm.dtm())) {
            done = invoker->InvokeFunction(id, kInvokeId);
        }
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    for (const auto& call : frame->log().calls()) {
        context.out << call.text() << "\n";
        if (call.member == "OpenActiveXControlRequest" && call.arguments.size() == 2)
            context.out << "  function call: " << call.arguments[1] << "\n";
    }
    if (!done) {
        dtm.report("the DTM did not start function " + std::to_string(id));
        return dtm.finish(1);
    }
    return dtm.finish(0);
}

} // namespace

const FrameCommand& invokeCommand() {
    return kInvoke;
}

} // namespace frame
