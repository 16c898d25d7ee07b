#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/IMessageObject.h"
#include "platform/hart/IDDDTMGUI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ctrl {

class ModalMessageWindow;

/// The windowless message object of the business object: the GUI bridges of both component sets
/// hand it their user messages, and it decides where each one goes. A critical message (icon 16)
/// goes to the frame as an error message. With private dialogs the focused user-interface
/// container shows the message, or, when no container has the focus, a topmost window of this
/// object; without them the dialog provider sends it to the frame as an FDT dialog.
class clsModalMessage : public platform::hart::IDDDTMGUI, public lib::IMessageObject {
public:
    static constexpr std::string_view ProgID = lib::kMessageObjectProgID;

    clsModalMessage();
    ~clsModalMessage() override;

    // Class members
    std::string DTMTitle() const { return m_DTMTitle; }
    void SetDTMTitle(const std::string& title) { m_DTMTitle = title; }
    /// The dialog provider (the business object's clsFdtDialogProvider); nullptr until set.
    std::shared_ptr<platform::hart::IDDDTMGUI> fdtDialog() const override { return m_fdtDialog; }
    void SetFdtDialog(std::shared_ptr<platform::hart::IDDDTMGUI> provider) override {
        m_fdtDialog = std::move(provider);
    }
    /// Closes every open window of this object; answers false.
    bool QueryClose();
    /// Whether one of this object's own message windows is open.
    bool AnyWindowOpen() const { return !m_openWindows.empty(); }

    // IDDDTMGUI
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& Handler) override;
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override;
    /// Stores the set and hands it (also nullptr) on to the dialog provider.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    /// "de" makes "|de" the control library's default language.
    void SetLanguageID(const std::string& Language) override;
    std::string LanguageID() override;
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override;
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Answers 0 acknowledged, -2 cancelled, closed or sent to the frame as an error message,
    /// -1 without a dialog provider (nothing is shown then). `DisplayId` receives the id of this
    /// object's window when one shows the message; in a process without widgets, where no window
    /// can show it, the message counts as acknowledged. Failures of the frame, the focused
    /// container or the dialog provider go to the caller.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    /// Closes this object's window with that id; its ShowUserMessage answers -2.
    void HideUserMessage(std::int32_t DisplayId) override;
    void LifeSignal(std::int32_t LifeSignalCode,
                    const platform::com::Variant& SignalObject) override;
    void StopCurrentEditing() override {}
    std::int32_t SetUILock() override { return 0; }
    bool IsUILocked() override { return false; }
    void ReleaseUILock(std::int32_t /*IdLock*/) override {}

private:
    std::int32_t ShowOwnMessageWindow(std::int32_t& DisplayId, std::int32_t Icon,
                                      const std::string& Title, const std::string& Prompt,
                                      const std::string& HelpString, std::int32_t DelayTime,
                                      const std::shared_ptr<platform::hart::DDVariable>& InputVar);
    /// Drops the windows that have been unloaded from the open windows.
    void PurgeUnloadedForms();

    /// One window of this object, under "H" and its handle; owned by the ShowOwnMessageWindow
    /// that waits for it, which takes it out of the list when it returns.
    struct OpenWindow {
        std::string key;
        ModalMessageWindow* window;
    };

    std::string m_DTMTitle;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_fdtDialog;
    // Weak: the set owns the GUI bridges that hold this object.
    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::vector<OpenWindow> m_openWindows;
};

} // namespace ctrl
