#include "frame/ParameterEdits.h"

#include "frame/DtmInstance.h"
#include "frame/ParameterDocument.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <utility>

namespace frame {

std::optional<std::vector<ParameterEdit>> parseEdits(const std::vector<std::string>& arguments,
                                                     std::string& bad) {
    std::vector<ParameterEdit> edits;
    for (const auto& argument : arguments) {
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            bad = argument;
            return std::nullopt;
        }
        edits.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    return edits;
}

std::string editedDocument(const ParameterDocument& document,
                           const std::vector<ParameterEdit>& edits) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& edit : edits)
        values.emplace_back(edit.name, edit.value);
    return document.changed(values);
}

void applyEdits(DtmInstance& dtm, const std::vector<ParameterEdit>& edits) {
    if (edits.empty())
        return;
    const auto document = editedDocument(dtm.parameters(), edits);
    std::string refusal;
    if (dtm.setParameters(document, &refusal))
        return;
    // A refusal that names an edited variable is about its value; any other is the DTM's.
    const bool aboutAValue = std::any_of(edits.begin(), edits.end(), [&](const auto& edit) {
        return platform::com::foldCase(refusal).find(platform::com::foldCase(edit.name)) !=
               std::string::npos;
    });
    // Its first message says why; the ones after it that it failed.
    throw platform::com::ComError(
        aboutAValue ? platform::com::E_INVALIDARG : platform::com::E_FAIL, "fdtframe",
        "the DTM refused the edits" +
            (refusal.empty() ? std::string() : ": " + refusal.substr(0, refusal.find('\n'))));
}

std::string editedLines(DtmInstance& dtm, const std::vector<ParameterEdit>& edits) {
    const auto document = dtm.parameters();
    std::vector<const DocumentVariable*> shown;
    std::string lines;
    for (const auto& edit : edits)
        if (const auto* variable = document.find(edit.name);
            variable && std::find(shown.begin(), shown.end(), variable) == shown.end()) {
            shown.push_back(variable);
            lines += variable->line() + "\n";
        }
    return lines;
}

} // namespace frame
