#include "frame/TextControl.h"

#include "frame/ValueText.h"

#include "platform/com/Variant.h"

namespace frame {

namespace {
/// What a frame without dialogs answers to a message.
constexpr std::int32_t kNoDialog = -1;
} // namespace

std::int32_t TextControl::ShowUserMessage(std::int32_t& DisplayId, std::int32_t /*Icon*/,
                                          const std::string& Title, const std::string& Prompt,
                                          const std::string& /*HelpString*/,
                                          std::int32_t /*DelayTime*/,
                                          const std::shared_ptr<platform::hart::DDVariable>&) {
    m_messages << shownText(Title, m_language) << ": " << shownText(Prompt, m_language) << "\n";
    DisplayId = ++m_lastDisplayId;
    return kNoDialog;
}

platform::com::Variant TextControl::GetObjectValue(const platform::hart::WorkerDBEntry&) {
    return platform::com::Variant::null();
}

} // namespace frame
