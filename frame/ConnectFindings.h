#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace frame {

class HartChannel;

/// What the frame's HART channel saw of the connects a DTM asked for: where the DTM looked and
/// what it found there, told as a user reads it.
struct ConnectFindings {
    /// The connect requests the channel took, and the answers it gave.
    std::size_t requests = 0;
    std::size_t answers = 0;
    /// The polling address and tag of the latest request; nullopt before the first.
    std::optional<int> address;
    std::string tag;
    /// Each polling address and tag the DTM asked for, in the order it first did, with what
    /// the latest answer there says (empty before it): a DTM looks for a device that may
    /// already hold the address or tag still to be written after it found none as it knew it.
    struct Place {
        std::optional<int> address;
        std::string tag;
        std::size_t requests = 0;
        std::string found;
    };
    std::vector<Place> places;
    /// The latest answer was a refusal: nobody answered, or the device there has another tag.
    bool refused = false;
    /// The latest connect met another device than the one asked for, which no retry changes:
    /// the channel found another tag at the address, or the DTM took the connection, checked the
    /// device and disconnected from it without coming online.
    bool otherDevice = false;
    /// The latest connect was taken and the DTM still holds the connection: it is checking the
    /// device, and its verdict is yet to come.
    bool checking = false;
    /// What the latest answer says: "no device answers at polling address 0", "the device at
    /// polling address 0 has the tag 'PT-101', not 'PT-202'", "a device answered: tag 'PT-101',
    /// manufacturer 0x60F3, expanded device type 0xE3A7, device id 0x1A2B3C, which the DTM did
    /// not take", or, when the DTM gave up on the connection because the device stopped
    /// answering, "a device answered: tag 'PT-101', ...; then it gave no answer to command 13";
    /// empty before the first answer.
    std::string found;
    /// The device took the latest connect and then gave no answer to a request of the DTM:
    /// `unansweredCommand` is its command, nullopt when the request cannot be read.
    bool stoppedAnswering = false;
    std::optional<int> unansweredCommand;
    /// The device of the latest answer that took the connect, as its command-0 reply tells it:
    /// "tag 'PT-101', manufacturer 0x60F3, expanded device type 0xE3A7, device id 0x1A2B3C" (its
    /// long address instead when it gave no such reply); empty when none took it.
    std::string device;

    /// "the DTM asked for the device at polling address 0 with the tag 'PT-202' (2 attempts);
    /// FOUND", or that it asked for none. Where it asked at several places, each with its own
    /// findings: "the DTM asked for the device at polling address 5 with the tag 'PT-101': FOUND;
    /// at polling address 0 with the tag 'PT-101': FOUND".
    std::string text() const;
    /// The progress title while connects are tried: "Connecting to polling address 0, tag
    /// 'PT-202' (attempt 2)".
    std::string progressTitle() const;
};

/// The findings of every connect the DTM asked `channel` for so far.
ConnectFindings connectFindings(const HartChannel& channel);

/// The transaction requests `channel` took from its call `from` on (an index of its calls())
/// that the device gave no answer to: none came yet, or the channel's own saying that the device
/// did not answer. Each as the command it asks for (nullopt for a request that cannot be read),
/// in order.
std::vector<std::optional<int>> unansweredRequests(const HartChannel& channel,
                                                   std::size_t from = 0);

} // namespace frame
