#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Folders the frame keeps for bulk data of an instance and of the whole project.
class IFdtBulkData : public virtual platform::com::IUnknown {
public:
    virtual std::string GetInstanceRelatedPath(const std::string& systemTag) = 0;
    virtual std::string GetProjectRelatedPath(const std::string& systemTag) = 0;
};

} // namespace platform::fdt
