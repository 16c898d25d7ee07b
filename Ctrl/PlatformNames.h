#pragma once

#include "platform/com/ComError.h"
#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

/// The platform names every part of the control library uses, so that its code reads `Variant`
/// and `ComError` rather than spelling out their namespaces.
namespace ctrl {

using platform::com::ComError;
using platform::com::ignoreErrors;
using platform::com::IUnknown;
using platform::com::ObjectPtr;
using platform::com::trapErrors;
using platform::com::Variant;

using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::E_UNEXPECTED;

using platform::com::kInvalidProcedureCall;
using platform::com::kSubscriptOutOfRange;
using platform::com::kTypeMismatch;

} // namespace ctrl
