#pragma once

#include "platform/com/ComError.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {

/// A byte buffer of fixed size that builtins fill for their caller (status bytes, more-status
/// data, response texts). Bytes count from 0; writing never changes the size, so a caller's
/// buffer keeps the size it was made with.
class DDByteArray {
public:
    DDByteArray() = default;
    explicit DDByteArray(std::size_t size) : m_bytes(size, 0) {}

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_bytes.size()); }
    /// Byte `index` (0-based); run-time error 9 outside 0..Count-1.
    std::uint8_t Item(std::int32_t index) const { return m_bytes[checked(index)]; }
    void SetItem(std::int32_t index, std::uint8_t value) { m_bytes[checked(index)] = value; }
    /// Sets every byte to 0.
    void Zero() noexcept { std::fill(m_bytes.begin(), m_bytes.end(), std::uint8_t{0}); }
    /// Copies `bytes` in from the start; what does not fit is dropped, the rest of the buffer
    /// is zeroed.
    void Fill(const std::vector<std::uint8_t>& bytes) noexcept {
        Zero();
        std::copy_n(bytes.begin(), std::min(bytes.size(), m_bytes.size()), m_bytes.begin());
    }
    /// Copies the bytes of `text` in the same way.
    void FillText(std::string_view text) noexcept {
        Zero();
        std::copy_n(text.begin(), std::min(text.size(), m_bytes.size()), m_bytes.begin());
    }
    const std::vector<std::uint8_t>& Bytes() const noexcept { return m_bytes; }
    /// The bytes up to the first 0 as text.
    std::string Text() const {
        const auto end = std::find(m_bytes.begin(), m_bytes.end(), std::uint8_t{0});
        return std::string(m_bytes.begin(), end);
    }

    bool operator==(const DDByteArray&) const = default;

private:
    std::size_t checked(std::int32_t index) const {
        if (index < 0 || index >= Count())
            throw com::ComError(com::kSubscriptOutOfRange, "DDByteArray",
                                "byte " + std::to_string(index) + " outside 0.." +
                                    std::to_string(Count() - 1));
        return static_cast<std::size_t>(index);
    }

    std::vector<std::uint8_t> m_bytes;
};

} // namespace platform::hart
