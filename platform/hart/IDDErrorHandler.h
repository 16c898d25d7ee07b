#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/StatusByteArray.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// Asked by the GUI bridge before it reports a DD error; bit 0 of each answer set means the
/// handler took the error and nothing is shown. Members in slot order.
class IDDErrorHandler : public virtual com::IUnknown {
public:
    virtual std::int32_t ObjectError(const WorkerDBEntry& DDObject, std::int32_t ItemIndex) = 0;
    virtual std::int32_t ResponseCodeError(const StatusByteArray& StatusBytes,
                                           const DDTransactionDef& trans) = 0;
    virtual std::int32_t EvaluationError(const std::string& ErrorMessage) = 0;
};

} // namespace platform::hart
