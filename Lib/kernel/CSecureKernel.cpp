#include "Lib/kernel/CSecureKernel.h"

#include "platform/com/ClassRegistry.h"

namespace lib {

using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::IDDKernel;

namespace {

const platform::com::ClassRegistration kRegistration(std::string(CSecureKernel::ProgID),
                                                     platform::com::factoryOf<CSecureKernel>());

} // namespace

void CSecureKernel::SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) {
    kernelOf(ComponentModel().get())->SetDataModel(Model);
}

std::shared_ptr<platform::hart::IDDDataModel> CSecureKernel::DataModel() {
    return kernelOf(ComponentModel().get())->DataModel();
}

void CSecureKernel::AsyncReadVariable(const DDObjectRef& Def) {
    trapped([&](IDDKernel& kernel) { kernel.AsyncReadVariable(Def); });
}

void CSecureKernel::AsyncExecuteCommandStart(const std::shared_ptr<DDTransactionDef>& Trans) {
    trapped([&](IDDKernel& kernel) { kernel.AsyncExecuteCommandStart(Trans); });
}

void CSecureKernel::AsyncExecuteCommandEnd(const std::shared_ptr<DDTransactionDef>& Trans) {
    trapped([&](IDDKernel& kernel) { kernel.AsyncExecuteCommandEnd(Trans); });
}

std::optional<platform::hart::DDVariable>
CSecureKernel::CalculateVariableType(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.CalculateVariableType(Definition); });
}

bool CSecureKernel::GetVariableValidity(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetVariableValidity(Definition); });
}

bool CSecureKernel::GetMethodValidity(const DDObjectRef& Definition) {
    return trapped([&](IDDKernel& kernel) { return kernel.GetMethodValidity(Definition); });
}

} // namespace lib
