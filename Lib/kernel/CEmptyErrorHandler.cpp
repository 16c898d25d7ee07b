/*
 * Registers under its ProgID a handler that answers 1 to every report and remembers only whether
 * an object error was critical.
 */
#include "Lib/kernel/CEmptyErrorHandler.h"

#include "platform/com/ClassRegistry.h"

namespace lib {

namespace {
const platform::com::ClassRegistration
    kRegistration(std::string(CEmptyErrorHandler::ProgID),
                  platform::com::factoryOf<CEmptyErrorHandler>());
constexpr std::int32_t kHandled = 1;
} // namespace

std::int32_t CEmptyErrorHandler::ObjectError(const platform::hart::WorkerDBEntry& /*DDObject*/,
                                             std::int32_t ItemIndex) {
    // An index of 0 or more leaves the flag alone, so after -1 and then 3 it is still true.
    if (ItemIndex < 0)
        m_criticalErrors = true;
    return kHandled;
}

std::int32_t
CEmptyErrorHandler::ResponseCodeError(const platform::hart::StatusByteArray& /*StatusBytes*/,
                                      const platform::hart::DDTransactionDef& /*trans*/) {
    return kHandled;
}

std::int32_t CEmptyErrorHandler::EvaluationError(const std::string& /*ErrorMessage*/) {
    return kHandled;
}

} // namespace lib
