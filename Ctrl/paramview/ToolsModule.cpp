#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Lib/common/Tools.h"
#include "platform/com/ClassRegistry.h"

namespace ctrl::ToolsModule {

std::shared_ptr<lib::_Tools> ThreadTools() {
    thread_local std::shared_ptr<lib::_Tools> tools;
    if (!tools)
        tools = platform::com::CreateObjectAs<lib::_Tools>(lib::Tools::ProgID);
    return tools;
}

std::string GetLangText(std::string_view Text, std::string_view Language) {
    std::string language(Language);
    if (language.empty())
        language = PlinthCtlCompat::GetDefaultLanguage();
    if (!language.empty() && language.front() == '|')
        language.erase(0, 1);
    return ThreadTools()->LangText(Text, Variant(language));
}

} // namespace ctrl::ToolsModule
