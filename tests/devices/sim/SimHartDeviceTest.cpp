/*
 * Drives a simulated HART device in memory and compares its replies with bytes worked out by hand.
 * Requests are written as hex text, turned into bytes and handed to the device with a command
 * number; the reply's data is turned back into hex text and checked beside its kind, response
 * code, device status and delay. Each test has a fresh device whose clock is a variable of the
 * fixture, so time passes only when a test assigns it. Effects last within a test: accepted
 * writes, latched status bits and scripted faults shape the replies after them.
 */
#include "devices/sim/SimHartDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using devices::sim::CommandFilter;
using devices::sim::IdentityProfile;
using devices::sim::ReplyKind;
using devices::sim::SimHartDevice;
using devices::sim::SimReply;
using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    // Blanks are skipped and digits taken in pairs, so "0C 43" gives 0x0C and 0x43. The bound i +
    // 1 keeps substr to full pairs; a single digit left at the end is dropped.
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string hex(const std::vector<std::uint8_t>& data) {
    std::string out;
    // Room for a blank, two digits and the closing zero.
    char buffer[4];
    for (const auto b : data) {
        // The first byte has no blank before it, so n bytes make 3n - 1 characters and byte k
        // starts at character 3k. The substr calls in the tests count on this: byte 14 starts at
        // 42, and the first four bytes are 11 characters.
        std::snprintf(buffer, sizeof buffer, out.empty() ? "%02X" : " %02X", b);
        out += buffer;
    }
    return out;
}

class SimHartDeviceTest : public ::testing::Test {
protected:
    SimReply send(int command, const std::string& request = "") {
        const auto data = bytes(request);
        return device.answer(command, data);
    }
    /// Sends and drops the first reply, which carries the cold-start bit.
    void powerUpSeen() { send(0); }

    // Declared before device, whose clock function reads it, so it already has its value while the
    // device is constructed.
    SimHartDevice::Time now{0};
    SimHartDevice device{[this] { return now; }};
};

TEST_F(SimHartDeviceTest, CommandZeroLaysOutTheIdentityByteByByte) {
    const auto reply = send(0);
    ASSERT_EQ(reply.kind, ReplyKind::Data);
    EXPECT_EQ(reply.responseCode, 0);
    EXPECT_EQ(reply.deviceStatus, 0x20); // cold start, reported once
    EXPECT_EQ(hex(reply.data), "FE E3 A7 05 07 03 0C 10 00 1A 2B 3C 05 04 00 05 00 60 F3 60 F3 01");
    EXPECT_EQ(send(0).deviceStatus, 0x00);
}

