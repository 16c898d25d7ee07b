#pragma once

#include "platform/hart/KernelInformation.h"

#include <cstdint>
#include <string>

namespace testsupport {

/// A DD library's information object whose texts a test sets; the members tests do not set
/// answer empty texts.
class FixedKernelInformation : public platform::hart::KernelInformation {
public:
    std::string vendor = "Tarvik Instruments";
    std::string name = "TPX-700";
    std::string description = "Pressure transmitter|de|Druckmessumformer";
    std::string version = "1.0.3";

    std::string Vendor() override { return vendor; }
    std::string Name() override { return name; }
    std::string Description() override { return description; }
    std::string HelpFile() override { return {}; }
    std::string Version() override { return version; }
    std::string DDFolder() override { return {}; }
    std::string DDFileName() override { return {}; }
    std::string MenuName(std::int32_t) override { return {}; }
    std::string ManufacturerPicture() override { return {}; }
    std::string DevicePicture() override { return {}; }
};

} // namespace testsupport
