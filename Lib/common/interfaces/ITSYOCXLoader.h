#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace lib {

/// Loader of user-interface controls, declared for the library's own use. No class implements
/// it and nothing calls it; it is kept so the declaration set stays complete.
class ITSYOCXLoader : public virtual platform::com::IUnknown {
public:
    virtual void GetGUI(const std::string& functionCall, const std::string& ProgId,
                        std::int32_t ThreadId) = 0;
    virtual platform::com::ObjectPtr LoadOCX(const std::string& ProgId) = 0;
};

} // namespace lib