TEST_F(SimHartDeviceTest, ReadCommandsReplyWithHandWrittenLayouts) {
    powerUpSeen();
    // The values belong together: 43 7A 00 00 is 250 kPa, a quarter of the 0 to 1000 kPa range in
    // command 15, so command 2 gives 25 % and 4 + 16 x 0.25 = 8 mA. Command 13 starts with the tag
    // PT-101 at six bits a character: P, T, - and 1 are 010000 010100 101101 110001, which is 41
    // 4B 71.
    const struct {
        int command;
        const char* request;
        const char* data;
    } cases[] = {
        {1, "", "0C 43 7A 00 00"},
        {2, "", "41 00 00 00 41 C8 00 00"},
        {3, "", "41 00 00 00 0C 43 7A 00 00 20 41 BC 00 00 20 41 F8 00 00 39 7F A0 00 00"},
        {7, "", "00 01"},
        {13, "", "41 4B 71 C3 18 20 30 93 85 83 38 10 48 54 D3 55 21 60 01 01 7C"},
        {14, "", "00 A1 B2 0C 44 FA 00 00 C2 C8 00 00 41 A0 00 00"},
        {15, "", "00 00 0C 44 7A 00 00 00 00 00 00 3E CC CC CD 00 FA 00"},
        {16, "", "0A AE DB"},
        {33, "00 F4 F5", "00 0C 43 7A 00 00 F4 39 41 C8 00 00 F5 27 41 00 00 00"},
        {38, "", "00 05"},
        {48, "", "00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {105, "", "00 03 00"},
        {130, "", "00 39 42 C8 00 00 00 00 00 00"},
        {132, "02", "02 F4"},
        {134, "", "12 00 01 F4"},
        {140, "", "11 17 3F F0 00 24 B3 3D AF 8E 00 0C 0A 0A 7C"},
        {150, "00", "00 54 58 37 30 30 2D 32 34 2D 30 30 31 32 33 34 20"},
        {150, "02", "02 02 09 7C 00 07"},
        {31, "02 00", "02 00 44 45 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto reply = send(c.command, c.request);
        EXPECT_EQ(reply.kind, ReplyKind::Data);
        EXPECT_EQ(reply.responseCode, 0);
        EXPECT_EQ(hex(reply.data), c.data);
    }
}

// Packing puts four characters into three bytes: H, A, R and T are 001000 000001 010010 010100,
// which is 20 14 94, and four blanks are 82 08 20. The year is sent less 1900, so 7D, which is
// 125, stands for 2025.
TEST_F(SimHartDeviceTest, PackedTextsAndLongTagRoundTrip) {
    powerUpSeen();
    // Tag "HART", descriptor "A", 3 Feb 2025: the tag packs to 20 14 94 and blanks after it.
    auto reply = send(18, "20 14 94 82 08 20 06 08 20 82 08 20 82 08 20 82 08 20 03 02 7D");
    EXPECT_EQ(reply.responseCode, 0);
    EXPECT_EQ(device.state().tag, "HART");
    EXPECT_EQ(device.state().descriptor, "A");
    EXPECT_EQ(hex(send(13).data).substr(0, 8), "20 14 94");

    // The long tag is a fixed field of 32 bytes, here 13 characters and 19 zeros. The state holds
    // the text without the zeros, while command 20 has to send all 32 bytes back.
    std::vector<std::uint8_t> longTag(32, 0);
    const std::string text = "Tank 7 outlet";
    std::copy(text.begin(), text.end(), longTag.begin());
    EXPECT_EQ(device.answer(22, longTag).responseCode, 0);
    EXPECT_EQ(device.state().longTag, text);
    EXPECT_EQ(send(20).data, longTag);
}

TEST_F(SimHartDeviceTest, WritesAreCheckedBeforeTheyAreApplied) {
    powerUpSeen();
    // Command 35 takes a unit, the upper and then the lower range value. The sensor limits, -100
    // and 2000 kPa in command 14, are checked before the two values are compared with each other:
    // an upper value of 1000 with a lower one of 2500 gives 9 for the limit, not 29 for the order.
    const struct {
        int command;
        const char* request;
        int code;
    } cases[] = {
        {34, "42 20 00 00", 3},                 // damping 40 s
        {34, "BF 80 00 00", 4},                 // -1 s
        {34, "42 20 00", 5},                    // three bytes
        {35, "63 44 7A 00 00 00 00 00 00", 2},  // unit 99
        {35, "0C 45 7A 00 00 45 3B 80 00", 13}, // 4000 / 3000 kPa
        {35, "0C 44 7A 00 00 45 1C 40 00", 9},  // LRV 2500 kPa
        {35, "0C 44 7A 00 00 C3 48 00 00", 10}, // LRV -200 kPa
        {35, "0C 45 1C 40 00 00 00 00 00", 11}, // URV 2500 kPa
        {35, "0C C3 48 00 00 00 00 00 00", 12}, // URV -200 kPa
        {35, "0C 42 C8 00 00 42 C8 00 00", 29}, // URV = LRV
        {35, "0C 42 C8 00 00 44 61 00 00", 29}, // URV 100 below LRV 900 kPa
        {35, "0C C0 A0 00 00 00 00 00 00", 29}, // URV -5 below LRV 0 kPa
        {35, "0C 44 7A 00 00 00 00 00", 5},     // eight bytes
        {6, "40", 2},                           // address 64
        {6, "05 02", 12},                       // mode 2
        {18, "20 14 94 82 08 20 04 20 82 08 20 82 08 20 82 08 20 82 00 01 7C", 9},
        {18, "20 14 94 82 08 20 04 20 82 08 20 82 08 20 82 08 20 82 01 0D 7C", 9},
        {40, "41 C8 00 00", 3}, // 25 mA
        {40, "40 00 00 00", 4}, // 2 mA
        {40, "BF 80 00 00", 4}, // -1 mA
        {44, "63", 2},
        {45, "40 80 00 00", 9}, // not fixed at 4 mA
        {53, "04 0C", 2},
        {53, "01 0C", 12}, // kPa is no temperature unit
        {53, "03 20", 12},
        {54, "02", 2},
        {89, "02 01 01 7C 00 00 00 00 00 00", 2},
        {89, "01 20 02 7C 00 00 00 00 00 00", 9}, // 32 Feb
        {108, "04", 2},
        {109, "02", 2},
        {131, "02 39 42 C8 00 00 00 00 00 00", 2},
        {131, "01 3A 42 C8 00 00 00 00 00 00", 2}, // unit 58
        {131, "01 39 42 C8 00 00 42 C8 00 00", 29},
        {131, "01 FA 42 C8 00 00 00 00 00 00", 2}, // "not used" while scaling is on
        {133, "03 00", 2},
        {133, "01 07", 2},
        {135, "42 00 01 F4", 3}, // mode 4
        {135, "15 00 01 F4", 3}, // 5 decimals
        {135, "12 06 01 F4", 3}, // contrast 6
        {135, "12 00 27 11", 3}, // 10001 ms
        {135, "02 00 01 F4", 4}, // mode 0
        {135, "12 FA 01 F4", 4}, // contrast -6
        {135, "12 00 00 63", 4}, // 99 ms
        {150, "03", 2},
        {31, "02 01 64 65 00", 2}, // lower-case country
        {31, "02 01 44 45 02", 2}, // SI flag 2
        {31, "02 01 44 45", 5},
        {17, "00", 5},
        {99, "", 64},
        {31, "03 00", 64}, // unknown extended command
        {31, "02", 5},     // no room for the number
        {600, "", 64},     // not a command byte
    };
    const auto counter = device.state().configChangeCounter;
    // All rows run against one device, so a request accepted by mistake would disturb those after
    // it: command 45 gives 9 for a current that is not fixed only because the three command 40
    // requests before it were refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.request);
        const auto reply = send(c.command, c.request);
        // A refusal is still an answer, so its kind is Data; None is kept for silence.
        EXPECT_EQ(reply.kind, ReplyKind::Data);
        EXPECT_EQ(reply.responseCode, c.code);
        EXPECT_TRUE(reply.data.empty()) << "an error reply carries the status bytes only";
    }
    // Nothing may be left of the refused writes: neither counter nor flag has moved, and the range
    // and tag still hold the values the device started with.
    EXPECT_EQ(device.state().configChangeCounter, counter);
    EXPECT_FALSE(device.state().configChanged);
    EXPECT_EQ(device.state().upperRangeValue, 1000.0);
    EXPECT_EQ(device.state().tag, "PT-101");
}

TEST_F(SimHartDeviceTest, AcceptedWritesEchoAndSometimesWarn) {
    powerUpSeen();
    // The rows build on each other and the state is checked after the last one: damping ends at
    // the 2 s of the second row, not at 0.4 s. The codes 8 and 14 are warnings here, so the reply
    // still echoes the value that was set.
    const struct {
        int command;
        const char* request;
        int code;
        const char* echo;
    } cases[] = {
        {34, "3E E1 47 AE", 8, "3E CC CC CD"}, // 0.44 s is set to 0.4 s
        {34, "40 00 00 00", 0, "40 00 00 00"},
        {35, "0C 41 20 00 00 00 00 00 00", 14, "0C 41 20 00 00 00 00 00 00"}, // span 10 kPa
        {35, "07 40 20 00 00 00 00 00 00", 0, "07 40 20 00 00 00 00 00 00"},  // 2.5 bar
        {6, "03", 0, "03 00"},                                                // old form: multidrop
        {6, "00 01", 0, "00 01"},
        {44, "07", 0, "07"},
        {53, "02 21", 0, "02 21"}, // °F for both temperatures
        {135, "34 FB 27 10", 0, "34 FB 27 10"},
        {133, "01 F5", 0, "01 F5"},
        {31, "02 01 46 52 01", 0, "02 01 46 52 01"},
        {137, "53 45 43 52 45 54 00 00", 0, ""},
        // Scaling off with its unit "not used", as the device reports it then.
        {131, "00 FA 42 C8 00 00 00 00 00 00", 0, "00 FA 42 C8 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.request);
        const auto reply = send(c.command, c.request);
        EXPECT_EQ(reply.responseCode, c.code);
        EXPECT_EQ(hex(reply.data), c.echo);
    }
    const auto& s = device.state();
    EXPECT_FLOAT_EQ(s.damping, 2.0f);
    EXPECT_NEAR(s.upperRangeValue, 250.0, 1e-3); // 2.5 bar kept in kPa
    EXPECT_EQ(s.pressureUnit, 7);
    EXPECT_EQ(s.temperatureUnit, 33);
    EXPECT_EQ(s.countryCode, "FR");
    // Command 137 replies without data, so only the state can show that the code was stored, with
    // its closing zeros dropped.
    EXPECT_EQ(s.accessCode, "SECRET");
    EXPECT_EQ(hex(send(1).data), "07 40 20 00 00"); // 250 kPa read back in bar
}

TEST_F(SimHartDeviceTest, WriteProtectionAndRestrictedAccessRefuseWrites) {
    powerUpSeen();
    device.setWriteProtect(true);
    EXPECT_EQ(send(19, "00 00 01").responseCode, 7);
    EXPECT_EQ(send(36).responseCode, 7);
    EXPECT_EQ(send(40, "41 80 00 00").responseCode, 0) << "fixing the current is no write";
    EXPECT_EQ(hex(send(15).data).substr(45, 2), "01") << "the jumper shows in command 15";
    // Switched off before the restriction is switched on, so the 16 that follows can only come
    // from the restriction.
    device.setWriteProtect(false);
    device.setAccessRestricted(true);
    EXPECT_EQ(send(19, "00 00 01").responseCode, 16);
    // The restriction reaches further than the write protection: it also refuses command 40, which
    // the jumper let through. Reading with command 1 still works.
    EXPECT_EQ(send(40, "00 00 00 00").responseCode, 16);
    EXPECT_EQ(send(1).responseCode, 0);
    // Too few bytes is checked before either.
    EXPECT_EQ(send(19, "00").responseCode, 5);
}

TEST_F(SimHartDeviceTest, ConfigurationChangedFlagIsSetByWritesAndClearedByCommand38) {
    powerUpSeen();
    // The reply to the write itself already carries the flag, and the write takes the counter from
    // 5 to 6.
    EXPECT_EQ(send(19, "00 00 07").deviceStatus, 0x40);
    EXPECT_EQ(hex(send(0).data).substr(42, 5), "00 06"); // counter in bytes 14-15
    EXPECT_EQ(send(38, "00 05").responseCode, 9) << "a stale counter does not clear the flag";
    EXPECT_EQ(send(1).deviceStatus & 0x40, 0x40);
    // The flag goes only when the counter sent equals the device's own, so a change made after the
    // host read the counter keeps the flag set.
    const auto reset = send(38, "00 06");
    EXPECT_EQ(reset.responseCode, 0);
    EXPECT_EQ(hex(reset.data), "00 06");
    EXPECT_EQ(reset.deviceStatus & 0x40, 0);
    send(44, "07");
    EXPECT_EQ(send(38).deviceStatus & 0x40, 0) << "without data 38 clears whatever the counter";
    // Command 38 leaves the counter alone: it went to 6 with command 19 and to 7 with command 44.
    EXPECT_EQ(device.state().configChangeCounter, 7);
}

TEST_F(SimHartDeviceTest, BusySilenceCommErrorAndDelayFollowTheScript) {
    powerUpSeen();
    device.busy(2);
    for (int i = 0; i < 2; ++i) {
        const auto reply = send(1);
        EXPECT_EQ(reply.responseCode, 32);
        EXPECT_TRUE(reply.data.empty());
    }
    EXPECT_EQ(send(1).responseCode, 0);
    EXPECT_EQ(device.requestCount(1), 3);

    // With a filter, a request for another command neither gets the busy reply nor uses it up:
    // command 1 passes, and the one busy reply still waits for command 3.
    device.busy(1, CommandFilter{3});
    EXPECT_EQ(send(1).responseCode, 0);
    EXPECT_EQ(send(3).responseCode, 32);
    EXPECT_EQ(send(3).responseCode, 0);

    device.silent(1);
    EXPECT_EQ(send(0).kind, ReplyKind::None);
    EXPECT_EQ(send(0).kind, ReplyKind::Data);
    // The three are the request of powerUpSeen, the silent one and the answered one.
    EXPECT_EQ(device.requestCount(0), 3) << "unanswered requests are counted too";

    device.commError(0x10);
    const auto garbled = send(1);
    EXPECT_EQ(garbled.kind, ReplyKind::CommError);
    // A communication error is marked by the top bit of the first status byte: 0x80 and 0x10 make
    // 0x90.
    EXPECT_EQ(garbled.responseCode, 0x90);
    EXPECT_EQ(garbled.deviceStatus, 0);

    now = 42ms;
    // Command 31 carries a two-byte number in front of its data, and 02 00 is 2 x 256 = 512.
    // Filter and log go by that number, not by 31.
    device.delay(750ms, CommandFilter{512});
    EXPECT_EQ(send(31, "02 00").delay, 750ms);
    const auto& logged = device.requestLog().back();
    EXPECT_EQ(logged.command, 512);
    EXPECT_EQ(hex(logged.data), "02 00");
    EXPECT_EQ(logged.at, 42ms);
    // Command 1 is outside the filter, so the delay does not touch it.
    EXPECT_EQ(send(1).delay, 0ms);

    // kForever is not used up by requests, so it takes clearScript to bring command 48 back.
    device.silent(SimHartDevice::kForever, CommandFilter{48});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(48).kind, ReplyKind::None);
    device.clearScript();
    EXPECT_EQ(send(48).kind, ReplyKind::Data);
    EXPECT_EQ(send(31, "02 00").delay, 0ms);
}

TEST_F(SimHartDeviceTest, BusyForASpanOfTimeThenAnswersNormally) {
    powerUpSeen();
    now = 1s;
    // Both spans count from the clock at the call, 1 s, and so end at 6 s and 31 s. The end itself
    // is outside: a request at 5999 ms is still busy, one at 6 s is answered. Command 48 stays
    // busy then, as the longer span is its own.
    device.busyFor(5s);
    device.busyFor(30s, CommandFilter{48});
    const struct {
        SimHartDevice::Time at;
        int command;
        int code;
    } cases[] = {
        {1s, 1, 32},  {3s, 3, 32},       {5999ms, 1, 32}, {6s, 1, 0},
        {6s, 48, 32}, {30999ms, 48, 32}, {31s, 48, 0},    {40s, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.count()) + " ms, command " + std::to_string(c.command));
        now = c.at;
        const auto reply = send(c.command);
        EXPECT_EQ(reply.responseCode, c.code);
        EXPECT_EQ(reply.data.empty(), c.code == 32);
    }
    now = 50s;
    // The earlier spans are over by 50 s and this one would last until 60 s, so a normal answer
    // shows that clearScript ends a running span as well.
    device.busyFor(10s);
    device.clearScript();
    EXPECT_EQ(send(1).responseCode, 0);
}

