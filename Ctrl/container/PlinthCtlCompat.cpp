#include "Ctrl/container/PlinthCtlCompat.h"

#include "Ctrl/paramview/ToolsModule.h"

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

std::string TranslateDefault(std::string_view Text) {
    return ToolsModule::GetLangText(Text, {});
}

void resetThreadState() noexcept {
    defaultLanguage().clear();
}

} // namespace ctrl::PlinthCtlCompat
