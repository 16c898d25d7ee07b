#pragma once

#include "platform/hart/IDDDataModel.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/ScopedRegistry.h"

#include <memory>
#include <optional>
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
    /// `extraKeys`: further keys and values in .reg text (without the header line), e.g. a
    /// setting a suite needs before its set is built.
    explicit SampleDDRegistry(const std::string& extraKeys = {});

private:
    platform::registry::ScopedRegistry m_registry;
};

/// The control library's registry keys, without the file's header line, for a
/// SampleDDRegistry: the business object creates its message object from there, as the
/// installed tool does.
std::string controlLibraryKeys();

/// The DD classes of the sample plug-in: the shipped DD and a second one whose DD defines host
/// items of its own (its own DD sub-key and DD folder).
inline constexpr const char* kSampleDDClass = "SamplePT7";
inline constexpr const char* kSampleAltDDClass = "SamplePT7Alt";

/// A new data model and information object of the sample DD (of `ddClass`), created by ProgID
/// (the registry must resolve the ProgIDs, e.g. through a SampleDDRegistry).
std::shared_ptr<platform::hart::IDDDataModel>
createSampleDataModel(const std::string& ddClass = kSampleDDClass);
std::shared_ptr<platform::hart::KernelInformation>
createSampleKernelInformation(const std::string& ddClass = kSampleDDClass);

/// Selects a test variant of the sample DD (comma-separated flags such as "no_hooks", see the
/// plug-in's DD builder) for the data models and information objects created in its lifetime;
/// restores the selection it found when it ends.
class ScopedSampleDDVariant {
public:
    explicit ScopedSampleDDVariant(const std::string& flags);
    ~ScopedSampleDDVariant();
    ScopedSampleDDVariant(const ScopedSampleDDVariant&) = delete;
    ScopedSampleDDVariant& operator=(const ScopedSampleDDVariant&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace testsupport
