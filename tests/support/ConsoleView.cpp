#include "tests/support/ConsoleView.h"

#include "Lib/common/modDDPrintF.h"
#include "frame/ConsoleText.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cmath>

namespace testsupport {

namespace {

constexpr std::int32_t kNoDialog = -1;

} // namespace

ConsoleView::ConsoleView(std::ostream& messages, std::ostream* progress, std::string language)
    : m_messages(messages), m_progress(progress), m_language(std::move(language)) {}

std::string ConsoleView::shown(const std::string& text) const {
    return frame::consoleText(lib::SelectLanguageText(
        text, platform::com::Variant(m_language.empty() ? "en" : m_language)));
}

void ConsoleView::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    if (!m_progress || DDObject.ObjectDefinition().Kind() != platform::hart::DDObjectKind::Variable)
        return;
    const auto& name = DDObject.ObjectDefinition().Name();
    const auto& value = DDObject.MakeVariable().Value();
    if (name == "__TSY__ProgressTitle") {
        m_title = shown(value.toString());
    } else if (name == "__TSY__ProgressValue") {
        // The bridge also shows the old value before a new one is stored, and the end of the
        // transfer writes -1: only progress made is shown.
        const double percent = value.toDouble();
        const int whole = static_cast<int>(std::floor(percent));
        if (percent > 0 && whole != m_shown) {
            *m_progress << m_title << ": " << whole << "%\n";
            m_shown = whole;
        }
    }
}

std::int32_t ConsoleView::ShowUserMessage(std::int32_t& DisplayId, std::int32_t /*Icon*/,
                                          const std::string& Title, const std::string& Prompt,
                                          const std::string& /*HelpString*/,
                                          std::int32_t /*DelayTime*/,
                                          const std::shared_ptr<platform::hart::DDVariable>&) {
    m_messages << "message: " << shown(Title) << "\n" << shown(Prompt) << "\n";
    DisplayId = ++m_lastDisplayId;
    return kNoDialog;
}

void ConsoleView::EvaluationError(const std::string& message) {
    m_messages << "error: " << shown(message) << "\n";
}

platform::com::Variant ConsoleView::GetObjectValue(const platform::hart::WorkerDBEntry&) {
    return platform::com::Variant::null();
}

} // namespace testsupport
