// The container as the GUI bridge sees it (IDDDTMGUI): binding to a component set with the
// registry settings and the header control, the language, user messages, and the members it
// passes on to the header control and its views.
#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "platform/fdt/IDtm.h"

#include "Ctrl/container/ContainerSettings.h"
#include "Ctrl/container/ModalMessageWindow.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/KernelInformation.h"

#include <QApplication>
#include <QWidget>

namespace ctrl {

namespace {

constexpr std::string_view kHeaderControlName = "ManufacturerSpecHeader";

} // namespace

// ---- binding --------------------------------------------------------------------------------

void ctrlGUIContainer::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    // Null is the way to release the set. FetchOnlineStateVariable() follows either branch, so it
    // runs once m_ComponentModel has been set or cleared. When bind() or unbind() throws, it is
    // not reached.
    if (Model)
        bind(Model);
    else
        unbind();
    FetchOnlineStateVariable();
}

// The bridge is checked before anything changes: a set whose DDGUI() is null or of another class
// ends in kTypeMismatch, with no registration made and no member touched.
void ctrlGUIContainer::bind(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    auto gui = std::dynamic_pointer_cast<lib::CDDDTMGUI>(Model->DDGUI());
    if (!gui)
        throw ComError(kTypeMismatch, "ctrlGUIContainer",
                       "the component set's GUI bridge is no CDDDTMGUI");
    // shared_from_this() throws unless a shared_ptr already owns the container, so binding cannot
    // happen from its constructor or on a stack object.
    gui->RegisterCtrl(shared_from_this());
    const std::string ddFileName = Model->KernelInformation()->DDFileName();

    // Nothing the registry holds can keep the container from binding.
    const ContainerSettings settings = ContainerSettings::read(ddFileName);
    m_BottomBarStyle = settings.bottomBarStyle;
    m_UseConnectionMenu = settings.useConnectionMenu;
    m_UseErrorHandler = settings.useErrorHandler;
    // Cleared first because ignoreErrors swallows a failing search; otherwise the answer from an
    // earlier binding would stand. openHelp() reads this flag to choose between the located file
    // and m_ExternalHelpFile.
    m_HelpAvailable = false;
    ignoreErrors([&] { m_HelpAvailable = !LocateHelpFile().empty(); });
    // An empty setting means there is no header control, and a failing Add leaves the pointer
    // unassigned. That is why each use of m_HeaderControl tests it for null first.
    if (!settings.headerControl.empty())
        ignoreErrors(
            [&] { m_HeaderControl = &m_controls.Add(settings.headerControl, kHeaderControlName); });

    m_LockUpdate = gui->LockUpdate();
    m_ComponentModel = Model;
}

// Without a set this returns at once, so passing null twice in a row does no harm. The set is let
// go last, after the bridge has been dealt with.
void ctrlGUIContainer::unbind() {
    if (!m_ComponentModel)
        return;
    const auto gui = bridge();
    // Keeps the container alive to the end of this method even if the bridge gives up its own
    // reference while unregistering.
    const auto self = shared_from_this();
    bool failed = false;
    // With m_UseErrorHandler an error is noted and the next step still runs; without it the error
    // leaves unbind() before the members are reset. The call stands left of the || on purpose: the
    // other way round, one failure would short-circuit and skip the later actions.
    const auto step = [&](auto&& action) {
        if (m_UseErrorHandler)
            failed = !ignoreErrors(action) || failed;
        else
            action();
    };
    // The active role is given up only if this container holds it; another active control is left
    // alone. The cast makes both sides of the comparison pointers to the same interface.
    step([&] {
        if (gui->ActiveControl().get() == static_cast<platform::hart::IDDDTMGUI*>(this))
            gui->SetActiveControl(nullptr);
    });
    step([&] { gui->UnregisterCtrl(self); });
    if (failed)
        gui->UnregisterCtrl(nullptr);

    if (m_OnlineFunction)
        if (const auto manager = std::dynamic_pointer_cast<lib::IGuiManager>(gui))
            manager->ObservedDataChangeEvent();
    m_OnlineStateVariable.reset();
    m_ComponentModel.reset();
}

