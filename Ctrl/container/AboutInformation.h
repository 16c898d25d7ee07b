#pragma once

#include <QPixmap>

#include <string>

namespace platform::hart {
class KernelInformation;
}

namespace lib {
class IFdtModelProvider;
}

namespace ctrl {

/// Everything the About page shows of a DTM: the DD library's texts and pictures, the version
/// code and DD version, and where the control library and the DD are installed. Filled in place
/// by LoadDtmInformation; a null picture means there is none.
struct AboutInformation {
    std::string VersionCode;
    std::string DDVersionText;
    QPixmap DevicePicture;
    std::string DeviceName;
    std::string DescriptionText;
    QPixmap ManufacturerPicture;
    std::string Manufacturer;
    std::string PlinthwarePath;
    std::string DeviceCodePath;
    QPixmap DevicePictureBig;
    QPixmap ManufacturerPictureBig;
};

/// Fills `Info` from the business object's information object, its registry entries, the icon
/// files of the DD folder and the offline set's patch revision. Missing registry values, icons
/// and patch revision only leave their field empty; a failing information object, LocalVersion
/// or patch-revision read raises and leaves what was filled. Answers true.
bool LoadDtmInformation(lib::IFdtModelProvider& ModelProvider, AboutInformation& Info);

/// The version code and the DD version text of the DTM. The code is the interface code ("I/",
/// "P2/" or "H/"), the DD identity and revision in fixed-width zero-filled fields ("?" where a
/// part is missing) with the optional patch revision, then the versions of the DD library, of
/// the business-object library and of the device SDK (the control library's own version when
/// the registry names none).
void BuildVersionInformation(lib::IFdtModelProvider& ModelProvider,
                             platform::hart::KernelInformation& InfoObject,
                             std::string& VersionCode, std::string& DDVersionText);

/// `Text` without blanks at either end, with "0" put in front until it is `Width` characters
/// long; a longer text is kept whole. Updates `Text` and answers it.
std::string PadWithZeros(std::string& Text, int Width);

/// The control library's version, "major.minor.revision".
std::string ControlLibraryVersion();

/// The folder that holds the control library's file.
std::string ControlLibraryFolder();

} // namespace ctrl