TEST_F(SimHartDeviceTest, ForcedCodesAndReplyShaping) {
    powerUpSeen();
    device.forceCode(1, 16);
    auto reply = send(1);
    EXPECT_EQ(reply.responseCode, 16);
    EXPECT_TRUE(reply.data.empty());
    // The third argument is how often the code is used. One use only is what lets command 1 answer
    // normally again further down.
    device.forceCode(1, 16, 1, /*dataOnError=*/true);
    EXPECT_EQ(hex(send(1).data), "0C 43 7A 00 00");
    device.forceCode(48, 8); // a warning comes with the data
    reply = send(48);
    EXPECT_EQ(reply.responseCode, 8);
    EXPECT_EQ(reply.data.size(), 14u);

    device.notImplemented(48);
    EXPECT_EQ(send(48).responseCode, 64);
    device.truncateReply(512, 1);
    EXPECT_EQ(hex(send(31, "02 00").data), "02");
    // The extra bytes are zeros put after the five regular ones.
    device.extraBytes(1, 2);
    EXPECT_EQ(hex(send(1).data), "0C 43 7A 00 00 00 00");

    // A command of another DD answers what it is told, also behind 31 and under a forced code.
    EXPECT_EQ(send(200).responseCode, 64);
    device.answerWith(200, {0x01, 0x02});
    reply = send(200);
    EXPECT_EQ(reply.responseCode, 0);
    EXPECT_EQ(hex(reply.data), "01 02");
    // 400 is 0x0190, so command 31 carries it as 01 90, and the reply puts that number ahead of
    // the byte given here.
    device.answerWith(400, {0x03});
    EXPECT_EQ(hex(send(31, "01 90").data), "01 90 03");
    // A forced code takes precedence over the answer set with answerWith.
    device.forceCode(200, 16);
    EXPECT_EQ(send(200).responseCode, 16);
}

