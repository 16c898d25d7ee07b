/*
 * Creates random GUIDs, formats them as text and supplies a millisecond tick count. The tick count
 * comes from a replaceable source shared by the process and guarded by a mutex, or from the steady
 * clock while none is installed.
 */
#include "platform/win/SystemServices.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace platform::win {

namespace {

struct TickSource {
    std::mutex mutex;
    std::function<std::uint32_t()> source;
};

TickSource& tickSource() {
    static TickSource instance;
    return instance;
}

}  // namespace

bool createGuid(Guid& guid) noexcept {
    try {
        std::random_device random;
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const std::uint32_t word = random();
            for (std::size_t k = 0; k < 4; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
        // The bytes are joined high byte first, so the version digit leads data3 and the variant
        // bits lead data4[0], where the text form shows them.
        guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                     (std::uint32_t{bytes[2]} << 8) | bytes[3];
        guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        for (std::size_t i = 0; i < 8; ++i)
            guid.data4[i] = bytes[8 + i];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string guidToText(const Guid& guid) {
    // Holds 32 digits, four hyphens, two braces and the ending NUL.
    char buffer[39];
    std::snprintf(buffer, sizeof buffer,
                  "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                  guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return buffer;
}

std::uint32_t tickCount() {
    auto& ticks = tickSource();
    {
        // The source runs with the mutex held, so it must not call tickCount or setTickSource
        // itself.
        std::lock_guard lock(ticks.mutex);
        if (ticks.source)
            return ticks.source();
    }
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps to zero about every 49.7 days; unsigned
    // subtraction still gives the right distance across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void setTickSource(std::function<std::uint32_t()> source) {
    auto& ticks = tickSource();
    std::lock_guard lock(ticks.mutex);
    // An empty function brings the steady clock back.
    ticks.source = std::move(source);
}

}  // namespace platform::win
