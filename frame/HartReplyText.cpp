/*
 * Renders a device reply as readable text. describeReply prints the response code, device status
 * and raw bytes, then looks the command up in a table of layouts and lets the matching decoder add
 * its named values. Each decoder reads fixed byte offsets through a ByteReader and collects lines
 * in Fields; the table's minimum size is checked before it runs. The device identity can also be
 * read on its own from command 0 data, using the same offsets as the full decoder. Nothing is kept
 * between calls.
 */
#include "frame/HartReplyText.h"

#include "frame/HexText.h"

#include "devices/sim/ByteReader.h"
#include "devices/sim/HartDate.h"
#include "devices/sim/SimReply.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <span>
#include <sstream>

namespace frame {

namespace {

using devices::sim::ByteReader;

// Answers an empty string for a code without a name, which makes describeReply print the bare
// number.
const char* responseCodeText(int code) {
    switch (code) {
    case 0:
        return "success";
    case 1:
        return "undefined";
    case 2:
        return "invalid selection";
    case 3:
        return "passed parameter too large";
    case 4:
        return "passed parameter too small";
    case 5:
        return "too few data bytes received";
    case 6:
        return "device-specific command error";
    case 7:
        return "in write protect mode";
    case 8:
        return "warning";
    case 14:
        return "warning";
    case 16:
        return "access restricted";
    case 29:
        return "invalid span";
    case 32:
        return "busy";
    case 64:
        return "command not implemented";
    default:
        // Codes 9 to 13 have meanings that differ from command to command, so they share one
        // general text.
        return code >= 9 && code <= 13 ? "command-specific error" : "";
    }
}

std::string deviceStatusText(std::uint8_t status) {
    // Indexed by bit number: entry 0 names bit 0x01, entry 7 names bit 0x80. Reordering the
    // entries changes the meaning of the output.
    static const char* const kBits[] = {
        "primary variable out of limits", "non-primary variable out of limits",
        "loop current saturated",         "loop current fixed",
        "more status available",          "cold start",
        "configuration changed",          "device malfunction"};
    std::string text;
    // Runs from the top bit down, so a malfunction is named first. Status 0x30 gives "cold start,
    // more status available".
    for (int bit = 7; bit >= 0; --bit)
        if (status & (1 << bit))
            text += (text.empty() ? "" : ", ") + std::string(kBits[bit]);
    return text;
}

// A code outside this selection is still shown by its number, for example "unit 250", so the value
// beside it is never printed without a hint of its unit.
std::string unitText(int code) {
    switch (code) {
    case 1:
        return "inH2O";
    case 6:
        return "psi";
    case 7:
        return "bar";
    case 8:
        return "mbar";
    case 11:
        return "Pa";
    case 12:
        return "kPa";
    case 237:
        return "MPa";
    case 32:
        return "\u00B0C";
    case 33:
        return "\u00B0F";
    case 35:
        return "K";
    case 39:
        return "mA";
    case 40:
        return "gal";
    case 41:
        return "l";
    case 45:
        return "m";
    case 57:
        return "%";
    default:
        return "unit " + std::to_string(code);
    }
}

std::string number(double value) {
    // printf may spell this "nan" or "-nan" depending on the platform and the sign bit; the check
    // gives one spelling.
    if (std::isnan(value))
        return "NaN";
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 4.0 prints as "4" and 1234567 as
    // "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// For 16-bit values: 0x60F3 prints as "0x60F3 (24819)", 14 characters, which is also the longest
// such a value gets and fits the buffer with its terminator.
std::string hex16(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X (%u)", value, value);
    return buffer;
}

std::string dateText(const devices::sim::HartDate& date) {
    char buffer[16];
    // The year is stored as an offset from 1900, so 124 prints as 2024.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", 1900 + date.year, date.month, date.day);
    return buffer;
}

/// Collects "name  value" lines with aligned values.
class Fields {
public:
    void add(const std::string& name, const std::string& value) {
        // Values start at column 28 after the indent; a name of 28 characters or more still gets
        // one blank, and testing the length first keeps the unsigned subtraction from wrapping.
        m_out << "  " << name << std::string(name.size() < 28 ? 28 - name.size() : 1, ' ') << value
              << "\n";
    }
    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

// How to decode one command's reply. `size` is the least number of data bytes that `decode` needs:
// the caller compares it with the reply, and the decoders do no length check of their own.
struct Layout {
    int command;
    std::size_t size;
    std::function<void(const ByteReader&, Fields&)> decode;
};

/// Where command 0 puts the fields that say who the device is.
constexpr std::size_t kExpandedDeviceTypeAt = 1;
// Shared by decodeIdentity and readCommandZeroIdentity, so that both take the identity from the
// same bytes.
constexpr std::size_t kDeviceIdAt = 9;
constexpr std::size_t kManufacturerIdAt = 17;

std::string deviceIdText(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(id));
    return text;
}

// Reads up to byte 21, hence the 22 bytes asked for in the table. Byte 0 is not shown as a field.
void decodeIdentity(const ByteReader& in, Fields& f) {
    f.add("expanded device type", hex16(in.u16(kExpandedDeviceTypeAt)));
    f.add("request preambles", std::to_string(in.u8(3)));
    f.add("universal revision", std::to_string(in.u8(4)));
    f.add("device revision", std::to_string(in.u8(5)));
    f.add("software revision", std::to_string(in.u8(6)));
    // Byte 7 holds two values: the upper five bits are the hardware revision, the lower three the
    // signaling code. 0x29 gives revision 5 and code 1.
    f.add("hardware revision", std::to_string(in.u8(7) >> 3));
    f.add("physical signaling code", std::to_string(in.u8(7) & 0x07));
    f.add("device flags", std::to_string(in.u8(8)));
    f.add("device id", deviceIdText(in.u24(kDeviceIdAt)));
    f.add("response preambles", std::to_string(in.u8(12)));
    f.add("max. device variables", std::to_string(in.u8(13)));
    f.add("configuration change count", std::to_string(in.u16(14)));
    f.add("extended device status", std::to_string(in.u8(16)));
    f.add("manufacturer id", hex16(in.u16(kManufacturerIdAt)));
    f.add("private label distributor", hex16(in.u16(19)));
    f.add("device profile", std::to_string(in.u8(21)));
}

// The position of a name is the offset of its byte, so the number of names must not exceed the
// size given for command 48 in the table, 14. Bytes beyond these appear only in the hex line.
void decodeStatus48(const ByteReader& in, Fields& f) {
    static const char* const kNames[] = {
        "device-specific status 0", "device-specific status 1", "device-specific status 2",
        "device-specific status 3", "device-specific status 4", "device-specific status 5",
        "extended device status",   "device operating mode",    "standardized status 0",
        "standardized status 1",    "analog channel saturated", "standardized status 2",
        "standardized status 3",    "analog channel fixed"};
    char value[8];
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        std::snprintf(value, sizeof value, "0x%02X", in.u8(i));
        f.add(kNames[i], value);
    }
}

// The unit and the value have separate offsets because several values can share one unit byte, as
// in commands 14 and 15.
std::string valueWithUnit(const ByteReader& in, std::size_t unitAt, std::size_t valueAt) {
    return number(in.f32(valueAt)) + " " + unitText(in.u8(unitAt));
}

// One entry per command. Each size is the end of the last field read: for command 3 the last float
// starts at 20 and takes four bytes, giving 24. A decoder that reads further needs a larger size
// here.
const Layout kLayouts[] = {
    {0, 22, decodeIdentity},
    {1, 5,
     [](const ByteReader& in, Fields& f) { f.add("primary variable", valueWithUnit(in, 0, 1)); }},
    {2, 8,
     [](const ByteReader& in, Fields& f) {
         f.add("loop current", number(in.f32(0)) + " mA");
         f.add("percent of range", number(in.f32(4)) + " %");
     }},
    {3, 24,
     [](const ByteReader& in, Fields& f) {
         f.add("loop current", number(in.f32(0)) + " mA");
         // Each of the four variables takes five bytes, a unit code followed by a float, so the
         // unit offsets run 4, 9, 14, 19.
         f.add("primary variable", valueWithUnit(in, 4, 5));
         f.add("secondary variable", valueWithUnit(in, 9, 10));
         f.add("tertiary variable", valueWithUnit(in, 14, 15));
         f.add("quaternary variable", valueWithUnit(in, 19, 20));
     }},
    {7, 2,
     [](const ByteReader& in, Fields& f) {
         f.add("polling address", std::to_string(in.u8(0)));
         f.add("loop current mode", in.u8(1) ? "enabled" : "disabled");
     }},
    {12, 24, [](const ByteReader& in, Fields& f) { f.add("message", in.packed(0, 32)); }},
    {13, 21,
     [](const ByteReader& in, Fields& f) {
         f.add("tag", in.packed(0, 8));
         // Packed text stores four characters in three bytes: the 8-character tag fills bytes 0 to
         // 5, the 16-character descriptor bytes 6 to 17, and the date follows at 18.
         f.add("descriptor", in.packed(6, 16));
         f.add("date", dateText(in.date(18)));
     }},
    {14, 16,
     [](const ByteReader& in, Fields& f) {
         f.add("sensor serial number", std::to_string(in.u24(0)));
         // All three sensor values use the unit code in byte 3.
         f.add("upper sensor limit", valueWithUnit(in, 3, 4));
         f.add("lower sensor limit", valueWithUnit(in, 3, 8));
         f.add("minimum span", valueWithUnit(in, 3, 12));
     }},
    {15, 18,
     [](const ByteReader& in, Fields& f) {
         f.add("alarm selection", std::to_string(in.u8(0)));
         // Only the square root function is named; other codes are shown as numbers.
         f.add("transfer function", in.u8(1) == 1 ? "square root" : std::to_string(in.u8(1)));
         f.add("upper range value", valueWithUnit(in, 2, 3));
         f.add("lower range value", valueWithUnit(in, 2, 7));
         f.add("damping", number(in.f32(11)) + " s");
         f.add("write protect", in.u8(15) == 1 ? "yes" : "no");
         f.add("analog channel flags", std::to_string(in.u8(17)));
     }},
    {16, 3,
     [](const ByteReader& in, Fields& f) {
         f.add("final assembly number", std::to_string(in.u24(0)));
     }},
    {20, 32, [](const ByteReader& in, Fields& f) { f.add("long tag", in.text(0, 32)); }},
    {38, 2,
     [](const ByteReader& in, Fields& f) {
         f.add("configuration change count", std::to_string(in.u16(0)));
     }},
    {48, 14, decodeStatus48},
    {512, 5,
     [](const ByteReader& in, Fields& f) {
         // Starts at offset 2 because the reply data of an extended command begin with the
         // two-byte command number.
         f.add("country code", in.text(2, 2));
         f.add("SI units only", in.u8(4) ? "yes" : "no");
     }},
};

} // namespace

std::string CommandZeroIdentity::text() const {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "manufacturer 0x%04X, expanded device type 0x%04X",
                  manufacturerId, expandedDeviceType);
    // The parentheses matter: they join the literal to a std::string first, as two character
    // arrays cannot be added to each other.
    return numbers + (", device id " + deviceIdText(deviceId));
}

