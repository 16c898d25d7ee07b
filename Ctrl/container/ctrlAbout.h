#pragma once

#include "Ctrl/PlatformNames.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/fdt/IDtmActiveXControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/Twips.h"

#include <QSize>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;

namespace ctrl {

/// The About page the frame opens for the DTM function 4096: the DD library's device, its
/// description and manufacturer with their pictures, the version code and DD version, the
/// installation folders, and the tool that generated the DTM, in the instance language.
///
/// Created by its ProgID. Init registers it with the offline component set's GUI bridge, which
/// passes it every language change (LanguageID), each of which refills the page; PrepareToRelease
/// unregisters it again. It hosts no views: of the bridge members it acts on the language only,
/// and the container members are stubs. The page keeps the size it was created with whatever
/// the host asks for.
class ctrlAbout final : public platform::ui::Control,
                        public lib::IGuiContainer,
                        public platform::fdt::IDtmActiveXControl,
                        public lib::QuietGuiControl,
                        public std::enable_shared_from_this<ctrlAbout> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlAbout";
    /// The function the business object opens this page for.
    static constexpr std::int32_t kAboutFunctionId = 4096;

    ctrlAbout();

    // ---- IDtmActiveXControl ----

    /// False without a DTM, without a function id in `functionCall` or when the business object
    /// refuses the function (AXInitialize); then nothing is kept. Otherwise registers with the
    /// offline set's GUI bridge, whose language fills the page. Failures of the business object's
    /// members reach the caller.
    bool Init(const std::string& invokeId, const std::string& functionCall,
              const std::shared_ptr<platform::fdt::IDtm>& dtm) override;
    /// Tells the frame the page has closed, gives the function back (AXRelease 4096) and leaves
    /// the bridge; always true.
    bool PrepareToRelease() override;

    // ---- IDDDTMGUI (the rest stays quiet) ----

    /// A language other than the stored one is stored and refills the page.
    void SetLanguageID(const std::string& Language) override;
    std::string LanguageID() override { return m_Language; }

    // ---- IGuiContainer ----

    bool SyncProcessLock() override { return false; }
    void SetSyncProcessLock(bool) override {}
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool) override {
        return nullptr;
    }
    bool LockControls() override { return false; }
    void SetLockControls(bool) override {}
    void RemoveAllMenus() override {}
    void SetExternalHelpFile(const std::string&) override {}
    lib::enumBottomBarStyle BottomBarStyle() override { return lib::bbsNone; }
    void SetBottomBarStyle(lib::enumBottomBarStyle) override {}

protected:
    void onResize() override;

private:
    void FillAboutPage();
    /// Lays the page out for the texts it shows: every caption and text box as wide as its text
    /// (the captions all ending at one edge, where the boxes begin), and the page as large as
    /// its content, at least its design size.
    void fitToTexts();
    /// The offline component set's GUI bridge of the held DTM; raises when there is none.
    std::shared_ptr<IUnknown> offlineBridge() const;

    std::string m_InvokeId;
    std::shared_ptr<platform::fdt::IDtm> m_Dtm;
    std::string m_Language;
    QSize m_creationSize;

    QLabel* picDevice = nullptr;
    QLineEdit* txtDevice = nullptr;
    QLabel* lblDescripition = nullptr;
    QLabel* picManufacturer = nullptr;
    QLineEdit* txtManufacturer = nullptr;
    QLineEdit* txtVersion = nullptr;
    QLineEdit* txtDDVersion = nullptr;
    QLineEdit* txtPlinthware = nullptr;
    QLineEdit* txtDevCode = nullptr;
    /// The translated labels of texts 21504 to 21511, in that order.
    QLabel* m_textLabels[8] = {};
    QLabel* m_builderLabel = nullptr;
    QLabel* m_toolLabel = nullptr;
    QFrame* m_band = nullptr;
    QFrame* m_lines[2] = {};
    /// Where each control of the page stands before its texts ask for more room.
    std::vector<std::pair<QWidget*, platform::ui::TwipsRect>> m_designPlaces;
};

} // namespace ctrl
