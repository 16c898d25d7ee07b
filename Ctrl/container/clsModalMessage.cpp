#include "Ctrl/container/clsModalMessage.h"

#include "Ctrl/container/ModalMessageWindow.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDComponents.h"

#include <QApplication>

namespace ctrl {

using platform::com::ComError;
using platform::com::E_NOTIMPL;
using platform::com::ignoreErrors;

namespace {

constexpr std::string_view kSource = "clsModalMessage";

const platform::com::ClassRegistration kClass(std::string(clsModalMessage::ProgID),
                                              platform::com::factoryOf<clsModalMessage>());

[[noreturn]] void notImplemented(std::string_view member) {
    throw ComError(E_NOTIMPL, std::string(kSource),
                   "the message object does not support " + std::string(member));
}

} // namespace

clsModalMessage::clsModalMessage() = default;
clsModalMessage::~clsModalMessage() = default;

bool clsModalMessage::QueryClose() {
    for (const auto& open : m_openWindows)
        ignoreErrors([&] { open.window->Unload(); });
    PurgeUnloadedForms();
    return false;
}

void clsModalMessage::PurgeUnloadedForms() {
    std::erase_if(m_openWindows, [](const OpenWindow& open) { return open.window->Unloaded(); });
}

void clsModalMessage::SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>&) {
    notImplemented("ErrorHandler");
}

std::shared_ptr<platform::hart::IDDErrorHandler> clsModalMessage::ErrorHandler() {
    notImplemented("ErrorHandler");
}

void clsModalMessage::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_ComponentModel = Model;
    if (m_fdtDialog)
        m_fdtDialog->SetComponentModel(Model);
}

std::shared_ptr<platform::hart::IDDComponents> clsModalMessage::ComponentModel() {
    return m_ComponentModel.lock();
}

void clsModalMessage::SetLanguageID(const std::string& Language) {
    PlinthCtlCompat::SetDefaultLanguage("|" + Language);
}

std::string clsModalMessage::LanguageID() {
    notImplemented("LanguageID");
}

std::shared_ptr<platform::hart::IDDDebugTracer> clsModalMessage::TraceObject() {
    notImplemented("TraceObject");
}

void clsModalMessage::ShowObject(const platform::hart::WorkerDBEntry&) {
    notImplemented("ShowObject");
}

void clsModalMessage::HideObject(const platform::hart::WorkerDBEntry&) {
    notImplemented("HideObject");
}

void clsModalMessage::ObjectError(const platform::hart::WorkerDBEntry&, std::int32_t) {
    notImplemented("ObjectError");
}

void clsModalMessage::ResponseCodeError(const platform::hart::StatusByteArray&,
                                        const platform::hart::DDTransactionDef&) {
    notImplemented("ResponseCodeError");
}

void clsModalMessage::EvaluationError(const std::string&) {
    notImplemented("EvaluationError");
}

platform::com::Variant clsModalMessage::GetObjectValue(const platform::hart::WorkerDBEntry&) {
    notImplemented("GetObjectValue");
}

void clsModalMessage::LifeSignal(std::int32_t, const platform::com::Variant&) {
    notImplemented("LifeSignal");
}

std::int32_t
clsModalMessage::ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon,
                                 const std::string& Title, const std::string& Prompt,
                                 const std::string& HelpString, std::int32_t DelayTime,
                                 const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    // Held for the call: the owner may drop the provider or the set while the message waits.
    const auto dialog = std::dynamic_pointer_cast<lib::clsFdtDialogProvider>(m_fdtDialog);
    if (!dialog)
        return lib::kMessageAnswerNoProvider;
    std::shared_ptr<lib::CDDDTMGUI> gui;
    ignoreErrors([&] {
        if (const auto set = m_ComponentModel.lock())
            gui = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
    });

    if (Icon == lib::kMessageIconCritical) {
        std::shared_ptr<platform::fdt::IDtmEvents> events;
        std::string systemTag;
        ignoreErrors([&] {
            if (const auto provider = dialog->ModelProvider()) {
                systemTag = provider->systemTag();
                events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(
                    provider->ParentContainer());
            }
        });
        if (events)
            events->OnErrorMessage(systemTag, Prompt);
        return lib::kMessageAnswerCancelled;
    }

    // A process without widgets (a frame's command line) has nowhere to show it: the frame asks
    // its user instead, as it does for a DTM that may not open dialogs, so that no message is
    // answered unseen.
    if (!dialog->PrivateDialogsEnabled() ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return dialog->ShowUserMessage(DisplayId, Icon, Title, Prompt, HelpString, DelayTime,
                                       InputVar);
    if (gui) {
        if (const auto active = gui->ActiveControl())
            return active->ShowUserMessage(DisplayId, Icon, Title, Prompt, HelpString, DelayTime,
                                           InputVar);
        if (gui->InplaceAcknowledge())
            return lib::kMessageAnswerOk;
    }
    return ShowOwnMessageWindow(DisplayId, Icon, Title, Prompt, HelpString, DelayTime, InputVar);
}

std::int32_t
clsModalMessage::ShowOwnMessageWindow(std::int32_t& DisplayId, std::int32_t Icon,
                                      const std::string& Title, const std::string& Prompt,
                                      const std::string& HelpString, std::int32_t DelayTime,
                                      const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    const auto window = ModalMessageWindow::create();
    DisplayId = window->hWnd();
    m_openWindows.push_back({"H" + std::to_string(DisplayId), window.get()});
    const platform::com::ScopeExit closed([&] {
        std::erase_if(m_openWindows,
                      [&](const OpenWindow& open) { return open.window == window.get(); });
    });
    window->SetTopmost(true);
    window->CreateMsgBox(Icon, Title, Prompt, HelpString, DelayTime, InputVar);
    return window->answer();
}

void clsModalMessage::HideUserMessage(std::int32_t DisplayId) {
    const std::string key = "H" + std::to_string(DisplayId);
    for (const auto& open : m_openWindows)
        if (open.key == key)
            ignoreErrors([&] { open.window->Unload(); });
    PurgeUnloadedForms();
}

} // namespace ctrl
