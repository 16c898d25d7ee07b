#pragma once

#include "platform/hart/KernelInformation.h"

#include <cstdint>
#include <string>

namespace samplept7 {

/// What the TPX-700 DD tells about itself (ProgID "SamplePT7.KernelInformation", and
/// "SamplePT7Alt.KernelInformation" for the second DD class of the plug-in).
///
/// The DD folder is the folder named by the DD's stem ("SamplePT7" or "SamplePT7Alt") beside the
/// plug-in, where the build installs the DD files; for the shipped class the environment variable
/// SAMPLEPT7_DD_FOLDER names another one (tests use it to swap single files). The folder holds the
/// DD file and the default data, and the DD folder proper (folder + "/" + stem) the optimisation
/// data, languages, icons and pages. The test variant in force when the object is made decides
/// the menu names (flags "menu5_bracket" and "empty_menus").
class SampleKernelInformation : public platform::hart::KernelInformation {
public:
    SampleKernelInformation();
    SampleKernelInformation(std::string stem, std::string variant);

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

private:
    std::string m_stem;
    std::string m_variant;
};

} // namespace samplept7
