#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/fdtxml/clsXmlConverter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDMenu;
class DDVariable;
class IDDWorkerDB;
class KernelInformation;
} // namespace platform::hart

namespace lib {

class CDDComponents;
class IFdtModelProvider;

/// Writes and reads the parameter document of one DTM instance: the device type (the template
/// "DtmDeviceType.XML" filled from the DD library's registry key and information object), the
/// device's tag and polling address, and the exported DD variables of the data set.
///
/// The business object creates one per call, sets the component set, its export menu and
/// itself, calls GetParameters or SetParameters once and drops the object.
class clsParameters {
public:
    static constexpr std::string_view kTemplateFile = "DtmDeviceType.XML";
    /// The frame's component catalogue: a sub-key per DD library name with its technical
    /// description, used when the DTM key gives no DD version.
    static constexpr std::string_view kCatalogueKeyPath =
        "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components";

    clsParameters();
    ~clsParameters();

    /// The business object: its system tag and parent container receive the import's message.
    void SetFDTBusinessObject(const std::shared_ptr<IFdtModelProvider>& provider);
    /// Whether the device's tag is the long tag (taken as it is) or the packed 8-character tag.
    void SetUseLongTag(bool useLongTag) { m_UseLongTag = useLongTag; }
    /// The set whose data set is written or read; its GUI bridge gives the language of DD texts.
    void SetDDComponents(const std::shared_ptr<CDDComponents>& components);
    /// The menu whose variables are exported; none exports only the bus category.
    void SetDDMenu(std::optional<platform::hart::DDMenu> menu);
    /// The folder of the FDT schema files the imported document names.
    void SetSchemaPath(std::string path) { m_SchemaPath = std::move(path); }
    /// The instance's copy of the device's values, which tells an import whether the device
    /// holds a value, and the value the device gave a variable from one written into the data
    /// set by hand; without one, a value the device gave counts as held.
    void SetDeviceCopy(std::shared_ptr<platform::hart::IDDWorkerDB> device) {
        m_DeviceCopy = std::move(device);
    }

    /// True once GetParameters met an exported variable that carries its error flag.
    bool ErrorsDetected() const noexcept { return m_ErrorsDetected; }

    /// The parameter document of the data set; "<FDT/>" when nothing was built. The path plays
    /// no part. Raises when the DD library has no registry key or no "Description" there, or
    /// when an exported variable cannot be read.
    std::string GetParameters(const std::string& parameterPath);

    /// Imports a parameter document into the data set: tag, polling address and the value of
    /// every writable variable whose value differs. The whole document is read and checked
    /// before anything is changed, so an import answered False for a bad document (one that
    /// does not parse, lacks its device or address, names an undefined variable or holds a
    /// value that cannot be read) leaves the data set as it was. So does a value the variable
    /// cannot take as it stands (see brokenValueRule(): out of its type, range, enumeration or
    /// character set, too long, or a number that would be rounded), a tag the tag variable
    /// cannot hold and a slave address outside the polling address's range: the frame hears
    /// which value and why. Values are written in document order, each number in the unit the
    /// document gives it in: converted with the unit table into the unit its variable holds it
    /// in when it is written, so that a value after a new unit is taken in that unit and one
    /// given in another unit keeps its meaning. The path plays no part.
    bool SetParameters(const std::string& parameterPath, const std::string& FdtXmlDocument);

private:
    struct Import;

    CDDComponents& components() const;
    std::string TranslateText(const std::string& text) const;

    std::string BuildStateAttributes() const;
    std::string BuildDtmDeviceType() const;
    // The device and its variables are appended to the document's text as they are written.
    void BuildDtmDevice(std::string& text);
    void BuildExportedVariables(std::string& text);
    void BuildMenuVariables(std::string& text);
    std::string BuildBusCategoryVariables() const;
    std::string DeviceIconElement(platform::hart::KernelInformation& information) const;
    std::string DDFileDate(platform::hart::KernelInformation& information) const;

    void ReadDocument(const std::string& text, Import& import) const;
    void ApplyImport(const Import& import);
    /// Whether `variable` given its own value again is no change: the device holds that value
    /// (deviceHolds() with the device copy), the variable is the DTM's own, or the document
    /// hands back the whole data set.
    bool heldAsGiven(const platform::hart::DDVariable& variable, bool wholeDataSet) const;
    void ReportUndefined(const std::string& name) const;
    /// Tells the frame (OnErrorMessage) why the import was refused.
    void ReportRefused(const std::string& message) const;

    std::shared_ptr<CDDComponents> m_ComponentModel;
    std::weak_ptr<IFdtModelProvider> m_BusinessObject;
    std::unique_ptr<platform::hart::DDMenu> m_Menu;
    std::string m_SchemaPath;
    std::shared_ptr<platform::hart::IDDWorkerDB> m_DeviceCopy;
    clsXmlConverter m_XmlConverter;
    std::string m_LanguageID = "en";
    bool m_UseLongTag = false;
    bool m_ErrorsDetected = false;
};

} // namespace lib
