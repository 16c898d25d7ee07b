#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

class CCommunicationObject;

/// The command channel as its exchange records and its document code see it: the few members of
/// the channel they call back. The channel that owns the records implements it; its LastResult
/// members have the signatures of IDDCommWrapper, so one definition serves both.
class CommandChannel : public virtual IUnknown {
public:
    virtual std::int32_t LastResult() = 0;
    /// Sets the result of the last exchange (the channel mirrors it where it must).
    virtual void SetLastResult(std::int32_t Result) = 0;
    /// Shows the DD syntax message `TextId` of the string table with its named arguments filled
    /// in (`Arguments` may be nullptr); severity 2 and above is critical. Sets LastResult to -1
    /// for a critical message and for one the user cancelled.
    virtual void ShowDDErrorMessage(std::int32_t TextId, std::int16_t Severity,
                                    const platform::com::Collection<Variant>* Arguments) = 0;
    /// The segments of a multi-language text for the user's language.
    virtual std::string LanguageText(std::string_view Text) = 0;
    /// Reports the changed request values of a completed transaction to the audit trail when
    /// the channel keeps one; does nothing otherwise.
    virtual void AuditTrail4Transaction(CCommunicationObject& Command) = 0;
};

} // namespace lib
