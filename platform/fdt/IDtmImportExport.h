#pragma once

#include "platform/com/IUnknown.h"

#include <memory>

namespace platform::com {
class Stream;
}

namespace platform::fdt {

/// Moves an instance's persistent data through a stream the frame provides.
class IDtmImportExport : public virtual platform::com::IUnknown {
public:
    /// Writes the instance's data into `stream`; true when written.
    virtual bool Export(const std::shared_ptr<platform::com::Stream>& stream) = 0;
    /// Reads data from `stream` into the instance; true when read and applied.
    virtual bool Import(const std::shared_ptr<platform::com::Stream>& stream) = 0;
};

} // namespace platform::fdt
