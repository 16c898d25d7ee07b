/*
 * Puts off creating the object named by a program id until a call needs it, and keeps what is set
 * on it until then. The calls fall into three groups: those that need the object create it through
 * object(), the kept setters pass their value on only where the object exists or its class is
 * registered, and the rest answer for it while it is absent. User messages take a fourth way:
 * objectIfAvailable() tries creation until it has failed once, and after that showThroughFrame()
 * sends them to the frame. The members are filled in one order throughout: a setter first keeps
 * its value, then looks for the object, because object() reads the kept values while it sets up a
 * new one.
 */
#include "Lib/dtm/DeferredMessageObject.h"

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDComponents.h"

#include <utility>

namespace lib {

DeferredMessageObject::DeferredMessageObject(std::string progId) : m_progId(std::move(progId)) {}

platform::hart::IDDDTMGUI& DeferredMessageObject::object() {
    if (!m_object) {
        auto object = platform::com::CreateObjectAs<platform::hart::IDDDTMGUI>(m_progId);
        // Not each class behind the program id need offer IMessageObject; one that does gets the
        // dialog provider before the language and the model.
        if (const auto message = std::dynamic_pointer_cast<IMessageObject>(object))
            message->SetFdtDialog(m_fdtDialog);
        if (m_language)
            object->SetLanguageID(*m_language);
        // m_modelSet tells a model that was never set from one set to null. The model is held
        // weakly, so a set that has gone meanwhile is handed on as nullptr.
        if (m_modelSet)
            object->SetComponentModel(m_model.lock());
        // Stored only once it is fully set up: if a setter above raises, m_object stays empty and
        // the next call starts afresh.
        m_object = std::move(object);
    }
    return *m_object;
}

platform::hart::IDDDTMGUI* DeferredMessageObject::objectIfLoaded() {
    // The registry is asked first so that this call does not itself bring the library in.
    if (!m_object && platform::com::ClassRegistry::instance().isRegistered(m_progId))
        return objectIfAvailable();
    return m_object.get();
}

platform::hart::IDDDTMGUI* DeferredMessageObject::objectIfAvailable() {
    // After a failure this gives nullptr without a new attempt, unless a call that goes straight
    // to object() has succeeded since.
    if (m_object || m_loadFailure)
        return m_object.get();
    // A library the registry does not lead to is not installed: a frame without user interface.
    // One that is there and still fails is damaged, which the frame is told.
    const bool installed = platform::com::ClassRegistry::instance().isCreatable(m_progId);
    // The error is kept rather than passed on, so a message can still take the way through the
    // frame.
    trapErrors([&] { object(); },
               [&](const ComError& error) {
                   m_loadFailure = error.description();
                   m_tellLoadFailure = installed;
               });
    return m_object.get();
}

std::int32_t DeferredMessageObject::showThroughFrame(
    std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title, const std::string& Prompt,
    const std::string& HelpString, std::int32_t DelayTime,
    const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    const auto provider = std::dynamic_pointer_cast<clsFdtDialogProvider>(m_fdtDialog);
    // Leaves before the load failure is told, so that notice stays due for a later message that
    // finds a provider.
    if (!provider)
        return kMessageAnswerNoProvider;
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    std::string systemTag;
    // The frame's events are optional here: if they cannot be reached, a message that is not
    // critical still goes to the provider.
    ignoreErrors([&] {
        if (const auto model = provider->ModelProvider()) {
            systemTag = model->systemTag();
            events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(model->ParentContainer());
        }
    });
    // Clearing the flag within the test lets the notice go out at most once. m_loadFailure has a
    // value whenever the flag is true, as both are set together.
    if (std::exchange(m_tellLoadFailure, false) && events)
        events->OnErrorMessage(systemTag,
                               "The DTM's message windows cannot be shown: " + *m_loadFailure +
                                   ". Its messages are put to the frame.");
    if (Icon == kMessageIconCritical) {
        if (events)
            events->OnErrorMessage(systemTag, Prompt);
        // A critical message is not put to the provider, so there is no user's answer to return;
        // the caller gets the cancelled one.
        return kMessageAnswerCancelled;
    }
    return provider->ShowUserMessage(DisplayId, Icon, Title, Prompt, HelpString, DelayTime,
                                     InputVar);
}

void DeferredMessageObject::SetFdtDialog(std::shared_ptr<platform::hart::IDDDTMGUI> provider) {
    // Kept before objectIfLoaded() runs, since that call may create the object, which then takes
    // the provider from m_fdtDialog.
    m_fdtDialog = provider;
    if (objectIfLoaded())
        if (const auto message = std::dynamic_pointer_cast<IMessageObject>(m_object))
            message->SetFdtDialog(std::move(provider));
}

void DeferredMessageObject::SetErrorHandler(
    const std::shared_ptr<platform::hart::IDDErrorHandler>& Handler) {
    // Not kept as the model and the language are: setting a handler creates the object, and raises
    // if that fails.
    object().SetErrorHandler(Handler);
}

std::shared_ptr<platform::hart::IDDErrorHandler> DeferredMessageObject::ErrorHandler() {
    return object().ErrorHandler();
}

void DeferredMessageObject::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_model = Model;
    m_modelSet = true;
    if (const auto loaded = objectIfLoaded())
        loaded->SetComponentModel(Model);
    else if (m_fdtDialog)
        // As the message object does: the provider shows messages for the same set.
        m_fdtDialog->SetComponentModel(Model);
}

