#pragma once

#include "platform/hart/IDDErrorHandler.h"

#include <cstdint>
#include <string_view>

namespace lib {

/// The error handler the kernel installs on the GUI bridge while it computes DD objects whose
/// errors must not reach the user: it declares every error handled, and notes whether an object
/// error was critical (a negative item index, as for a recursive evaluation), so that the kernel
/// can tell afterwards whether the computation is usable. One handler serves one computation.
class CEmptyErrorHandler : public platform::hart::IDDErrorHandler {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CEmptyErrorHandler";
    static constexpr std::string_view CLSID = "{FBBA3541-AE72-4996-881D-111F35D806FF}";
    /// The id of the class interface (CriticalErrors, RaiseCriticalErrors).
    static constexpr std::string_view IID = "{620240BF-1608-4E88-B96E-F5E6E1F8CBB0}";

    /// Set by ObjectError for a negative item index; only ever goes from false to true here.
    bool CriticalErrors() const noexcept { return m_criticalErrors; }
    void SetCriticalErrors(bool value) noexcept { m_criticalErrors = value; }
    /// Set by the kernel before it installs the handler; the handler's members do not read it.
    bool RaiseCriticalErrors() const noexcept { return m_raiseCriticalErrors; }
    void SetRaiseCriticalErrors(bool value) noexcept { m_raiseCriticalErrors = value; }

    /// Answers 1 (handled); an ItemIndex below 0 sets CriticalErrors.
    std::int32_t ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                             std::int32_t ItemIndex) override;
    /// Answers 1 (handled).
    std::int32_t ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                                   const platform::hart::DDTransactionDef& trans) override;
    /// Answers 1 (handled).
    std::int32_t EvaluationError(const std::string& ErrorMessage) override;

private:
    bool m_criticalErrors = false;
    bool m_raiseCriticalErrors = false;
};

} // namespace lib