std::optional<CommandZeroIdentity> readCommandZeroIdentity(std::span<const std::uint8_t> data) {
    // Needs 19 bytes, up to the end of the manufacturer id, and not the 22 of the full layout. A
    // reply of 19 to 21 bytes thus yields an identity here although describeReply shows it in hex
    // only.
    if (data.size() < kManufacturerIdAt + 2)
        return std::nullopt;
    const ByteReader in(data);
    // Aggregate initialization follows the member order: device type, manufacturer, device id.
    // text() prints the manufacturer first.
    return CommandZeroIdentity{in.u16(kExpandedDeviceTypeAt), in.u16(kManufacturerIdAt),
                               in.u24(kDeviceIdAt)};
}

// The first two kinds return early because they carry no response code or device status to
// explain. `command` only selects the layout; it is not checked against the reply.
std::string describeReply(int command, const devices::sim::SimReply& reply) {
    std::ostringstream out;
    if (reply.kind == devices::sim::ReplyKind::None) {
        out << "no answer from the device\n";
        return out.str();
    }
    if (reply.kind == devices::sim::ReplyKind::CommError) {
        char status[8];
        std::snprintf(status, sizeof status, "0x%02X", reply.responseCode);
        out << "communication error: status " << status << "\n";
        return out.str();
    }
    // Without the cast the byte would be streamed as a character, not as a number.
    out << "response code: " << static_cast<int>(reply.responseCode);
    if (const std::string meaning = responseCodeText(reply.responseCode); !meaning.empty())
        out << " (" << meaning << ")";
    char status[8];
    std::snprintf(status, sizeof status, "0x%02X", reply.deviceStatus);
    out << "\ndevice status: " << status;
    if (const auto bits = deviceStatusText(reply.deviceStatus); !bits.empty())
        out << " (" << bits << ")";
    if (reply.data.empty())
        out << "\ndata: none\n";
    else
        out << "\ndata (" << reply.data.size() << " bytes): " << hexText(reply.data, " ") << "\n";

    for (const auto& layout : kLayouts) {
        if (layout.command != command)
            continue;
        // Only a shorter reply is refused; a longer one is decoded as far as the layout goes.
        // Empty data get no note, since "data: none" has already been printed.
        if (reply.data.size() < layout.size) {
            if (!reply.data.empty())
                out << "  (too short for the layout of command " << command << ")\n";
            break;
        }
        Fields fields;
        layout.decode(ByteReader(reply.data), fields);
        out << fields.text();
        break;
    }
    return out.str();
}

} // namespace frame