std::shared_ptr<platform::hart::IDDComponents> DeferredMessageObject::ComponentModel() {
    // Answers from the kept model without creating anything; nullptr if none was set or the set no
    // longer exists.
    return m_object ? m_object->ComponentModel() : m_model.lock();
}

void DeferredMessageObject::SetLanguageID(const std::string& Language) {
    m_language = Language;
    if (const auto loaded = objectIfLoaded())
        loaded->SetLanguageID(Language);
}

std::string DeferredMessageObject::LanguageID() {
    return object().LanguageID();
}

std::shared_ptr<platform::hart::IDDDebugTracer> DeferredMessageObject::TraceObject() {
    return object().TraceObject();
}

void DeferredMessageObject::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    object().ShowObject(DDObject);
}

void DeferredMessageObject::HideObject(const platform::hart::WorkerDBEntry& DDObject) {
    object().HideObject(DDObject);
}

void DeferredMessageObject::ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                                        std::int32_t ItemIndex) {
    object().ObjectError(DDObject, ItemIndex);
}

void DeferredMessageObject::ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                                              const platform::hart::DDTransactionDef& trans) {
    object().ResponseCodeError(StatusBytes, trans);
}

void DeferredMessageObject::EvaluationError(const std::string& ErrorMessage) {
    object().EvaluationError(ErrorMessage);
}

platform::com::Variant
DeferredMessageObject::GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) {
    return object().GetObjectValue(DDObject);
}

std::int32_t DeferredMessageObject::ShowUserMessage(
    std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title, const std::string& Prompt,
    const std::string& HelpString, std::int32_t DelayTime,
    const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    if (const auto available = objectIfAvailable())
        return available->ShowUserMessage(DisplayId, Icon, Title, Prompt, HelpString, DelayTime,
                                          InputVar);
    return showThroughFrame(DisplayId, Icon, Title, Prompt, HelpString, DelayTime, InputVar);
}

void DeferredMessageObject::HideUserMessage(std::int32_t DisplayId) {
    if (m_object)
        m_object->HideUserMessage(DisplayId);
}

void DeferredMessageObject::LifeSignal(std::int32_t LifeSignalCode,
                                       const platform::com::Variant& SignalObject) {
    object().LifeSignal(LifeSignalCode, SignalObject);
}

void DeferredMessageObject::StopCurrentEditing() {
    if (m_object)
        m_object->StopCurrentEditing();
}

std::int32_t DeferredMessageObject::SetUILock() {
    // Before the message object exists it shows nothing that a lock could hold: no lock (0).
    return m_object ? m_object->SetUILock() : 0;
}

bool DeferredMessageObject::IsUILocked() {
    return m_object && m_object->IsUILocked();
}

void DeferredMessageObject::ReleaseUILock(std::int32_t IdLock) {
    // Without the object SetUILock() gave out no lock, so there is nothing to release.
    if (m_object)
        m_object->ReleaseUILock(IdLock);
}

} // namespace lib
