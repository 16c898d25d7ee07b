#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The frame's container of one DTM instance. The DTM receives it with IDtm::Environment and
/// asks the same object for the frame's other interfaces (IDtmEvents, IDtmDialog, IFdtActiveX,
/// ...); each of those may be missing, which callers treat as "not offered".
class IFdtContainer : public virtual platform::com::IUnknown {
public:
    /// Folder of the FDT XML schemas the frame installs.
    virtual std::string GetXmlSchemaPath() = 0;
    /// Asks for the exclusive right to change the instance's data set; true when granted.
    virtual bool LockDataSet(const std::string& systemTag) = 0;
    /// Gives the data-set lock back; true when the frame accepted it.
    virtual bool UnlockDataSet(const std::string& systemTag) = 0;
    /// Asks the frame to store the instance now; true when the frame accepted the request.
    virtual bool SaveRequest(const std::string& systemTag) = 0;
};

} // namespace platform::fdt
