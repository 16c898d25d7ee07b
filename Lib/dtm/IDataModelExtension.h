#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string_view>

namespace lib {

class IFdtModelProvider;

inline constexpr std::string_view IID_IDataModelExtension =
    "{B7E66C14-B3C4-429D-B86E-11F63183B47B}";

/// A wrapper around a DD library's data model that wants to hear of the DTM instance it serves:
/// OpenPandorra connects it to the business object, ClosePandorra tells it the instance ends.
/// The business object calls ClosePandorra on a kernel data model that offers this interface
/// when it terminates. The members of the class itself keep nothing and do nothing.
class IDataModelExtension : public virtual platform::com::IUnknown {
public:
    /// The data model it wraps; nullptr from the class itself.
    virtual platform::com::ObjectPtr WrappedObject() { return nullptr; }
    virtual void SetWrappedObject(const platform::com::ObjectPtr& wrapped) {
        static_cast<void>(wrapped);
    }
    virtual void OpenPandorra(const std::shared_ptr<IFdtModelProvider>& FDTModelProvider) {
        static_cast<void>(FDTModelProvider);
    }
    virtual void ClosePandorra() {}
};

} // namespace lib
