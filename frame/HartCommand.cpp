/*
 * Turns command-line text into one HART command, sends it through the channel to a simulated
 * device and prints the decoded reply. The arguments become a command byte and request bytes; a
 * fresh loop and channel then carry a connect, a transaction and a disconnect, in that order,
 * because the later two need the reference the connect returns. Answers arrive as callbacks while
 * the dispatcher runs, and all three steps share a single answer slot, so only one request may be
 * outstanding at a time.
 */
#include "frame/HartCommand.h"

#include "frame/Commands.h"
#include "frame/HartChannel.h"
#include "frame/HartDocuments.h"
#include "frame/HartReplyText.h"
#include "frame/HexText.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IFdtCommunication.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/ProtocolIds.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <string>

namespace frame {

namespace {

using namespace std::chrono_literals;
using platform::com::ComError;

// Applies to each request separately, so a connect and a transaction may together take twice this.
// It exceeds the channel's default noAnswerTimeout of 500 ms, which lets the channel's own error
// for a silent connect arrive first.
constexpr auto kAnswerTimeout = 5s;

/// Keeps the one answer the command waits for.
class AnswerCatcher : public platform::fdt::IFdtCommunicationEvents {
public:
    void OnAbort(const std::string& reference) override {
        // Filling the slot ends the current wait at once, instead of letting it run to the
        // timeout.
        answer = "connection " + reference + " lost";
        aborted = true;
    }
    void OnConnectResponse(const std::string&, const std::string& response) override {
        answer = response;
    }
    void OnDisconnectResponse(const std::string&, const std::string& response) override {
        answer = response;
    }
    void OnTransactionResponse(const std::string&, const std::string& response) override {
        answer = response;
    }

    // Empty until something arrives after the latest reset; a later callback overwrites an earlier
    // one.
    std::optional<std::string> answer;
    bool aborted = false;
};

// Accepts the text only if the whole of it is a decimal number in range. "12x" fails because
// parsing stops before the end, "+5" because from_chars takes no plus sign, and "70000" because of
// the upper limit.
std::optional<int> commandNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > 65535)
        return std::nullopt;
    return value;
}

// Declared ahead because kHart stores this function while its body passes kHart to badArgument.
int run(CommandContext& context);

const FrameCommand kHart{
    "hart",
    "send one HART command to the simulated device and print its answer",
    "usage: fdtframe hart COMMAND-NUMBER [REQUEST-BYTES-IN-HEX...]\n"
    "  Sends the command (0 to 65535; above 255 as command 31) through the frame's HART channel\n"
    "  to the simulated device, without a DTM.\n"
    "output: the response code, the device status, the data bytes and the fields of known\n"
    "  commands\n"
    "exit codes: 0 the device answered (whatever its response code); 1 it did not, or the\n"
    "  exchange failed (said on stderr, nothing on stdout); 2 usage\n",
    run,
    /*question=*/false,
    /*usesInstance=*/false};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    if (arguments.empty())
        return badArgument(kHart, context, "no command number");
    const auto number = commandNumber(arguments[0]);
    if (!number)
        return badArgument(kHart, context,
                           "'" + arguments[0] + "' is no command number (0 to 65535)");
    std::string hex;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        hex += (i > 1 ? " " : "") + arguments[i];
    std::vector<std::uint8_t> data;
    try {
        data = parseHex(hex);
    } catch (const ComError& error) {
        return badArgument(kHart, context, error.description());
    }
    // Extended commands travel as 31 with their number in the first two bytes.
    int commandByte = *number;
    // The number used for printing and for choosing the reply's fields; commandByte is what the
    // channel is given.
    int shownCommand = *number;
    if (*number > 255) {
        commandByte = 31;
        // High byte first: 768 is 0x0300, so 03 00 goes before the user's bytes.
        data.insert(data.begin(), {static_cast<std::uint8_t>(*number >> 8),
                                   static_cast<std::uint8_t>(*number & 0xFF)});
    } else if (*number == 31 && data.size() >= 2) {
        // Typing 31 with 03 00 is thus shown as 768, and sends the same bytes as typing 768.
        shownCommand = data[0] << 8 | data[1];
    }
    // Checked after the insertion, so a command above 255 leaves room for 253 bytes of the user's
    // own.
    if (data.size() > 255)
        return badArgument(kHart, context,
                           std::to_string(data.size()) +
                               " request bytes; a HART frame carries 255");

    auto& clock = context.clock;
    // The loop reads time through a reference, so it must not outlive the context's clock.
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    return sendHartCommand(std::make_shared<HartChannel>(loop), shownCommand, commandByte, data,
                           context.out, context.err);
}

} // namespace

int sendHartCommand(std::shared_ptr<platform::fdt::IFdtCommunication> channel, int shownCommand,
                    int commandByte, const std::vector<std::uint8_t>& data, std::ostream& out,
                    std::ostream& err) {
    auto& dispatcher = platform::async::Dispatcher::current();
    // The channel holds callbacks weakly; this local pointer keeps the catcher alive through all
    // three exchanges.
    auto catcher = std::make_shared<AnswerCatcher>();

    const auto exchange = [&](auto request) -> std::optional<std::string> {
        // Must come before the request, or the previous step's answer would satisfy the wait
        // immediately.
        catcher->answer.reset();
        if (!request())
            return std::nullopt;
        dispatcher.runUntil([&] { return catcher->answer.has_value(); }, kAnswerTimeout);
        return catcher->answer;
    };

    try {
        const auto connected = exchange([&] {
            return channel->ConnectRequest(catcher, "connect",
                                           std::string(platform::fdt::kProtocolIdHart),
                                           connectRequest("", 0));
        });
        if (!connected) {
            err << "fdtframe hart: the channel refused or did not answer the connect\n";
            return 1;
        }
        const auto reference = readConnectResponse(*connected);
        const auto answered = exchange([&] {
            return channel->TransactionRequest("command",
                                               dataExchangeRequest(reference, commandByte, data));
        });
        std::string sent = "command " + std::to_string(shownCommand);
        if (!data.empty())
            sent += ", request " + hexText(data, " ");
        // Only an answer goes to stdout: what went wrong instead is a diagnostic.
        if (!answered) {
            err << "fdtframe hart: " << sent << ": no answer from the device\n";
            return 1;
        }
        const auto reply = readDataExchangeResponse(*answered);
        const auto described = describeReply(shownCommand, reply);
        // The result is ignored: a refused or unanswered disconnect leaves the exit code to the
        // reply already read.
        exchange(
            [&] { return channel->DisconnectRequest("disconnect", disconnectRequest(reference)); });
        // A response code is the device's answer, whatever it says; a garbled or missing frame
        // is none.
        if (reply.kind != devices::sim::ReplyKind::Data) {
            err << "fdtframe hart: " << sent << ": " << described;
            return 1;
        }
        out << sent << "\n" << described;
    } catch (const ComError& error) {
        err << "fdtframe hart: " << error.description() << "\n";
        return 1;
    }
    return 0;
}

const FrameCommand& hartCommand() {
    return kHart;
}

} // namespace frame
