/*
 * Fills placeholders by jumping from one '$' to the next, so a placeholder must itself begin with
 * '$' to be found.
 */
#include "Lib/fdtxml/TemplateFill.h"

namespace lib {

std::string FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto dollar = text.find('$', pos);
        // With no '$' left, the count is huge and substr cuts it to the remaining text.
        out.append(text.substr(pos, dollar - pos));
        if (dollar == std::string_view::npos)
            break;
        pos = dollar;
        const TemplateValue* match = nullptr;
        // Of two equally long matches the first listed stays.
        for (const auto& value : values)
            if (!value.first.empty() && text.substr(pos).starts_with(value.first) &&
                (!match || value.first.size() > match->first.size()))
                match = &value;
        if (match) {
            out.append(match->second);
            pos += match->first.size();
        } else {
            // A '$' that starts no placeholder is ordinary text.
            out.push_back('$');
            ++pos;
        }
    }
    return out;
}

} // namespace lib