// ---- language -------------------------------------------------------------------------------

void ctrlGUIContainer::SetLanguageID(const std::string& Language) {
    // The language goes to the header control and the views first, then becomes the default, and
    // only then are the container's own texts translated and the data refreshed. The refresh at
    // the end relies on the sites having been given the new language.
    m_LanguageCode = Language;
    if (m_HeaderControl)
        interfaceOf<platform::hart::IDDDTMGUI>(*m_HeaderControl)->SetLanguageID(Language);
    for (platform::ui::Extender* site : m_Views)
        interfaceOf<platform::hart::IDDDTMGUI>(*site)->SetLanguageID(Language);
    // Stored with a leading bar, which LanguageID() takes off again: "DE" is kept as "|DE" and
    // read back as "DE".
    PlinthCtlCompat::SetDefaultLanguage("|" + Language);
    // A page shown already is looked for again in the new language.
    if (m_OnlineStatePrepared) {
        CloseOnlineStatePage();
        // If the business object is no IFdtModelProvider, the page stays closed and this picture
        // remains visible.
        picOnlineState->show();
        if (const auto provider =
                std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject))
            OpenOnlineStatePage(*provider);
    }

    // Each caption is translated from the title in m_ViewTitles, found through the tab's tag, not
    // from the caption on display. That one is already in the previous language, so a second
    // switch would start from the wrong text.
    for (int i = 0; i < tabSelection->count(); ++i)
        trapped([&] {
            const std::string key = tabSelection->Key(i);
            const std::string tag = tabSelection->Tag(key);
            tabSelection->SetCaption(key, TranslateText(m_ViewTitles.item(tag)));
        });
    trapped([&] {
        const auto tools = PlinthCtlCompat::ThreadTools();
        picOnlineState->setToolTip(QString::fromStdString(
            TranslateText(tools->AccessStandardString(lib::idStrOnlineDialog).toString())));
    });
    if (m_OnlineStateVariable)
        trapped([&] {
            // The offline state has a fixed standard text; for other icons the text is the display
            // string of the online state variable.
            const auto& cell = m_SmallBarObject->StatusCell();
            const auto tools = PlinthCtlCompat::ThreadTools();
            if (cell->StatusIcon() == csiOffline)
                cell->SetText(TranslateText(
                    tools->AccessStandardString(lib::idVarOnlineModeOffline).toString()));
            else
                cell->SetText(
                    TranslateText(tools->GetVariableDisplayString(*m_OnlineStateVariable)));
            // Taken from the cell after its text is set, so tooltip and cell agree in both cases.
            m_SmallBarObject->StatusCellHost().SetToolTipText(cell->text());
        });
    if (m_HeaderControl)
        trapped([&] { interfaceOf<lib::IGuiCtrl>(*m_HeaderControl)->RefreshAllData(); });
    for (platform::ui::Extender* site : m_Views)
        trapped([&] { interfaceOf<lib::IGuiCtrl>(*site)->RefreshAllData(); });
    trapped([&] { UpdateBarToolTips(); });
}

// Reads the shared default, not m_LanguageCode. The empty case needs its own answer because
// substr(1) on an empty string throws.
std::string ctrlGUIContainer::LanguageID() {
    const std::string language = PlinthCtlCompat::GetDefaultLanguage();
    return language.empty() ? std::string() : language.substr(1);
}

// ---- what the container passes on -----------------------------------------------------------

void ctrlGUIContainer::HideObject(const platform::hart::WorkerDBEntry& DDObject) {
    // Goes to the header control and m_Views only; the modules in m_SdkViews are not told.
    if (m_HeaderControl)
        interfaceOf<platform::hart::IDDDTMGUI>(*m_HeaderControl)->HideObject(DDObject);
    for (platform::ui::Extender* site : m_Views)
        interfaceOf<platform::hart::IDDDTMGUI>(*site)->HideObject(DDObject);
}

