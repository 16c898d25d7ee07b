#include "Ctrl/container/PlinthCtlCompat.h"

#include "Lib/common/Tools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"

namespace ctrl::PlinthCtlCompat {

namespace {

std::string& defaultLanguage() noexcept {
    thread_local std::string language;
    return language;
}

} // namespace

std::string GetDefaultLanguage() {
    return defaultLanguage();
}

void SetDefaultLanguage(std::string_view Language) {
    defaultLanguage() = Language;
}

std::shared_ptr<lib::_Tools> ThreadTools() {
    thread_local std::shared_ptr<lib::_Tools> tools;
    if (!tools)
        tools = platform::com::CreateObjectAs<lib::_Tools>(lib::Tools::ProgID);
    return tools;
}

std::string LangText(std::string_view Text, std::string_view Language) {
    std::string language(Language);
    if (language.empty())
        language = GetDefaultLanguage();
    if (!language.empty() && language.front() == '|')
        language.erase(0, 1);
    return ThreadTools()->LangText(Text, platform::com::Variant(language));
}

std::string TranslateDefault(std::string_view Text) {
    return LangText(Text, {});
}

void resetThreadState() noexcept {
    defaultLanguage().clear();
}

} // namespace ctrl::PlinthCtlCompat
