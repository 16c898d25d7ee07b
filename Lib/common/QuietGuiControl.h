#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/IDDDTMGUI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lib {

/// A control registered with a GUI bridge that shows nothing of its own. Every IDDDTMGUI member
/// does nothing or answers a fixed value: no error handler, component set, language or trace
/// object is kept, no object value is known, a user message counts as acknowledged (0) without
/// being shown, and no UI lock is taken. The library's listeners on a bridge derive from it and
/// override the few members they act on, so that what they leave alone reads the same in each.
class QuietGuiControl : public platform::hart::IDDDTMGUI {
public:
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>&) override {}
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override { return nullptr; }
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {}
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override { return nullptr; }
    void SetLanguageID(const std::string&) override {}
    std::string LanguageID() override { return {}; }
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override { return nullptr; }
    void ShowObject(const platform::hart::WorkerDBEntry&) override {}
    void HideObject(const platform::hart::WorkerDBEntry&) override {}
    void ObjectError(const platform::hart::WorkerDBEntry&, std::int32_t) override {}
    void ResponseCodeError(const platform::hart::StatusByteArray&,
                           const platform::hart::DDTransactionDef&) override {}
    void EvaluationError(const std::string&) override {}
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry&) override {
        return {};
    }
    std::int32_t ShowUserMessage(std::int32_t&, std::int32_t, const std::string&,
                                 const std::string&, const std::string&, std::int32_t,
                                 const std::shared_ptr<platform::hart::DDVariable>&) override {
        return 0;
    }
    void HideUserMessage(std::int32_t) override {}
    void LifeSignal(std::int32_t, const platform::com::Variant&) override {}
    void StopCurrentEditing() override {}
    std::int32_t SetUILock() override { return 0; }
    bool IsUILocked() override { return false; }
    void ReleaseUILock(std::int32_t) override {}
};

} // namespace lib
