#pragma once

#include "platform/hart/IDDDataModel.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/ScopedRegistry.h"

#include <memory>
#include <string>

namespace testsupport {

/// The shipped registry file of the sample DD library (SamplePT7.reg in the registry folder the
/// build fills): the DTM key, the DD's sub-key and the class ids whose InprocServer32 names
/// "libSamplePT7.so" (found beside the platform library, where the build puts the plug-in).
/// Raises E_FAIL when the file cannot be read.
std::string sampleDDRegistryText();

/// Makes a registry with the sample DD's entries the process-wide one for its lifetime, so that
/// creating "SamplePT7.DDDataModel" or "SamplePT7.KernelInformation" loads the plug-in exactly as
/// the system loads an outside DD library.
class SampleDDRegistry {
public:
    SampleDDRegistry();

private:
    platform::registry::ScopedRegistry m_registry;
};

/// A new data model and information object of the sample DD, created by ProgID (the registry
/// must resolve the ProgIDs, e.g. through a SampleDDRegistry).
std::shared_ptr<platform::hart::IDDDataModel> createSampleDataModel();
std::shared_ptr<platform::hart::KernelInformation> createSampleKernelInformation();

} // namespace testsupport
