#pragma once

#include "platform/hart/KernelInformation.h"

#include <cstdint>
#include <string>

namespace samplept7 {

/// What the TPX-700 DD tells about itself (ProgID "SamplePT7.KernelInformation").
///
/// The DD folder is the folder "SamplePT7" beside the plug-in, where the build installs the DD
/// files; the environment variable SAMPLEPT7_DD_FOLDER names another one (tests use it to swap
/// single files). The folder holds the DD file and the default data, and the DD folder proper
/// (folder + "/SamplePT7") the optimisation data, languages, icons and pages.
class SampleKernelInformation : public platform::hart::KernelInformation {
public:
    std::string Vendor() override;
    std::string Name() override;
    std::string Description() override;
    /// The help page in the DD folder proper (absolute).
    std::string HelpFile() override;
    std::string Version() override;
    std::string DDFolder() override;
    std::string DDFileName() override;
    std::string MenuName(std::int32_t number) override;
    /// None: the icon files of the DD folder stand for the pictures.
    std::string ManufacturerPicture() override;
    std::string DevicePicture() override;
};

} // namespace samplept7
