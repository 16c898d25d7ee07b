#pragma once

#include "Lib/kernel/KernelGuard.h"

#include <string_view>

namespace lib {

/// The component set's default kernel guard: every kernel member goes to the set's kernel inside
/// an error trap (see KernelGuard), with three differences from clsSecureKernel: asynchronous
/// calls are never held back, DataModel is not trapped, and the derived lookups
/// (CalculateVariableType, GetVariableValidity, GetMethodValidity) are the kernel's own.
/// Created by its component set, which owns it.
class CSecureKernel : public KernelGuard {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CSecureKernel";
    static constexpr std::string_view CLSID = "{716E4BBD-629D-4D94-A00F-F46A5C66CCA0}";
    static constexpr std::string_view IID = "{4C63BC76-0751-462C-A505-837ACB4B3DF3}";

    /// Forwarded without a trap: an error of the set or the kernel reaches the caller.
    void SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) override;
    std::shared_ptr<platform::hart::IDDDataModel> DataModel() override;
    void AsyncReadVariable(const platform::hart::DDObjectRef& Def) override;
    void AsyncExecuteCommandStart(
        const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    void
    AsyncExecuteCommandEnd(const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const platform::hart::DDObjectRef& Definition) override;
    bool GetVariableValidity(const platform::hart::DDObjectRef& Definition) override;
    bool GetMethodValidity(const platform::hart::DDObjectRef& Definition) override;
};

} // namespace lib
