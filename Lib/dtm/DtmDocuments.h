#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fdt {
class IFdtChannelCollection;
}

namespace platform::hart {
class DDList;
class DDMenu;
class DDObjectRef;
class IDDComponents;
class KernelInformation;
class WorkerDBEntry;
} // namespace platform::hart

namespace lib {

class CDDComponents;
class clsDiagnosis;
class DtmComponentSets;
class DtmFunctions;
class DtmLifeCycle;
class clsFDT12BusinessObject;

/// The documents and the offline diagnosis of a DTM instance: the DTM information document
/// (IDtmInformation), the process channels (IDtmChannel), the documentation of the functions
/// (IDtmDocumentation), and the verification of the data set and its comparison with another
/// instance's (IDtmDiagnosis).
///
/// Owned by the business object, which it points back to.
class DtmDocuments {
public:
    explicit DtmDocuments(clsFDT12BusinessObject& owner);
    ~DtmDocuments();
    DtmDocuments(const DtmDocuments&) = delete;
    DtmDocuments& operator=(const DtmDocuments&) = delete;

    // ---- IDtmInformation and IDtmChannel
    // ------------------------------------------------------------
    std::string GetInformation();
    std::shared_ptr<platform::fdt::IFdtChannelCollection> GetChannels();
    /// The library's version as "major.minor.revision", each number without leading zeros.
    static std::string LocalVersion();
    /// The languages the DD folder's "DtmSupportedLanguages.xml" lists, as an
    /// fdt:SupportedLanguages element; German, English and French without an information object
    /// or when the file is missing, empty or broken.
    static std::string GetSupportedLanguagesXml(platform::hart::KernelInformation* information);

    // ---- IDtmDocumentation
    // --------------------------------------------------------------------------
    std::string GetDocumentation(const std::string& functionCall);

    // ---- IDtmDiagnosis
    // ------------------------------------------------------------------------------
    bool Verify();
    bool InitCompare(const std::string& systemTag);
    bool Compare();
    bool ReleaseCompare();
    /// The comparison prepared by InitCompare; nullptr when none is.
    const std::shared_ptr<clsDiagnosis>& DiagnosisComponent() const noexcept {
        return m_DiagnosisComponent;
    }

    /// Lets go of the channels while they are made (the termination step).
    void release() noexcept { m_ChannelCollection.reset(); }

private:
    DtmLifeCycle& life() const noexcept;
    DtmComponentSets& sets() const noexcept;
    DtmFunctions& functions() const noexcept;
    std::string GetLibraryInformation();
    /// One device-type entry for the DTM key's sub-key `subKeyName` and its DD library.
    std::string deviceTypeEntry(const std::string& subKeyName,
                                platform::hart::KernelInformation& information);
    /// The information object of the DD library a DTM-key sub-key names; errors reach the caller.
    static std::shared_ptr<platform::hart::KernelInformation>
    CreateKernelInformation(const std::string& subKeyName);
    static std::string MapDeviceClassification(std::string_view description);

    /// The menu `menuName` of `set`, else its up/download menu; nullopt when neither exists.
    std::optional<platform::hart::DDMenu> GetCompareMenu(platform::hart::IDDComponents& set,
                                                         const std::string& menuName);
    std::optional<platform::hart::DDMenu> GetOfflineCompareMenu(platform::hart::IDDComponents& set);
    /// The entry of the menu `menuName` + "_print" of `set`, else of `menuName`, with its
    /// attributes computed; nullopt for an empty name or when neither exists.
    std::optional<platform::hart::WorkerDBEntry> GetPrintMenu(const std::string& menuName,
                                                              platform::hart::IDDComponents& set);
    /// An observer is refused, and the frame is told why.
    bool refusedForRole();
    bool prepareCompare(const std::string& systemTag);
    bool verifyDataSet();
    /// The documentation document of a printable function; "<FDT/>" when nothing documents it.
    std::string documentFunction(std::int32_t functionId);
    /// Adds the items of the print menu of `menuName` one by one; a menu or variable the kernel
    /// guard cannot give fails the call.
    void addOfflineMenuItems(CDDComponents& set, const std::string& menuName,
                             platform::hart::DDList& list);
    /// The picture the trend view of the device image prints, copied into a temporary file of
    /// the instance; nullopt when no view prints one. Raises ComError with the system's reason
    /// when the picture cannot be read or its copy written.
    std::optional<std::filesystem::path> printTrend();

    clsFDT12BusinessObject& m_owner;
    std::string m_InformationTemplate;
    std::string m_DeviceTypeTemplate;
    std::shared_ptr<platform::fdt::IFdtChannelCollection> m_ChannelCollection;
    std::shared_ptr<clsDiagnosis> m_DiagnosisComponent;
};

} // namespace lib
