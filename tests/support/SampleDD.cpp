#include "tests/support/SampleDD.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/registry/Registry.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string sampleDDRegistryText() {
    const auto path = platform::registry::Registry::configuredFolder() / "SamplePT7.reg";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform::com::ComError(platform::com::E_FAIL, "SampleDD",
                                      "cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SampleDDRegistry::SampleDDRegistry()
    : m_registry(
          platform::registry::Registry::loadFromText(sampleDDRegistryText(), "SamplePT7.reg")) {}

std::shared_ptr<platform::hart::IDDDataModel> createSampleDataModel() {
    return platform::com::CreateObjectAs<platform::hart::IDDDataModel>("SamplePT7.DDDataModel");
}

std::shared_ptr<platform::hart::KernelInformation> createSampleKernelInformation() {
    return platform::com::CreateObjectAs<platform::hart::KernelInformation>(
        "SamplePT7.KernelInformation");
}

} // namespace testsupport
