#include "platform/com/Guid.h"

#include "platform/com/ComError.h"
#include "platform/com/HexDigits.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/random.h>

namespace platform::com {

namespace {

// Byte offsets where the text form puts a dash before the byte.
constexpr bool dashBefore(std::size_t byte) {
    return byte == 4 || byte == 6 || byte == 8 || byte == 10;
}

void fillFromSystem(std::uint8_t* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ComError(E_FAIL, "Guid", std::string("no random bytes: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
}

/// System random bytes fetched in blocks: a channel makes a GUID for every exchange, and one
/// system call each would cost more than the rest of the GUID. Each byte is handed out once.
struct RandomPool {
    std::array<std::uint8_t, 4096> bytes{};
    std::size_t used = bytes.size();
};

thread_local RandomPool t_pool;

void systemRandom(std::span<std::uint8_t, 16> bytes) {
    // A forked child must not hand out the bytes its parent still holds.
    static const bool forkGuard = [] {
        ::pthread_atfork(nullptr, nullptr, [] { t_pool.used = t_pool.bytes.size(); });
        return true;
    }();
    (void)forkGuard;
    if (t_pool.bytes.size() - t_pool.used < bytes.size()) {
        fillFromSystem(t_pool.bytes.data(), t_pool.bytes.size());
        t_pool.used = 0;
    }
    std::memcpy(bytes.data(), t_pool.bytes.data() + t_pool.used, bytes.size());
    // Handed out bytes are not kept where a later reader of the pool could see them again.
    std::memset(t_pool.bytes.data() + t_pool.used, 0, bytes.size());
    t_pool.used += bytes.size();
}

struct SourceSlot {
    std::mutex mutex;
    Guid::RandomSource source;
};

SourceSlot& sourceSlot() {
    static SourceSlot slot;
    return slot;
}

void appendText(std::string& out, const std::array<std::uint8_t, 16>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (dashBefore(i))
            out += '-';
        appendHexByte(out, bytes[i]);
    }
}

} // namespace

Guid Guid::create() {
    std::array<std::uint8_t, 16> bytes{};
    RandomSource source;
    {
        SourceSlot& slot = sourceSlot();
        const std::lock_guard lock(slot.mutex);
        source = slot.source;
    }
    if (source)
        source(bytes);
    else
        systemRandom(bytes);
    return fromRandomBytes(bytes);
}

Guid Guid::fromRandomBytes(std::array<std::uint8_t, 16> bytes) noexcept {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // the standard variant
    return Guid(bytes);
}

void Guid::setRandomSource(RandomSource source) {
    SourceSlot& slot = sourceSlot();
    const std::lock_guard lock(slot.mutex);
    slot.source = std::move(source);
}

std::optional<Guid> Guid::parse(std::string_view text) noexcept {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (dashBefore(i) && text[pos++] != '-')
            return std::nullopt;
        const int byte = hexPairValue(text, pos);
        if (byte < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(byte);
        pos += 2;
    }
    return Guid(bytes);
}

std::string Guid::toString() const {
    std::string text;
    text.reserve(36);
    appendText(text, m_bytes);
    return text;
}

std::string Guid::toBracedString() const {
    std::string text;
    text.reserve(38);
    text += '{';
    appendText(text, m_bytes);
    text += '}';
    return text;
}

} // namespace platform::com
