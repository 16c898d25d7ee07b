#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace frame {

/// A stream buffer that writes into an open file descriptor (the process's stdout or stderr) and
/// keeps the reason of the first write that failed: a full disk, the file size limit, an I/O
/// error, a pipe whose reader went away. From then on it writes nothing more and every write
/// through it fails, so that the stream on it turns bad and a caller can tell a cut output from
/// a whole one. A buffer for a stream the process was started without (closed()) fails its
/// first write alike, with EBADF: what would be written there reaches nobody. Owned by whoever
/// installs it on a stream; the descriptor stays open.
class DescriptorBuffer : public std::streambuf {
public:
    /// When what is written goes to the descriptor.
    enum class Flush {
        /// When the buffer is full, at a flush and at the end: a file or a pipe.
        Full,
        /// Also at the end of each line: a terminal, where a user reads along.
        Lines,
        /// At once: diagnostics, which must come in order with anything else written there.
        Always,
    };

    /// `closed`: the stream was closed when the process started (`descriptor` stands in for it,
    /// on the null device, say), so that nothing written reaches a reader.
    DescriptorBuffer(int descriptor, Flush flush, bool closed = false);
    /// Writes what is still buffered; a failure is lost then (call pubsync() before to see it).
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    /// The errno of the first write that failed, 0 while every one succeeded.
    int failure() const noexcept { return m_failure; }
    /// The stream was closed when the process started: a failure() is that, no fault of a write.
    bool closed() const noexcept { return m_closed; }
    /// The flush mode for `descriptor`: Lines on a terminal, else Full.
    static Flush flushFor(int descriptor);

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    /// Writes the buffered text; false once a write failed.
    bool drain();
    bool writeOut(const char* text, std::size_t count);

    int m_descriptor;
    Flush m_flush;
    std::vector<char> m_buffer;
    int m_failure = 0;
    bool m_closed = false;
};

} // namespace frame
