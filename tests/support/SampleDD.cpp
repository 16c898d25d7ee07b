/*
 * Supplies tests with registry text read from the configured folder, objects created from a DD
 * class name, and a scoped environment variable. SampleDDRegistry loads the sample text with any
 * extra keys appended.
 */
#include "tests/support/SampleDD.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/WholeFile.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace testsupport {

std::string sampleDDRegistryText() {
    const auto path = platform::registry::Registry::configuredFolder() / "SamplePT7.reg";
    auto text = platform::com::readWholeFileIfAny(path);
    // Raises an error naming the full path, so a wrongly configured folder shows up here.
    if (!text)
        throw platform::com::ComError(platform::com::E_FAIL, "SampleDD",
                                      "cannot read " + path.string());
    return std::move(*text);
}

SampleDDRegistry::SampleDDRegistry(const std::string& extraKeys)
    : m_registry(platform::registry::Registry::loadFromText(
          sampleDDRegistryText() + "\n" + extraKeys, "SamplePT7.reg")) {}

std::string controlLibraryKeys() {
    const std::string text = platform::com::readWholeFile(
        platform::registry::Registry::configuredFolder() / "TSYHKV_H__301Ctrl.reg");
    // Drops the first line: for "A\nB" the newline is at 1 and the result is "B". Without a
    // newline, `npos + 1` wraps to 0 and the whole text is kept.
    return text.substr(std::min(text.size(), text.find('\n') + 1));
}

std::shared_ptr<platform::hart::IDDDataModel> createSampleDataModel(const std::string& ddClass) {
    return platform::com::CreateObjectAs<platform::hart::IDDDataModel>(ddClass + ".DDDataModel");
}

std::shared_ptr<platform::hart::KernelInformation>
createSampleKernelInformation(const std::string& ddClass) {
    return platform::com::CreateObjectAs<platform::hart::KernelInformation>(ddClass +
                                                                            ".KernelInformation");
}

namespace {
constexpr const char* kVariantVariable = "SAMPLEPT7_VARIANT";
}

ScopedSampleDDVariant::ScopedSampleDDVariant(const std::string& flags) {
    // Copied before `setenv`, which may invalidate the pointer from `getenv`. `m_previous` stays
    // unset if the variable did not exist.
    if (const char* previous = std::getenv(kVariantVariable))
        m_previous = previous;
    ::setenv(kVariantVariable, flags.c_str(), 1);
}

// Nested scopes must end in reverse order, or an outer value is restored too early.
ScopedSampleDDVariant::~ScopedSampleDDVariant() {
    if (m_previous)
        ::setenv(kVariantVariable, m_previous->c_str(), 1);
    else
        ::unsetenv(kVariantVariable);
}

} // namespace testsupport
