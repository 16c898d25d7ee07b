#include "frame/DescriptorBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace frame {

namespace {

/// As much as stdio buffers for a file, several times over: a document goes out in a few writes.
constexpr std::size_t kBufferSize = 64 * 1024;

} // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor, Flush flush, bool closed)
    : m_descriptor(descriptor), m_flush(flush), m_closed(closed) {
    if (m_flush != Flush::Always) {
        m_buffer.resize(kBufferSize);
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }
}

DescriptorBuffer::~DescriptorBuffer() {
    drain();
}

DescriptorBuffer::Flush DescriptorBuffer::flushFor(int descriptor) {
    return ::isatty(descriptor) == 1 ? Flush::Lines : Flush::Full;
}

bool DescriptorBuffer::writeOut(const char* text, std::size_t count) {
    if (m_closed && count > 0 && m_failure == 0)
        m_failure = EBADF;
    while (count > 0 && m_failure == 0) {
        const auto written = ::write(m_descriptor, text, count);
        if (written < 0) {
            if (errno != EINTR)
                m_failure = errno;
            continue;
        }
        // A write that takes nothing would be tried for ever: a device that is full as well.
        if (written == 0)
            m_failure = ENOSPC;
        text += written;
        count -= static_cast<std::size_t>(written);
    }
    return m_failure == 0;
}

bool DescriptorBuffer::drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // What could not be written is dropped: once a write failed, nothing more goes out, so
    // that what the reader got ends where the failure came.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return pending == 0 ? m_failure == 0 : writeOut(m_buffer.data(), pending);
}

int DescriptorBuffer::overflow(int c) {
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    if (m_flush == Flush::Always || (m_flush == Flush::Lines && character == '\n'))
        return writeOut(&character, 1) ? c : traits_type::eof();
    *pptr() = character;
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    if (m_failure != 0)
        return 0;
    const auto size = static_cast<std::size_t>(count);
    const bool lineEnds = m_flush == Flush::Lines && std::memchr(text, '\n', size) != nullptr;
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (m_flush == Flush::Always || size > room) {
        // Too much for the room left: what is buffered goes first, then the text itself.
        if (!drain() || !writeOut(text, size))
            return 0;
        return count;
    }
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    if (lineEnds && !drain())
        return 0;
    return count;
}

int DescriptorBuffer::sync() {
    return drain() ? 0 : -1;
}

} // namespace frame
