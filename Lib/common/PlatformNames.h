#pragma once

#include "platform/com/ComError.h"
#include "platform/com/Locale.h"
#include "platform/com/Variant.h"

namespace lib {

using platform::com::ComError;
using platform::com::HRESULT;
using platform::com::Locale;
using platform::com::Variant;

} // namespace lib
