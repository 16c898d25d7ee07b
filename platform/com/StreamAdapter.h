#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::com {

class Stream;

/// Moves one byte block (a Variant holding a byte array, such as PropertyBag::contents()) into a
/// stream and back. The block is written at the stream's position as a four-byte little-endian
/// length and the bytes, so that a reader finds its end even when more follows.
class StreamAdapter : public virtual IUnknown {
public:
    static constexpr std::string_view CLSID = "{BE5E2871-E5DE-11D6-8B1D-0002B362028A}";
    static constexpr std::string_view IID = "{BE5E2870-E5DE-11D6-8B1D-0002B362028A}";

    /// Reads a block written by SaveToStream from the stream's position into `block`. A missing
    /// stream raises E_POINTER; a stream that ends before the block does raises E_FAIL and leaves
    /// `block` unchanged.
    void LoadFromStream(const std::shared_ptr<Stream>& stream, Variant& block);
    /// Writes `block` (a byte array) at the stream's position. A missing stream raises E_POINTER;
    /// a block that is no byte array raises E_INVALIDARG and writes nothing.
    void SaveToStream(const std::shared_ptr<Stream>& stream, const Variant& block);

    /// The bytes of a block as LoadFromStream reads it, with the same errors, and the same block
    /// written from bytes: a byte array holds one Variant a byte, which a data set of some tens
    /// of KiB makes costly to pass through for nothing.
    std::string LoadTextFromStream(const std::shared_ptr<Stream>& stream);
    void SaveTextToStream(const std::shared_ptr<Stream>& stream, std::string_view bytes);
};

} // namespace platform::com
