#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/fdtxml/clsXmlConverter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fdt {
class IDtmEvents;
}

namespace platform::hart {
class DDList;
class DDMenu;
class DDObjectRef;
class DDVariable;
class KernelInformation;
} // namespace platform::hart

namespace lib {

class CDDComponents;
class IFdtModelProvider;

/// Writes the documentation documents the business object hands to the frame: the current values
/// of DD menus and variables (menus nested as the DD nests them), or a reference to a bitmap of
/// the trend view, each below a header naming the device type and the DD library's version.
///
/// Both documents are the template "Documentation.XML" of the template folder with its
/// placeholders filled. Every text from the DD, the device or the registry is escaped.
/// While the values are collected the frame hears "Prepare printing data:" progress reports.
///
/// The business object creates one per request, binds the component set and itself as model
/// provider, calls one of the two builders and drops the object.
class clsDocumentation {
public:
    static constexpr std::string_view kTemplateFile = "Documentation.XML";
    static constexpr std::string_view kProgressTitle = "Prepare printing data:";

    /// Content of the optional element DTMStyleForCompleteDocument; the element and
    /// DTMSpecificXMLData are written only when the style is not empty. Both are XML of the
    /// caller's and are inserted as they stand.
    void SetDTMStyleForCompleteDocument(std::string style) { m_DTMStyle = std::move(style); }
    void SetDTMSpecificXMLData(std::string data) { m_DTMSpecificData = std::move(data); }
    /// The frame's schema folder; kept, the documents do not need it.
    void SetSchemaPath(std::string path) { m_SchemaPath = std::move(path); }

    /// The set whose DD library, kernel guard and values are documented; its GUI bridge gives
    /// the language of the DD texts ("en" without set or bridge).
    void SetComponentModel(const std::shared_ptr<CDDComponents>& Model);
    /// The business object: the system tag of the progress reports, and its parent container,
    /// which receives them when it offers IDtmEvents (without it nothing is reported).
    void SetModelProvider(const std::shared_ptr<IFdtModelProvider>& Provider);

    /// The documentation of `DocumentMenus` (worker-database entries of DD menus and variables)
    /// under the multi-language `Title`; nullptr documents nothing but the empty group named
    /// after the title. Reports progress 0, one report per variable, and 100 at the end (also
    /// when the call fails once the start was reported).
    ///
    /// Raises E_POINTER without component set or DD information, the frame error E_FAIL when
    /// the DD library has no registry key (nothing is reported then), and an error naming the
    /// object when the DD cannot give a menu or variable, a menu contains itself or a variable
    /// of a menu cannot be read. A missing template gives an empty text.
    std::string GetDocumentation(const platform::hart::DDList* DocumentMenus,
                                 const std::string& Title);
    /// The documentation of the trend: one graphic reference to the bitmap at `BitmapPath`
    /// titled with `Title`. Reports no progress; raises as GetDocumentation does for the header.
    std::string GetTrend(const std::string& Title, const std::string& BitmapPath);

    /// `<GraphicReference title=".." path=".." fdt:descriptor=".."/>`, the descriptor only when
    /// it is not empty; every value escaped.
    std::string xmlGraphicReference(const std::string& title, const std::string& path,
                                    const std::string& descriptor) const;

private:
    /// The filled header values, ready to stand in the template.
    struct Header {
        std::string title;
        std::string manufacturerId;
        std::string classification;
        std::string deviceTypeId;
        std::string description;
        std::string date;
    };

    CDDComponents& components() const;
    platform::hart::KernelInformation& kernelInformation() const;
    std::string TranslateText(const std::string& text) const;
    Header FillHeader() const;
    std::string fillTemplate(const Header& header, const std::string& body) const;
    std::string xmlVersionInformation() const;
    std::string DocumentDisplayText(const platform::hart::DDVariable& variable) const;
    std::string xmlDocumentVariable(const platform::hart::DDVariable& variable) const;
    std::string xmlDocumentVariables(const platform::hart::DDMenu& menu, const std::string& name);
    std::string xmlSingleVariable(const platform::hart::DDObjectRef& reference);
    std::string groupHead(const std::string& title) const;
    std::string dtmElements() const;
    std::int32_t CountDocumentVariables(const platform::hart::DDList& list);
    std::int32_t CountMenuVariables(const platform::hart::DDMenu& menu);

    platform::hart::DDVariable getVariable(const platform::hart::DDObjectRef& reference) const;
    platform::hart::DDVariable readVariable(const platform::hart::DDObjectRef& reference) const;
    platform::hart::DDMenu getMenu(const platform::hart::DDObjectRef& reference) const;
    /// Enters `menu` for a walk; raises when it is already being walked (a menu that contains
    /// itself would never end).
    void enterMenu(const platform::hart::DDMenu& menu);

    void countVariable();
    void reportProgress(std::int16_t percent, bool show) const;

    std::string m_SchemaPath;
    std::shared_ptr<CDDComponents> m_ComponentModel;
    std::string m_DTMStyle;
    std::string m_DTMSpecificData;
    std::string m_LanguageID = "en";
    clsXmlConverter m_XmlConverter;
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::shared_ptr<platform::fdt::IDtmEvents> m_ProgressSink;
    std::int32_t m_TotalCount = 0;
    std::int32_t m_DoneCount = 0;
    /// Names of the menus being walked, outermost first.
    std::vector<std::string> m_MenuPath;
};

} // namespace lib
