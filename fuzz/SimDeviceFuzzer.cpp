// Feeds arbitrary sequences of requests to the simulated HART device, as a DTM or a hostile
// frame could send them. Besides the sanitizers' findings it stops on a reply longer than a
// HART frame carries, on a request missing from the device's log, and when a write that
// succeeded is not what the matching read answers next: the device keeps what it accepted.
//
// Input: requests, each a command byte, a time step in milliseconds, a length and the data.

#include "devices/sim/SimHartDevice.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using devices::sim::ReplyKind;
using devices::sim::SimHartDevice;
using devices::sim::SimReply;

using fuzzsupport::check;

/// The read command that answers what a write command stores; -1 for others.
int readerOf(int command) {
    switch (command) {
    case 17:
        return 12; // message
    case 18:
        return 13; // tag, descriptor, date
    case 19:
        return 16; // final assembly number
    case 22:
        return 20; // long tag
    default:
        return -1;
    }
}

void checkShape(const SimReply& reply) {
    // The byte count of a HART frame covers the two status bytes and the data.
    check(reply.data.size() + 2 <= 255);
    if (reply.kind == ReplyKind::CommError)
        check((reply.responseCode & 0x80) != 0 && reply.data.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::chrono::milliseconds now{0};
    SimHartDevice device([&now] { return now; });
    std::size_t requests = 0;
    while (input.remaining_bytes() > 0) {
        const int command = input.ConsumeIntegral<std::uint8_t>();
        now += std::chrono::milliseconds(input.ConsumeIntegralInRange(0, 2000));
        const auto request =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>());
        const SimReply reply = device.answer(command, request);
        ++requests;
        checkShape(reply);

        const int reader = readerOf(command);
        if (reader < 0 || reply.kind != ReplyKind::Data || reply.responseCode != 0)
            continue;
        // A write answers the data it took, as the request carried it; only the long tag, a
        // NUL-terminated text, is cut at its first NUL.
        check(reply.data.size() <= request.size());
        if (command != 22)
            check(std::equal(reply.data.begin(), reply.data.end(), request.begin()));
        const SimReply read = device.answer(reader, {});
        ++requests;
        if (read.kind == ReplyKind::Data && read.responseCode == 0)
            check(read.data == reply.data);
    }
    check(device.requestLog().size() == requests);
    return 0;
}
