#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// What a DD library tells about itself: maker, name, texts, version, where its files are and
/// the names of its standard menus. Implemented by the DD library, read by the system.
class KernelInformation : public virtual com::IUnknown {
public:
    virtual std::string Vendor() = 0;
    /// The DD's name (also the name of its entry in the frame's component catalogue).
    virtual std::string Name() = 0;
    /// Multi-language description.
    virtual std::string Description() = 0;
    /// Help file of the DD library.
    virtual std::string HelpFile() = 0;
    /// Version text "a.b.c".
    virtual std::string Version() = 0;
    /// Folder of the DD library's files.
    virtual std::string DDFolder() = 0;
    /// File name of the DD library, with extension.
    virtual std::string DDFileName() = 0;
    /// Name of standard menu `number` (1 up/download, 2 offline parameters, 3 online parameters,
    /// 4 observe, 5 trend, 6 diagnosis, 7 self test, 8 hot keys, 10 adjust set value,
    /// 11 simulation, 12 configuration); may end in " [GuiClass]"; empty when there is none.
    virtual std::string MenuName(std::int32_t number) = 0;
    /// Path of the manufacturer's picture; empty when there is none.
    virtual std::string ManufacturerPicture() = 0;
    /// Path of the device's picture; empty when there is none.
    virtual std::string DevicePicture() = 0;
};

} // namespace platform::hart
