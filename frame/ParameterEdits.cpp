#include "frame/ParameterEdits.h"

#include "frame/DtmInstance.h"
#include "frame/NearestNames.h"
#include "frame/ParameterDocument.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <utility>

namespace frame {

namespace {

/// How much of the DTM's reason for a refusal a message shows.
constexpr std::size_t kShownReason = 200;

} // namespace

std::optional<std::vector<ParameterEdit>> parseEdits(const std::vector<std::string>& arguments,
                                                     std::string& problem) {
    std::vector<ParameterEdit> edits;
    for (const auto& argument : arguments) {
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            problem = "'" + platform::win::excerpt(argument) + "' is not of the form NAME=VALUE";
            return std::nullopt;
        }
        edits.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    return edits;
}

void checkVariableNames(DtmInstance& dtm, const std::vector<std::string>& names) {
    if (names.empty())
        return;
    const auto variables = dtm.variables();
    for (const auto& name : names) {
        if (std::any_of(variables.begin(), variables.end(), [&](const std::string& variable) {
                return platform::com::equalsIgnoringCase(variable, name);
            }))
            continue;
        // Without a near name, say where the names are: a process value (the pressure, say) is
        // no parameter, and `monitor` shows those.
        auto hint = didYouMean(name, variables);
        if (hint.empty())
            hint = "; `fdtframe read` lists the parameters, `fdtframe monitor` the process values";
        throw platform::com::ComError(platform::com::E_INVALIDARG, "fdtframe",
                                      "the DTM has no parameter named '" +
                                          platform::win::excerpt(name) + "'" + hint);
    }
}

std::string editedDocument(const ParameterDocument& document,
                           const std::vector<ParameterEdit>& edits, bool keptValues) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& edit : edits)
        values.emplace_back(edit.name, edit.value);
    return document.changed(values, keptValues);
}

void applyEdits(DtmInstance& dtm, const std::vector<ParameterEdit>& edits) {
    // One at a time, in the order given, each against the document the ones before it left: a
    // value given after a new unit is in that unit, and the DD converts one given before it
    // with the other values it relates to the unit.
    // The DTM asks for a save after each of them: the file takes them only all together.
    dtm.withSavesHeld([&] {
        for (const auto& edit : edits)
            applyEdit(dtm, edit);
    });
}

void applyEdit(DtmInstance& dtm, const ParameterEdit& edit) {
    auto document = dtm.parameters();
    // A stored value its type cannot be written in (a date no calendar has) comes as display
    // text only: the edit that mends it takes its type from the DD's default.
    if (const auto* variable = document.find(edit.name);
        variable && variable->writable && variable->dataType.empty())
        document.takeValueForm(dtm.defaultParameters(), edit.name);
    const auto answer = dtm.setParameters(editedDocument(document, {edit}));
    if (answer.taken)
        return;
    // Its first message (after the dialogs it showed) says why; the ones after it that it
    // failed. A stored value it quotes may be of any length: the message shows its start.
    const std::string reason = answer.reasons.empty()
                                   ? std::string()
                                   : platform::win::excerpt(answer.reasons.front(), kShownReason);
    // The user's own answer: no fault of the edits, and nothing is changed. The dialog says
    // what was asked.
    if (answer.cancelled)
        throw platform::com::ComError(
            platform::com::E_ABORT, "fdtframe",
            "the edits were cancelled at a dialog of the DTM" +
                (answer.cancelledDialog.empty()
                     ? std::string()
                     : " (" + platform::win::excerpt(answer.cancelledDialog, kShownReason) + ")") +
                "; nothing was changed");
    // The same document without the edit tells whose fault the refusal is: a DTM takes back
    // what it gave, unless what it holds itself does not pass its own checks. Refused as well,
    // nothing the command is asked to change is wrong; the edit is not made either way.
    if (dtm.setParameters(editedDocument(document, {}, /*keptValues=*/true), /*quiet=*/true).taken)
        throw platform::com::ComError(platform::com::E_INVALIDARG, "fdtframe",
                                      "the DTM refused the edits" +
                                          (reason.empty() ? std::string() : ": " + reason));
    throw platform::com::ComError(
        platform::com::E_FAIL, "fdtframe",
        "the DTM refused the edits" +
            (reason.empty() ? std::string() : " for what the stored instance holds: " + reason));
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
