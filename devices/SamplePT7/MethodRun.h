#pragma once

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDBuiltinLib2.h"
#include "platform/hart/WorkerDBEntry.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform::hart {
class IDDComponents;
class IDDKernel;
} // namespace platform::hart

namespace samplept7 {

struct DDContent;

/// One run of a DD method body: the builtin object of this run and what the body may need
/// besides (the kernel, the DD's definitions). The body calls builtins through `call`, which
/// answers nothing once the run is aborted, so every body stops at the first builtin that
/// aborts it.
class MethodRun {
public:
    MethodRun(std::shared_ptr<platform::hart::IDDKernel> kernel, const DDContent& content,
              std::string name, std::shared_ptr<platform::hart::IDDBuiltinLib> builtins);

    /// Calls a builtin of IDDBuiltinLib or IDDBuiltinLib2 and then asks `IsAbort`. A builtin
    /// with a result answers it, or none once the run is aborted; one without answers whether
    /// the run goes on.
    template <class C, class R, class... P, class... A>
    auto call(R (C::*member)(P...), A&&... args) {
        auto& target = builtins<C>();
        if constexpr (std::is_void_v<R>) {
            (target.*member)(std::forward<A>(args)...);
            return !aborted();
        } else {
            std::optional<R> result((target.*member)(std::forward<A>(args)...));
            if (aborted())
                result.reset();
            return result;
        }
    }

    bool aborted() const { return m_builtins->IsAbort(); }
    const std::string& name() const noexcept { return m_name; }
    platform::hart::IDDKernel& kernel() const { return *m_kernel; }
    const DDContent& content() const noexcept { return m_content; }

    /// The current value of a variable as the kernel holds it (no device read): for texts that a
    /// builtin cannot hand back, like a log the body appends to.
    platform::com::Variant currentValue(const std::string& variable) const;
    /// The DD type of a response code of a command (0 success ... 6 misc. error); -1 when the
    /// command does not define the code.
    std::int32_t responseCodeType(std::int32_t command, std::int32_t code) const;

private:
    template <class C> C& builtins() {
        if constexpr (std::is_same_v<C, platform::hart::IDDBuiltinLib>) {
            return *m_builtins;
        } else {
            static_assert(std::is_same_v<C, platform::hart::IDDBuiltinLib2>);
            if (!m_builtins2)
                throw platform::com::ComError(platform::com::E_NOINTERFACE, "SamplePT7",
                                              "the builtin object has no numbered functions");
            return *m_builtins2;
        }
    }

    std::shared_ptr<platform::hart::IDDKernel> m_kernel;
    const DDContent& m_content;
    std::string m_name;
    std::shared_ptr<platform::hart::IDDBuiltinLib> m_builtins;
    std::shared_ptr<platform::hart::IDDBuiltinLib2> m_builtins2;
};

/// No variable ids for a prompt.
inline platform::com::Variant noIds() {
    return {};
}

} // namespace samplept7
