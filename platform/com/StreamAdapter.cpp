/*
 * Frames a byte block as a length and its bytes inside a stream, and takes it out again. The
 * Variant methods only convert and then call the text methods, which hold the format and its
 * checks. Loading reads the header, compares the length with what is left, and only then reads the
 * bytes.
 */
#include "platform/com/StreamAdapter.h"

#include "platform/com/ComError.h"
#include "platform/com/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::com {

namespace {

constexpr char kSource[] = "StreamAdapter";
constexpr std::size_t kLengthBytes = 4;

Stream& requireStream(const std::shared_ptr<Stream>& stream) {
    if (!stream)
        throw ComError(E_POINTER, kSource, "no stream was given");
    return *stream;
}

} // namespace

void StreamAdapter::LoadFromStream(const std::shared_ptr<Stream>& stream, Variant& block) {
    const std::string bytes = LoadTextFromStream(stream);
    block = Variant::bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string StreamAdapter::LoadTextFromStream(const std::shared_ptr<Stream>& stream) {
    Stream& source = requireStream(stream);
    const std::size_t start = source.position();
    const auto header = source.Read(kLengthBytes);
    std::uint32_t length = 0;
    // Lowest byte first: 02 01 00 00 gives 2 + 256 = 258. A header cut short is caught by the size
    // test that follows.
    for (std::size_t i = 0; i < header.size(); ++i)
        length |= static_cast<std::uint32_t>(header[i]) << (8 * i);
    const bool complete =
        header.size() == kLengthBytes && length <= source.size() - source.position();
    if (!complete) {
        // Puts the position back before the header, so a failed load leaves the stream as it was;
        // the count in the message includes the header bytes.
        source.Seek(start);
        throw ComError(E_FAIL, kSource,
                       "the stream ends before the block it announces (" +
                           std::to_string(source.size() - start) + " bytes left)");
    }
    const auto bytes = source.Read(length);
    return std::string(bytes.begin(), bytes.end());
}

void StreamAdapter::SaveToStream(const std::shared_ptr<Stream>& stream, const Variant& block) {
    requireStream(stream);
    if (static_cast<int>(block.vt()) != (VT_ARRAY | VT_UI1))
        throw ComError(E_INVALIDARG, kSource, "the block to write is no byte array");
    const auto bytes = block.toBytes();
    SaveTextToStream(stream,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void StreamAdapter::SaveTextToStream(const std::shared_ptr<Stream>& stream,
                                     std::string_view bytes) {
    Stream& target = requireStream(stream);
    // The header has 32 bits for the length; a larger size would lose its high bits there.
    if (bytes.size() > UINT32_MAX)
        throw ComError(E_INVALIDARG, kSource, "the block is too large for a stream");
    std::vector<std::uint8_t> out;
    out.reserve(kLengthBytes + bytes.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(bytes.size() >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    // Header and bytes go out in one Write.
    target.Write(out);
}

} // namespace platform::com