void ctrlGUIContainer::StopCurrentEditing() {
    if (m_HeaderControl)
        interfaceOf<platform::hart::IDDDTMGUI>(*m_HeaderControl)->StopCurrentEditing();
    for (platform::ui::Extender* site : m_Views)
        interfaceOf<platform::hart::IDDDTMGUI>(*site)->StopCurrentEditing();
}

// Asks the visible views only, not the header control. The loop does not stop at the first hit, so
// the last answer that is not null wins: 5, null, 7 gives 7. Null comes back when no view has a
// value.
Variant ctrlGUIContainer::GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) {
    Variant result = Variant::null();
    for (platform::ui::Extender* site : m_Views) {
        if (!site->Visible())
            continue;
        Variant answer = interfaceOf<platform::hart::IDDDTMGUI>(*site)->GetObjectValue(DDObject);
        if (!answer.isNull())
            result = std::move(answer);
    }
    return result;
}

void ctrlGUIContainer::ObjectError(const platform::hart::WorkerDBEntry& /*DDObject*/,
                                   std::int32_t /*ItemIndex*/) {
    throw ComError(E_NOTIMPL, "", "");
}

void ctrlGUIContainer::ResponseCodeError(const platform::hart::StatusByteArray& /*StatusBytes*/,
                                         const platform::hart::DDTransactionDef& /*trans*/) {
    throw ComError(E_NOTIMPL, "", "");
}

// DoPrint() and setDefaultValues() report their errors through the bridge's EvaluationError(), not
// through this one, which refuses like the two members above.
void ctrlGUIContainer::EvaluationError(const std::string& /*ErrorMessage*/) {
    throw ComError(E_NOTIMPL, "", "");
}

// ---- user messages --------------------------------------------------------------------------

std::int32_t
ctrlGUIContainer::ShowUserMessage(std::int32_t& /*DisplayId*/, std::int32_t Icon,
                                  const std::string& Title, const std::string& Prompt,
                                  const std::string& HelpString, std::int32_t DelayTime,
                                  const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    // Noted before the message window exists, as that window may become the active one itself.
    // HideUserMessage() uses it to return the focus.
    m_windowBeforeMessage = QApplication::activeWindow();
    const auto window = ModalMessageWindow::create();
    // A message shown while this one waits takes the reference; when it returns, this one
    // answers as hidden.
    m_MessageWindow = window.get();
    window->CreateMsgBox(Icon, Title, Prompt, HelpString, DelayTime, InputVar);
    // The reference is also null when HideUserMessage() has unloaded the window in the meantime;
    // the caller then gets kCancelled rather than an answer the user never gave.
    if (!m_MessageWindow)
        return ModalMessageWindow::kCancelled;
    m_MessageWindow = nullptr;
    return window->answer();
}

// The id is ignored: whichever window m_MessageWindow refers to is hidden. The focus is handed
// back even when no message is open.
void ctrlGUIContainer::HideUserMessage(std::int32_t /*DisplayId*/) {
    if (m_MessageWindow) {
        // The reference is dropped only after Unload() has returned without an error. If it fails,
        // the window stays known, so ShowUserMessage() can still read its answer and a later call
        // can try again.
        bool unloaded = false;
        ignoreErrors([&] {
            m_MessageWindow->Unload();
            unloaded = true;
        });
        if (unloaded)
            m_MessageWindow = nullptr;
    }
    // An SDK module in the window the message came from gets the focus back.
    QWidget* before = m_windowBeforeMessage.data();
    for (platform::ui::Extender* site : m_SdkViews)
        ignoreErrors([&] {
            QWidget* module = site->window();
            // Modules outside the earlier window, or hidden ones, are passed over. With several
            // that qualify, the last one ends up asked for the focus.
            if (before && module && before->isAncestorOf(module) && site->Visible())
                module->setFocus();
        });
}

} // namespace ctrl
