#pragma once

#include "platform/com/IUnknown.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::com {

/// A sequential byte stream with a position, as a frame hands one to a DTM to export into or to
/// import from. The bytes live in memory: a frame that keeps them in a file reads the file into
/// a stream (Stream(bytes)) and writes bytes() back.
class Stream : public virtual IUnknown {
public:
    Stream() = default;
    /// A stream holding `bytes`, positioned at their start.
    explicit Stream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    /// Up to `count` bytes from the position on, moving the position past them; fewer (or none)
    /// at the end of the stream.
    std::vector<std::uint8_t> Read(std::size_t count);
    /// Writes `bytes` at the position, overwriting and then extending the stream.
    void Write(const std::vector<std::uint8_t>& bytes);
    /// Moves the position to `offset` from the start; a position beyond the end raises
    /// E_INVALIDARG.
    void Seek(std::size_t offset);
    std::size_t position() const noexcept { return m_position; }
    std::size_t size() const noexcept { return m_bytes.size(); }
    /// Everything the stream holds, whatever the position.
    const std::vector<std::uint8_t>& bytes() const noexcept { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

} // namespace platform::com
