#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/StatusByteArray.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

class IDDComponents;
class IDDDebugTracer;
class IDDErrorHandler;

/// Everything the kernel, the database and the builtins tell a user interface: objects to show
/// or hide, DD errors, user messages, UI locks, life signals, the language and a trace object.
/// Members in slot order.
class IDDDTMGUI : public virtual com::IUnknown {
public:
    virtual void SetErrorHandler(const std::shared_ptr<IDDErrorHandler>& Handler) = 0;
    virtual std::shared_ptr<IDDErrorHandler> ErrorHandler() = 0;
    /// Attaches the component set; nullptr detaches.
    virtual void SetComponentModel(const std::shared_ptr<IDDComponents>& Model) = 0;
    virtual std::shared_ptr<IDDComponents> ComponentModel() = 0;
    /// Lower-case two-letter language code.
    virtual void SetLanguageID(const std::string& Language) = 0;
    virtual std::string LanguageID() = 0;
    /// A new trace object at every call.
    virtual std::shared_ptr<IDDDebugTracer> TraceObject() = 0;
    virtual void ShowObject(const WorkerDBEntry& DDObject) = 0;
    virtual void HideObject(const WorkerDBEntry& DDObject) = 0;
    /// Object error: text 1200 + ItemIndex of the string table.
    virtual void ObjectError(const WorkerDBEntry& DDObject, std::int32_t ItemIndex) = 0;
    virtual void ResponseCodeError(const StatusByteArray& StatusBytes,
                                   const DDTransactionDef& trans) = 0;
    virtual void EvaluationError(const std::string& ErrorMessage) = 0;
    /// The value a view holds for the entry; Null or Empty when there is none.
    virtual com::Variant GetObjectValue(const WorkerDBEntry& DDObject) = 0;
    /// Shows a message. `DisplayId` receives the id of the shown message; `Icon` is 16 critical,
    /// 32 question, 48 exclamation, 64 information, 80 question with input; `DelayTime` seconds
    /// (-1 waits for the user); `InputVar` (may be nullptr) receives the value the user enters.
    /// Answers 0 OK, -2 cancelled, -1 no dialog provider.
    virtual std::int32_t ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon,
                                         const std::string& Title, const std::string& Prompt,
                                         const std::string& HelpString, std::int32_t DelayTime,
                                         const std::shared_ptr<DDVariable>& InputVar) = 0;
    virtual void HideUserMessage(std::int32_t DisplayId) = 0;
    /// Code 1 database progress, 2 waiting for a synchronous command, 3 an asynchronous
    /// transaction finished (`SignalObject` then holds its DDTransactionDef).
    virtual void LifeSignal(std::int32_t LifeSignalCode, const com::Variant& SignalObject) = 0;
    virtual void StopCurrentEditing() = 0;
    /// Takes a UI lock; answers its id.
    virtual std::int32_t SetUILock() = 0;
    virtual bool IsUILocked() = 0;
    virtual void ReleaseUILock(std::int32_t IdLock) = 0;
};

} // namespace platform::hart
