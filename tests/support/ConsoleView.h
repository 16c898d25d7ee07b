#pragma once

#include "Lib/common/QuietGuiControl.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace testsupport {

/// What a GUI bridge would show in a window, as lines of text on a console: the user messages
/// and evaluation errors the DTM raises (in the user's language, on `messages`) and, when a
/// `progress` stream is given, the progress of a running transfer, once per whole percent
/// ("<title>: <n>%"). Nobody can answer a message here, so it answers as a frame without dialogs
/// does (-1): a failure a message reports then stays a failure instead of reading as
/// acknowledged. The rest of a view's duties (editing, values on screen, locks) do not arise on a
/// command line. Serves as a control registered with a bridge and as a bridge's message control.
class ConsoleView : public lib::QuietGuiControl {
public:
    ConsoleView(std::ostream& messages, std::ostream* progress, std::string language);

    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    void EvaluationError(const std::string& message) override;

    void SetLanguageID(const std::string& Language) override { m_language = Language; }
    std::string LanguageID() override { return m_language; }
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry&) override;

protected:
    /// The language the view shows texts in (English while empty).
    const std::string& language() const noexcept { return m_language; }

private:
    /// A text of the DTM as the console shows it: the user's language, plain line breaks.
    std::string shown(const std::string& text) const;

    std::ostream& m_messages;
    std::ostream* m_progress;
    std::string m_language;
    std::string m_title;
    int m_shown = -1;
    std::int32_t m_lastDisplayId = 0;
};

} // namespace testsupport
