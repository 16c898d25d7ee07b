#pragma once

#include "Lib/common/interfaces/IMessageObject.h"
#include "platform/hart/IDDDTMGUI.h"

#include <memory>
#include <optional>
#include <string>

namespace lib {

/// Stands in for the control library's message object until a message needs it. The control
/// library brings the widget toolkit with it, which a frame that never shows a message (an upload
/// from a command line) should not have to load. What the business object sets before then is
/// kept and handed to the message object when it is created: at the first message, or at the first
/// call after someone else loaded the library (a user interface being opened), so that the
/// library's default language is the DTM's by the time its controls read it.
///
/// Where the control library is not installed, or cannot be loaded (it or the toolkit it links is
/// damaged or missing), its messages still reach the user: they go the way the message object
/// sends them when the DTM may not open dialogs, to the frame through the dialog provider (a
/// critical one as the frame's error message). A library that is there but fails to load is named
/// to the frame with the reason, once.
class DeferredMessageObject : public platform::hart::IDDDTMGUI, public IMessageObject {
public:
    explicit DeferredMessageObject(std::string progId);

    /// The message object, once created; nullptr before.
    std::shared_ptr<platform::hart::IDDDTMGUI> created() const { return m_object; }

    // IMessageObject
    std::shared_ptr<platform::hart::IDDDTMGUI> fdtDialog() const override { return m_fdtDialog; }
    void SetFdtDialog(std::shared_ptr<platform::hart::IDDDTMGUI> provider) override;

    // IDDDTMGUI: what the message object shows or answers creates it; the setters are kept.
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& Handler) override;
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override;
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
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
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    /// Before the message object exists no message of it can be open: nothing to hide.
    void HideUserMessage(std::int32_t DisplayId) override;
    void LifeSignal(std::int32_t LifeSignalCode,
                    const platform::com::Variant& SignalObject) override;
    void StopCurrentEditing() override;
    std::int32_t SetUILock() override;
    bool IsUILocked() override;
    void ReleaseUILock(std::int32_t IdLock) override;

private:
    /// The message object, created now if need be with what was kept. Raises what creating it
    /// raises.
    platform::hart::IDDDTMGUI& object();
    /// The message object when it exists or its library is loaded already; nullptr otherwise.
    platform::hart::IDDDTMGUI* objectIfLoaded();
    /// The message object, created now if need be; nullptr when the control library cannot give
    /// one, which is then not tried again.
    platform::hart::IDDDTMGUI* objectIfAvailable();
    /// Shows a message through the frame, as the message object does when the DTM may not open
    /// dialogs of its own.
    std::int32_t showThroughFrame(std::int32_t& DisplayId, std::int32_t Icon,
                                  const std::string& Title, const std::string& Prompt,
                                  const std::string& HelpString, std::int32_t DelayTime,
                                  const std::shared_ptr<platform::hart::DDVariable>& InputVar);

    std::string m_progId;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_object;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_fdtDialog;
    std::weak_ptr<platform::hart::IDDComponents> m_model;
    bool m_modelSet = false;
    std::optional<std::string> m_language;
    /// Why the control library gave no message object; nullopt while it was not asked or gave one.
    std::optional<std::string> m_loadFailure;
    /// The control library was there but did not load: the frame hears why at the first message.
    bool m_tellLoadFailure = false;
};

} // namespace lib
