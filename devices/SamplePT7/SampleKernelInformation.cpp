#include "devices/SamplePT7/SampleKernelInformation.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace samplept7 {

namespace {

const platform::com::ClassRegistration
    kInformationClass("SamplePT7.KernelInformation",
                      platform::com::factoryOf<SampleKernelInformation>());

/// The folder that holds this plug-in.
std::filesystem::path pluginFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&kInformationClass), &info) == 0 || !info.dli_fname)
        throw platform::com::ComError(platform::com::E_FAIL, "SamplePT7.KernelInformation",
                                      "the loader cannot tell where the plug-in lies");
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

} // namespace

std::string SampleKernelInformation::Vendor() {
    return "Tarvik Instruments";
}

std::string SampleKernelInformation::Name() {
    return "TPX-700";
}

std::string SampleKernelInformation::Description() {
    return "HART 7 pressure transmitter, device revision 3|de|HART-7-Druckmessumformer, "
           "Geräterevision 3|fr|Transmetteur de pression HART 7, révision 3";
}

std::string SampleKernelInformation::HelpFile() {
    return DDFolder() + "/SamplePT7/SamplePT7_Help.html";
}

std::string SampleKernelInformation::Version() {
    return "1.0.3";
}

std::string SampleKernelInformation::DDFolder() {
    if (const char* folder = std::getenv("SAMPLEPT7_DD_FOLDER"); folder && *folder)
        return folder;
    static const std::string installed = (pluginFolder() / "SamplePT7").string();
    return installed;
}

std::string SampleKernelInformation::DDFileName() {
    return "SamplePT7.fms";
}

std::string SampleKernelInformation::MenuName(std::int32_t number) {
    switch (number) {
    case 1:
        return "upload_variables [TSYHKV_H__301Ctrl.ctrlStdParam]";
    case 2:
        return "offline_root_menu";
    case 3:
        return "root_menu";
    case 4:
        return "process_variables_root_menu [TSYHKV_H__301Ctrl.ctrlObserve]";
    case 5:
        return "trend_menu";
    case 6:
        return "loop_test_menu [TSYHKV_H__301Ctrl.ctrlSimulation]";
    case 7:
        return "self_test_menu";
    case 8:
        return "hot_key_menu";
    case 10:
        return "sensor_trim_menu";
    case 11:
        return "force_output_menu";
    case 12:
        return "configuration_menu";
    default:
        return {};
    }
}

std::string SampleKernelInformation::ManufacturerPicture() {
    return {};
}

std::string SampleKernelInformation::DevicePicture() {
    return {};
}

} // namespace samplept7