TEST_F(SimHartDeviceTest, IdentityProfilesChangeCommandZero) {
    const struct {
        IdentityProfile profile;
        const char* identity;
    } cases[] = {
        {IdentityProfile::Default, "FE E3 A7 05 07 03 0C 10"},
        {IdentityProfile::WrongDeviceType, "FE E3 A8 05 07 03 0C 10"},
        {IdentityProfile::ForeignVendor, "FE 12 34 05 07 03 0C 10"},
        {IdentityProfile::WrongRevision, "FE E3 A7 05 07 04 0C 10"},
        {IdentityProfile::Hart6Revision, "FE E3 A7 05 06 03 0C 10"},
        {IdentityProfile::BadHardware, "FE E3 A7 05 07 03 0C 00"},
        {IdentityProfile::OldFirmware, "FE E3 A7 05 07 03 09 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        // Each call replaces the profile before it, so the rows need no reset in between. The
        // reply keeps its 22 bytes under each profile, also with the older HART revision.
        device.identity(c.profile);
        const auto reply = send(0);
        EXPECT_EQ(reply.data.size(), 22u);
        EXPECT_EQ(hex(reply.data).substr(0, 23), c.identity);
    }
    device.identity(IdentityProfile::ForeignVendor);
    // Bytes 17-18, which are 60 F3 by default, change with the vendor too; they start at character
    // 17 x 3 = 51.
    EXPECT_EQ(hex(send(0).data).substr(51, 5), "60 01");
}

TEST_F(SimHartDeviceTest, CommandElevenAnswersOnlyToItsOwnTag) {
    // These six bytes are the packed tag PT-101, the next request holds HART. A foreign tag, or
    // too few bytes for one, meets silence and not an error code.
    EXPECT_EQ(send(11, "41 4B 71 C3 18 20").kind, ReplyKind::Data);
    EXPECT_EQ(send(11, "20 14 94 82 08 20").kind, ReplyKind::None);
    EXPECT_EQ(send(11, "41 4B").kind, ReplyKind::None);
}

TEST_F(SimHartDeviceTest, SensorFailureRaisesMalfunctionAndMoreStatus) {
    powerUpSeen();
    device.setSensorFailure(true);
    const auto pv = send(1);
    EXPECT_EQ(pv.responseCode, 8);
    // 7F A0 00 00 is a NaN: there is no valid pressure, but code 8 is a warning, so the unit and a
    // value are still sent.
    EXPECT_EQ(hex(pv.data), "0C 7F A0 00 00");
    EXPECT_EQ(pv.deviceStatus, 0x90); // malfunction, more status available
    const auto status = send(48);
    EXPECT_EQ(status.data[0], 0x01);
    // Of the 0x90 only 0x10 is cleared by reading. The malfunction bit 0x80 stays until the
    // failure itself is gone, and that change raises 0x10 again.
    EXPECT_EQ(status.deviceStatus, 0x80) << "reading command 48 clears the latch";
    device.setSensorFailure(false);
    EXPECT_EQ(send(1).deviceStatus, 0x10) << "a cleared condition is news too";
}

TEST_F(SimHartDeviceTest, CommandFortyEightWithRequestBytesComparesThem) {
    powerUpSeen();
    device.setStatusBits(1, 0x02);
    // Only the bytes sent are compared, here the first two of 14. Byte 1 holds 02, so 00 00 does
    // not match and 00 02 does.
    EXPECT_EQ(send(48, "00 00").responseCode, 14);
    EXPECT_EQ(send(1).deviceStatus, 0x10) << "a mismatch keeps the latch";
    EXPECT_EQ(send(48, "00 02").responseCode, 0);
    EXPECT_EQ(send(1).deviceStatus, 0x00);
    device.setStatusBits(6, 0x01);
    EXPECT_EQ(send(0).data[16], 0x01) << "command 0 carries the extended device status";
}

TEST_F(SimHartDeviceTest, FixedCurrentModeAndLoopTrim) {
    powerUpSeen();
    auto reply = send(40, "40 80 00 00"); // 4 mA
    EXPECT_EQ(hex(reply.data), "40 80 00 00");
    EXPECT_EQ(reply.deviceStatus & 0x08, 0x08);
    EXPECT_EQ(send(48).data[13], 0x01);
    EXPECT_EQ(send(45, "40 A0 00 00").responseCode, 3); // 5 mA is more than 10 % off
    EXPECT_EQ(send(45, "40 82 8F 5C").responseCode, 0); // 4.08 mA
    // The trim is the measured current less the nominal one, 4.08 - 4 = 0.08 mA, which is 2 % off
    // and so within the 10 % allowed.
    EXPECT_NEAR(device.state().zeroTrim, 0.08f, 1e-5);
    EXPECT_EQ(send(46, "41 A0 00 00").responseCode, 9) << "not fixed at 20 mA";
    reply = send(40, "00 00 00 00");
    EXPECT_EQ(hex(reply.data), "00 00 00 00") << "no fixed level any more";
    EXPECT_EQ(reply.deviceStatus & 0x08, 0);
    EXPECT_EQ(hex(send(2).data).substr(0, 11), "41 00 00 00") << "back to the process: 8 mA";
    send(6, "01 00");
    EXPECT_EQ(send(40, "40 80 00 00").responseCode, 11) << "loop current signalling is off";
}

TEST_F(SimHartDeviceTest, FixedModeEndsAfterItsTimeout) {
    // Held still because the pressure otherwise moves with the clock, and the current at 10 s
    // would then not be exactly 8 mA.
    device.setPressure(250.0);
    device.fixedModeTimeout(10s);
    device.setFixedCurrent(12.0f);
    EXPECT_EQ(hex(send(2).data).substr(0, 11), "41 40 00 00");
    // The timeout includes its end: at exactly 10 s the current follows the process again, 4 + 16
    // x 0.25 = 8 mA.
    now = 10s;
    EXPECT_EQ(hex(send(2).data).substr(0, 11), "41 00 00 00");
}

TEST_F(SimHartDeviceTest, SelfTestKeepsTheDeviceBusyThenReportsItsResult) {
    powerUpSeen();
    device.selfTestResult(/*fail=*/true);
    EXPECT_EQ(send(41).responseCode, 0);
    now = 1s;
    // Only some commands are held off during the self-test: command 1 is busy, while commands 0
    // and 48 are answered.
    EXPECT_EQ(send(1).responseCode, 32);
    EXPECT_EQ(send(0).responseCode, 0);
    EXPECT_EQ(send(48).responseCode, 0);
    // The test is over by now and its failure raises 0x10. Reading command 48 at 1 s did not clear
    // that in advance, because the result comes only with the end of the test.
    now = 1500ms;
    const auto pv = send(1);
    EXPECT_EQ(pv.responseCode, 0);
    EXPECT_EQ(pv.deviceStatus, 0x10);
    EXPECT_EQ(send(48).data[0], 0x10);
}

TEST_F(SimHartDeviceTest, ResetSilencesTheDeviceThenItStartsCold) {
    powerUpSeen();
    // Fixes the current at 12 mA, so the last check can show that the reset drops the fixed mode.
    send(40, "41 40 00 00");
    EXPECT_EQ(send(42).responseCode, 0);
    // The silence lasts 2 s from here, with its end outside. The unanswered command 0 at 1999 ms
    // does not use up the new cold-start bit, which the first real reply carries.
    now = 1999ms;
    EXPECT_EQ(send(0).kind, ReplyKind::None);
    now = 2000ms;
    const auto reply = send(1);
    EXPECT_EQ(reply.kind, ReplyKind::Data);
    EXPECT_EQ(reply.deviceStatus, 0x20);
    // The start of the device counts as the first power cycle and the reset as the second.
    EXPECT_EQ(device.state().powerCycles, 2u);
    EXPECT_FALSE(device.state().fixedCurrentMode);
}

TEST_F(SimHartDeviceTest, RangeFromAppliedPressureAndZeroTrim) {
    powerUpSeen();
    device.setPressure(800.0);
    EXPECT_EQ(send(36).responseCode, 0);
    EXPECT_DOUBLE_EQ(device.state().upperRangeValue, 800.0);
    // The warning does not stop the write, so the upper range value is 10 kPa from here on. That
    // is why command 37, sent later at the same pressure, finds both values equal and gives 29.
    device.setPressure(10.0);
    EXPECT_EQ(send(36).responseCode, 14) << "span below the minimum is accepted with a warning";
    device.setPressure(2500.0);
    EXPECT_EQ(send(37).responseCode, 9);
    device.setPressure(10.0);
    EXPECT_EQ(send(37).responseCode, 29) << "equal to the upper range value";
    device.setPressure(200.0);
    EXPECT_EQ(send(43).responseCode, 9) << "more than 5 % of the sensor range";
    // Command 43 takes the applied pressure as the new zero, so the same -3 kPa then reads as 0.
    device.setPressure(-3.0);
    EXPECT_EQ(send(43).responseCode, 0);
    EXPECT_EQ(hex(send(1).data), "0C 00 00 00 00");
}

TEST_F(SimHartDeviceTest, ProcessDrivesCurrentSaturationAndStatistics) {
    powerUpSeen();
    // In the range of 0 to 1000 kPa, 500 gives 4 + 16 x 0.5 = 12 mA. 2100 would give 37.6 mA, so
    // from 5 s on the current is held at its upper limit.
    device.setProcess([](SimHartDevice::Time t) { return t < 5s ? 500.0 : 2100.0; });
    EXPECT_EQ(hex(send(2).data), "41 40 00 00 42 48 00 00"); // 12 mA, 50 %
    now = 5s;
    const auto high = send(2);
    EXPECT_EQ(hex(high.data).substr(0, 11), "41 A4 00 00"); // held at 20.5 mA
    EXPECT_EQ(high.deviceStatus & 0x05, 0x05);              // saturated, PV beyond the sensor
    // A fixed pressure replaces the process here and ends the overpressure that began at 5 s,
    // which makes the 3 s in the statistics.
    now = 8s;
    device.setPressure(100.0);
    const auto stats = send(136);
    EXPECT_EQ(hex(stats.data).substr(0, 11), "45 03 40 00");  // 2100 kPa seen
    EXPECT_EQ(hex(stats.data).substr(24, 5), "00 01");        // one overpressure event
    // Times are sent in units of 1/32 ms: 3 s x 32000 = 96000, which is 0x00017700, in bytes 18 to
    // 21.
    EXPECT_EQ(hex(stats.data).substr(54, 11), "00 01 77 00"); // 3 s above the limit
}

TEST_F(SimHartDeviceTest, PressureMovesInASlowWaveUnlessHeldStill) {
    powerUpSeen();
    // Command 1: unit, then the pressure as a float.
    const auto pressureAt = [&](SimHartDevice::Time t) {
        now = t;
        // Leaves out the first three characters, the unit and its blank, so only the float is
        // compared.
        return hex(send(1).data).substr(3);
    };
    // The wave swings 25 kPa to either side of 250 and repeats after 60 s. The pressure hangs on
    // the clock alone, so the clock may also be set back, as from 75 s to 15 s.
    EXPECT_EQ(pressureAt(0s), "43 7A 00 00");  // 250 kPa
    EXPECT_EQ(pressureAt(15s), "43 89 80 00"); // 275 kPa a quarter of the way
    EXPECT_EQ(pressureAt(45s), "43 61 00 00"); // 225 kPa
    EXPECT_EQ(pressureAt(75s), pressureAt(15s)) << "the same moment of the wave, the same value";
    EXPECT_NE(pressureAt(17s), pressureAt(20s)) << "visible within seconds";

    device.setPressure(250.0);
    // 15 s gave 275 kPa before; the held pressure now shows no trace of the wave.
    EXPECT_EQ(pressureAt(15s), "43 7A 00 00");
    EXPECT_EQ(pressureAt(50s), "43 7A 00 00");
}

TEST_F(SimHartDeviceTest, ClockCountsFromWhenItWasSet) {
    powerUpSeen();
    EXPECT_EQ(send(90).data.back(), 0x01) << "uninitialized until set";
    // Set 31 Dec 2024 23:59:59.
    EXPECT_EQ(send(89, "01 1F 0C 7C A4 CB 03 00 00 00").responseCode, 0);
    now += 2s;
    // First comes the present date and time, then those that were set. One second of the 2 s falls
    // before midnight, so it is 1 Jan 2025 (7D is 125) and one second past, 32000 units of 1/32 ms
    // or 00 00 7D 00. The last byte is now 0, as the clock has been set.
    EXPECT_EQ(hex(send(90).data), "01 01 7D 00 00 7D 00 1F 0C 7C A4 CB 03 00 00");
}

} // namespace
