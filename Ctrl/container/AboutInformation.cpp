#include "Ctrl/container/AboutInformation.h"

#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/win/Files.h"

#include <QPixmap>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace ctrl {

namespace {

/// The control library's own version: released together with the business-object library.
constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 1;
constexpr int kVersionRevision = 0;

constexpr std::string_view kCatalogueKeyPath =
    "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components\\";
constexpr std::string_view kPatchRevision = "__TSY__PatchRev";

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

/// Field `index` of `parts` zero-filled to `width`, or `missing` when there are too few parts.
std::string field(const std::vector<std::string>& parts, std::size_t index, int width,
                  const char* missing) {
    if (parts.size() <= index)
        return missing;
    std::string part = parts[index];
    return PadWithZeros(part, width);
}

/// A version "a.b.c" as 2 + 2 + 4 digits and "-".
std::string libraryVersionFields(const std::string& version) {
    const auto parts = splitAt(version, '.');
    return field(parts, 0, 2, "??") + field(parts, 1, 2, "??") +
           (parts.size() < 3 ? std::string(4, '?') + "-" : field(parts, 2, 4, "") + "-");
}

std::string registryText(const std::string& keyPath, std::string_view name) {
    std::string text;
    ignoreErrors([&] {
        text = lib::RegUtil::readKeyValue(keyPath, name, Variant(std::string())).toString();
    });
    return text;
}

std::string interfaceCode(std::int16_t number) {
    switch (number) {
    case 81:
        return "I/";
    case 131:
        return "P2/";
    default:
        return "H/";
    }
}

QPixmap pictureFrom(const std::string& file) {
    QPixmap picture;
    if (!file.empty())
        ignoreErrors(
            [&] { picture.load(QString::fromStdString(platform::win::toNativeSeparators(file))); });
    return picture;
}

/// The DD folder joined with the DD file name cut before its last ".".
std::string ddCodePath(platform::hart::KernelInformation& information) {
    const std::string file = information.DDFileName();
    return information.DDFolder() + "/" + file.substr(0, file.rfind('.'));
}

} // namespace

std::string PadWithZeros(std::string& Text, int Width) {
    const auto first = Text.find_first_not_of(' ');
    Text = first == std::string::npos ? std::string() : Text.substr(first);
    Text.erase(Text.find_last_not_of(' ') + 1);
    if (static_cast<int>(Text.size()) < Width)
        Text.insert(0, static_cast<std::size_t>(Width) - Text.size(), '0');
    return Text;
}

std::string ControlLibraryVersion() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionRevision);
}

std::string ControlLibraryFolder() {
    return platform::win::moduleFolderOf(reinterpret_cast<const void*>(&ControlLibraryFolder))
        .string();
}

