#include "tests/support/GeneratedDDSet.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "platform/registry/Registry.h"

namespace testsupport {

namespace {

std::shared_ptr<const platform::registry::Registry> registryFor(const std::string& ddClass) {
    return platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\" +
        ddClass +
        ".DDDataModel]\n"
        "\"Description\"=\"Generated DD\"\n"
        "\"DDVersion\"=\"1-60F3-E3A7-01-01\"\n");
}

} // namespace

GeneratedDDSet::GeneratedDDSet(std::int32_t variables, const std::string& ddClass)
    : m_registry(registryFor(ddClass)),
      m_model(std::make_shared<GeneratedDDModel>(variables, variables / 7 + 1)),
      m_modelClass(ddClass + ".DDDataModel",
                   [model = m_model] { return platform::com::ObjectPtr(model); }),
      m_informationClass(ddClass + ".KernelInformation", [] {
          return platform::com::ObjectPtr(std::make_shared<GeneratedKernelInformation>());
      }) {
    set->SetDataModelClass(ddClass + ".DDDataModel");
    set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
    set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
    set->Initialize(true);
}

GeneratedDDSet::~GeneratedDDSet() {
    set->PrepareTermination();
}

} // namespace testsupport
