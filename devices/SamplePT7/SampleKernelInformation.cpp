/*
 * Answers the questions a host asks about the TPX-700 DD: who made it, where its files lie and
 * which menu belongs to which number. One class serves two registered ProgIDs; the stem given at
 * construction picks the folder and file names, and the variant string decides some of the menu
 * names. Paths start from the folder of the loaded plug-in, which is found once and then kept.
 */
#include "devices/SamplePT7/SampleKernelInformation.h"

#include "devices/SamplePT7/SampleContent.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace samplept7 {

namespace {

constexpr const char* kStem = "SamplePT7";
constexpr const char* kAltStem = "SamplePT7Alt";

const platform::com::ClassRegistration
    kInformationClass("SamplePT7.KernelInformation",
                      platform::com::factoryOf<SampleKernelInformation>());
// The second class differs just in its constructor arguments: the other stem, and the selected
// variant with kOverrideHost added.
const platform::com::ClassRegistration kAltInformationClass("SamplePT7Alt.KernelInformation", [] {
    return std::make_shared<SampleKernelInformation>(
        kAltStem, withVariantFlag(selectedVariant(), kOverrideHost));
});

/// The folder that holds this plug-in.
const std::filesystem::path& pluginFolder() {
    // Worked out on the first call and kept. If the lambda throws, the static stays uninitialised
    // and the next call tries again.
    static const std::filesystem::path folder = [] {
        // The address looked up belongs to an object of this library, so the loader names the
        // plug-in and not the host program.
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&kInformationClass), &info) == 0 ||
            !info.dli_fname)
            throw platform::com::ComError(platform::com::E_FAIL, "SamplePT7.KernelInformation",
                                          "the loader cannot tell where the plug-in lies");
        return std::filesystem::absolute(info.dli_fname).parent_path();
    }();
    return folder;
}

} // namespace

SampleKernelInformation::SampleKernelInformation()
    : SampleKernelInformation(kStem, selectedVariant()) {}

SampleKernelInformation::SampleKernelInformation(std::string stem, std::string variant)
    : m_stem(std::move(stem)), m_variant(std::move(variant)) {}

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

// The stem occurs twice: folder "/dd" gives "/dd/SamplePT7/SamplePT7_Help.html".
std::string SampleKernelInformation::HelpFile() {
    return DDFolder() + "/" + m_stem + "/" + m_stem + "_Help.html";
}

std::string SampleKernelInformation::Version() {
    return "1.0.3";
}

// The environment is read on each call. An empty variable counts as unset, and the Alt stem
// ignores it.
std::string SampleKernelInformation::DDFolder() {
    if (const char* folder = std::getenv("SAMPLEPT7_DD_FOLDER");
        folder && *folder && m_stem == kStem)
        return folder;
    return (pluginFolder() / m_stem).string();
}

std::string SampleKernelInformation::DDFileName() {
    return m_stem + ".fms";
}

// Numbers without a case, such as 9, give an empty string, as does every number under
// "empty_menus". The first word of each name must match a menu declared in SampleMenus.cpp.
std::string SampleKernelInformation::MenuName(std::int32_t number) {
    if (hasVariantFlag(m_variant, "empty_menus"))
        return {};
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
        return hasVariantFlag(m_variant, "menu5_bracket")
                   ? "trend_menu [TSYHKV_H__301Ctrl.ctrlStdTrend]"
                   : "trend_menu";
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
