#pragma once

#include "platform/hart/IDDDTMGUI.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace frame {

/// A control on a GUI bridge for a command-line tool, where nobody sits at a screen: every
/// message the DTM raises is written as one line of text ("TITLE: PROMPT", in the control's
/// language) on the stream it is given and answered as a frame without dialogs answers (-1),
/// so that a failure a message reports stays a failure instead of reading as acknowledged. The
/// rest of a control's duties (values on screen, editing, locks, error reports) do not arise on
/// a command line and do nothing. A tool derives from it and overrides what it shows.
class TextControl : public platform::hart::IDDDTMGUI {
public:
    /// Writes messages on `messages`, which must outlive the control.
    TextControl(std::ostream& messages, std::string language)
        : m_messages(messages), m_language(std::move(language)) {}

    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;

    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>&) override {}
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override { return nullptr; }
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {}
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override { return nullptr; }
    void SetLanguageID(const std::string& Language) override { m_language = Language; }
    std::string LanguageID() override { return m_language; }
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override { return nullptr; }
    void ShowObject(const platform::hart::WorkerDBEntry&) override {}
    void HideObject(const platform::hart::WorkerDBEntry&) override {}
    void ObjectError(const platform::hart::WorkerDBEntry&, std::int32_t) override {}
    void ResponseCodeError(const platform::hart::StatusByteArray&,
                           const platform::hart::DDTransactionDef&) override {}
    void EvaluationError(const std::string&) override {}
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry&) override;
    void HideUserMessage(std::int32_t) override {}
    void LifeSignal(std::int32_t, const platform::com::Variant&) override {}
    void StopCurrentEditing() override {}
    std::int32_t SetUILock() override { return 0; }
    bool IsUILocked() override { return false; }
    void ReleaseUILock(std::int32_t) override {}

protected:
    /// The language the control shows texts in (English while empty).
    const std::string& language() const noexcept { return m_language; }

private:
    std::ostream& m_messages;
    std::string m_language;
    std::int32_t m_lastDisplayId = 0;
};

} // namespace frame
