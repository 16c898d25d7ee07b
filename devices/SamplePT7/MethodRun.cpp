/*
 * Supports one run of a DD method body with variable values from the kernel and response code
 * types from the DD's definitions.
 */
#include "devices/SamplePT7/MethodRun.h"

#include "devices/SamplePT7/DDContent.h"

#include "platform/hart/IDDKernel.h"

namespace samplept7 {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

// `content` is kept by reference and must outlive the run. The cast reads the member, not the
// moved-from parameter, so m_builtins has to stay declared before m_builtins2.
MethodRun::MethodRun(std::shared_ptr<platform::hart::IDDKernel> kernel, const DDContent& content,
                     std::string name, std::shared_ptr<platform::hart::IDDBuiltinLib> builtins)
    : m_kernel(std::move(kernel)), m_content(content), m_name(std::move(name)),
      m_builtins(std::move(builtins)),
      m_builtins2(std::dynamic_pointer_cast<platform::hart::IDDBuiltinLib2>(m_builtins)) {}

platform::com::Variant MethodRun::currentValue(const std::string& variable) const {
    const auto found = m_kernel->GetVariable(DDObjectRef(variable, DDObjectKind::Variable));
    return found ? found->Value() : platform::com::Variant();
}

std::int32_t MethodRun::responseCodeType(std::int32_t command, std::int32_t code) const {
    const auto* def = m_content.commandByNumber(command);
    if (!def)
        return -1;
    // Transactions are tried before the command, and the first hit wins: code 12 of command 6
    // comes from its transaction 1.
    for (const auto& transaction : def->object.Transactions())
        if (const auto* entry = transaction.ResponseCodes().ItemByCode(code))
            return entry->Type();
    const auto* entry = def->object.ResponseCodes().ItemByCode(code);
    return entry ? entry->Type() : -1;
}

} // namespace samplept7
