#pragma once

#include "platform/com/ComError.h"
#include "platform/com/IUnknown.h"
#include "platform/com/Locale.h"
#include "platform/com/ScopeExit.h"
#include "platform/com/Variant.h"

/// The platform names every part of the library uses, so that its code reads `Variant` and
/// `ComError` rather than spelling out their namespaces.
namespace lib {

using platform::com::ComError;
using platform::com::currentError;
using platform::com::HRESULT;
using platform::com::ignoreErrors;
using platform::com::IUnknown;
using platform::com::Locale;
using platform::com::ObjectPtr;
using platform::com::queryInterface;
using platform::com::ScopeExit;
using platform::com::trapErrors;
using platform::com::Variant;
using platform::com::VariantArray;
using platform::com::VarType;

using platform::com::DISP_E_OVERFLOW;
using platform::com::DISP_E_PARAMNOTFOUND;
using platform::com::DISP_E_TYPEMISMATCH;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::E_UNEXPECTED;
using platform::com::INET_E_OBJECT_NOT_FOUND;
using platform::com::S_FALSE;
using platform::com::S_OK;

using platform::com::kCannotCreateObject;
using platform::com::kDuplicateKey;
using platform::com::kInvalidProcedureCall;
using platform::com::kInvalidUseOfNull;
using platform::com::kMemberNotSupported;
using platform::com::kOverflow;
using platform::com::kSubscriptOutOfRange;
using platform::com::kTypeMismatch;

} // namespace lib
