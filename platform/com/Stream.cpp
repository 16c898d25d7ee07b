/*
 * Reads, overwrites and extends an in-memory byte buffer through one position, which each method
 * here keeps between 0 and the buffer's size.
 */
#include "platform/com/Stream.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <string>

namespace platform::com {

std::vector<std::uint8_t> Stream::Read(std::size_t count) {
    // Cannot wrap, because the position never passes the end; at the end it gives 0 and an empty
    // result.
    const std::size_t available = m_bytes.size() - m_position;
    const std::size_t taken = std::min(count, available);
    const auto from = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position);
    std::vector<std::uint8_t> out(from, from + static_cast<std::ptrdiff_t>(taken));
    m_position += taken;
    return out;
}

void Stream::Write(const std::vector<std::uint8_t>& bytes) {
    const std::size_t end = m_position + bytes.size();
    // Grows only when needed: 2 bytes written at position 1 of 10 leave the size at 10.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::copy(bytes.begin(), bytes.end(),
              m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_position = end;
}

void Stream::Seek(std::size_t offset) {
    // The end itself is allowed, so that a following Write appends.
    if (offset > m_bytes.size())
        throw ComError(E_INVALIDARG, "Stream",
                       "position " + std::to_string(offset) +
                           " lies beyond the end of a stream of " + std::to_string(m_bytes.size()) +
                           " bytes");
    m_position = offset;
}

} // namespace platform::com
