/*
 * Runs one DTM function by number against the simulated device and prints the frame calls logged
 * while it ran. The id is parsed first, then the instance is opened and connected, the id is
 * checked against the DTM's own list, and the request is sent and waited for. Once the DtmInstance
 * exists, each return in the code goes through its finish(), which takes the intended exit code
 * and answers the one to return. Messages go through report(), and the calls reach the output only
 * on success.
 */
#include "frame/InvokeCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace frame {

namespace {

using namespace std::chrono_literals;

// Declared ahead because the two need each other: kInvoke stores this function, and its body
// passes kInvoke to badArgument().
int run(CommandContext& context);

/// The DTM's functions without a user interface.
constexpr std::int32_t kReconnect = -1;
constexpr std::int32_t kRefresh = -2;

const FrameCommand kInvoke{
    "invoke", "start a function of the DTM that has no user interface",
    "usage: fdtframe invoke FUNCTION-ID\n"
    "  Connects the DTM instance (the one kept in --instance FILE, which must exist and stays\n"
    "  as it is, or a new one) to the simulated device and has it start the function\n"
    "  (IDtm::InvokeFunctionRequest), which must be one the DTM lists without a user interface\n"
    "  (see `functions --online`), or one of its own two that have none: -1 reconnect (it\n"
    "  disconnects and connects again; the list offers it only while the DTM has no device)\n"
    "  and -2 refresh; waits for its end.\n"
    "output: every call the DTM made on the frame meanwhile, one a line\n"
    "exit codes: 0 the function ran; 1 the DTM does not list it, it has a user interface, or it\n"
    "  failed; 2 usage\n",
    run};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    std::int32_t id = 0;
    if (arguments.size() != 1)
        return badArgument(kInvoke, context, "name one function id");
    const auto& text = arguments[0];
    // The whole argument must be one decimal number that fits 32 bits: "-2" passes, "12x" stops
    // early with the end short of the text, and "3000000000" gives a range error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return badArgument(kInvoke, context, "'" + text + "' is no function id");

    auto& frame = context.frame;
    DtmInstance dtm(frame, context.err, "fdtframe invoke: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open(std::make_shared<HartChannel>(context.device)) || !dtm.connect())
        return dtm.finish(kExitFailed);
    // A function the DTM does not list is no function it offers; one with a user interface is
    // opened by a frame as the DTM's control, not started. Reconnect and refresh are the DTM's
    // own, which it runs whenever it has its online set: its list offers only the one that fits
    // the connection, but a frame may ask for the other (a reconnect of a device it has).
    if (id != kReconnect && id != kRefresh) {
        try {
            const auto functions =
                listedFunctions(dtm.dtm()->GetFunctions(operationStateDocument("engineering")));
            const auto listed =
                std::find_if(functions.begin(), functions.end(),
                             [&](const auto& function) { return function.id == id; });
            if (listed == functions.end()) {
                dtm.report("the DTM lists no function " + std::to_string(id));
                return dtm.finish(kExitFailed);
            }
            if (listed->hasGui) {
                dtm.report("function " + std::to_string(id) + " (" + listed->name +
                           ") has a user interface: a frame opens it as the DTM's control; invoke "
                           "starts only functions without one");
                return dtm.finish(kExitFailed);
            }
        } catch (const platform::com::ComError& error) {
            dtm.report(error.description());
            return dtm.finish(kExitFailed);
        }
    }
    // Drops the calls logged while opening, connecting and listing, so that the output starts with
    // the invocation itself.
    frame->log().clear();

    const auto invokeId = FdtFrame::newInvokeId();
    bool done = false;
    try {
        // The order of the chain matters: a refused request is not waited for, and the result is
        // dereferenced only after the wait has seen it present. A refusal, 120 seconds without an
        // end, or an end reported as failed all leave `done` false.
        done = dtm.dtm()->InvokeFunctionRequest(invokeId, functionCallDocument(id)) &&
               frame->waitFor([&] { return frame->finished(invokeId).has_value(); }, 120s) &&
               *frame->finished(invokeId);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    // Copied before finish(), so calls logged while the instance is being closed stay out of the
    // output.
    std::string lines;
    for (const auto& call : frame->log().calls())
        lines += call.text() + "\n";
    if (!done) {
        dtm.report("the DTM did not run function " + std::to_string(id));
        return dtm.finish(kExitFailed);
    }
    // finish() may answer a different code than the one passed in, so the lines are printed only
    // if success still stands afterwards.
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << lines;
    return exitCode;
}

} // namespace

const FrameCommand& invokeCommand() {
    return kInvoke;
}

} // namespace frame