void BuildVersionInformation(lib::IFdtModelProvider& ModelProvider,
                             platform::hart::KernelInformation& InfoObject,
                             std::string& VersionCode, std::string& DDVersionText) {
    DDVersionText.clear();
    std::string sdkText;
    VersionCode = "H/";
    ignoreErrors([&] {
        const std::string file = InfoObject.DDFileName();
        const std::string keyPath = lib::RegUtil::dataModelKeyPath(file.substr(0, file.find('.')));
        DDVersionText = registryText(keyPath, "DDVersion");
        sdkText = registryText(keyPath, "SDKVersion");
    });
    if (DDVersionText.empty()) {
        ignoreErrors([&] {
            DDVersionText = registryText(std::string(kCatalogueKeyPath) + InfoObject.Name(),
                                         "TechnicalDescription");
        });
        std::replace(DDVersionText.begin(), DDVersionText.end(), ':', '-');
        std::replace(DDVersionText.begin(), DDVersionText.end(), ';', '-');
    }

    std::int16_t interfaceNumber = 2;
    if (const auto dash = DDVersionText.find('-'); dash != std::string::npos) {
        ignoreErrors([&] { interfaceNumber = Variant(DDVersionText.substr(0, dash)).toInt16(); });
        DDVersionText.erase(0, dash + 1);
    }
    VersionCode = interfaceCode(interfaceNumber);
    const auto ddParts = splitAt(DDVersionText, '-');

    // The patch revision is optional: a DD without the variable has none.
    std::optional<platform::hart::DDVariable> patch;
    const auto offline = ModelProvider.OfflineComponentsObject();
    const platform::hart::DDObjectRef patchRef(std::string(kPatchRevision),
                                               platform::hart::DDObjectKind::Variable);
    bool hasPatch = false;
    ignoreErrors([&] {
        if (!offline)
            throw ComError(E_POINTER, "AboutInformation", "the DTM has no offline component set");
        if (const auto entry = offline->DDWorkerDB()->ReadObject(patchRef)) {
            static_cast<void>(entry->MakeVariable());
            hasPatch = true;
        }
    });
    if (hasPatch) {
        patch = offline->DDKernelExtension()->ReadVariable(patchRef);
        if (patch)
            DDVersionText += " " + PlinthCtlCompat::ThreadTools()->GetVariableDisplayString(*patch);
    }

    VersionCode += ddParts.empty() ? std::string(6, '?') + "/" : field(ddParts, 0, 6, "") + "/";
    VersionCode += ddParts.size() < 2 ? std::string(4, '?') + "/" : field(ddParts, 1, 4, "") + "/";
    if (ddParts.size() < 4)
        VersionCode += "????S/";
    else
        VersionCode += field(ddParts, 2, 2, "") + field(ddParts, 3, 2, "") +
                       (patch ? patch->Value().toString() : std::string()) + "S/";

    VersionCode += libraryVersionFields(InfoObject.Version());
    VersionCode += libraryVersionFields(ModelProvider.LocalVersion());

    if (sdkText.empty())
        sdkText = ControlLibraryVersion();
    const auto sdkParts = splitAt(sdkText, '.');
    VersionCode +=
        field(sdkParts, 0, 2, "??") + field(sdkParts, 1, 2, "??") + field(sdkParts, 2, 4, "????");
}

bool LoadDtmInformation(lib::IFdtModelProvider& ModelProvider, AboutInformation& Info) {
    const auto information = ModelProvider.InformationObject();
    if (!information)
        throw ComError(E_POINTER, "AboutInformation", "the DTM has no DD information object");
    BuildVersionInformation(ModelProvider, *information, Info.VersionCode, Info.DDVersionText);

    std::string ddFolder = information->DDFolder() + "/" + information->DDFileName();
    if (const auto dot = ddFolder.rfind('.'); dot != std::string::npos)
        ddFolder.erase(dot);
    ignoreErrors([&] {
        Info.DevicePicture = pictureFrom(information->DevicePicture());
        if (Info.DevicePicture.isNull())
            Info.DevicePicture = pictureFrom(ddFolder + "/Device.Ico");
    });
    ignoreErrors([&] {
        Info.DevicePictureBig = pictureFrom(ddFolder + "/DeviceBig.Ico");
        if (Info.DevicePictureBig.isNull())
            Info.DevicePictureBig = Info.DevicePicture;
        if (Info.DevicePicture.isNull())
            Info.DevicePicture = Info.DevicePictureBig;
    });
    ignoreErrors([&] {
        Info.ManufacturerPicture = pictureFrom(information->ManufacturerPicture());
        if (Info.ManufacturerPicture.isNull())
            Info.ManufacturerPicture = pictureFrom(ddFolder + "/Manufacturer.Ico");
    });
    ignoreErrors([&] {
        Info.ManufacturerPictureBig = pictureFrom(ddFolder + "/ManufacturerBig.Ico");
        if (Info.ManufacturerPictureBig.isNull())
            Info.ManufacturerPictureBig = Info.ManufacturerPicture;
        if (Info.ManufacturerPicture.isNull())
            Info.ManufacturerPicture = Info.ManufacturerPictureBig;
    });

    Info.DeviceName = information->Name();
    Info.DescriptionText = information->Description();
    Info.Manufacturer = information->Vendor();
    Info.PlinthwarePath = ControlLibraryFolder();
    Info.DeviceCodePath = ddCodePath(*information);
    return true;
}

} // namespace ctrl
