#pragma once

#include "platform/com/IUnknown.h"

#include <optional>
#include <string>

namespace platform::hart {
class DDObjectRef;
class WorkerDBEntry;
} // namespace platform::hart

namespace lib {

/// How a DD method's run ended when it did not go through. A method body returns normally
/// whether its run went through or ended aborted, so a caller that must tell them apart asks for
/// this value rather than guessing from what the run left behind.
struct MethodAbort {
    /// The method whose run ended aborted.
    std::string method;
    /// The last message the run showed its user; empty when it showed none.
    std::string message;
    /// The user cancelled that message, rather than the DD ending the run by itself.
    bool cancelledByUser = false;

    /// Why the run ended, for a message: its last message, else a text naming the method.
    std::string reason() const {
        return message.empty() ? "the DD's method " + method + " refused it" : message;
    }
};

/// What the kernel tells of the method runs it makes, as values. The kernel implements it and the
/// kernel guards forward it, each inside its error trap.
class MethodOutcomes : public virtual platform::com::IUnknown {
public:
    /// Runs `Mthd` with the context `Obj` as ExecuteMethod does (not as an abort method) and
    /// answers the abort that ended its run; nullopt when the run went through.
    virtual std::optional<MethodAbort> RunMethod(const platform::hart::DDObjectRef& Mthd,
                                                 platform::hart::WorkerDBEntry& Obj) = 0;
    /// The abort that ended the pre-edit actions of `Item` (a variable or an edit display) when
    /// it was entered last: the user declined its edit, which must not go on. Nullopt when its
    /// pre-edit actions went through, and once another item has been entered.
    virtual std::optional<MethodAbort> DeclinedEdit(const platform::hart::DDObjectRef& Item) = 0;
};

} // namespace lib
