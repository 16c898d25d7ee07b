#include "frame/ParameterEdits.h"

#include "frame/DtmInstance.h"
#include "frame/ParameterDocument.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace frame {

namespace {

/// How much of the DTM's reason for a refusal a message shows.
constexpr std::size_t kShownReason = 200;

/// True when the DTM's `reason` for refusing `edits` is about one of them: it names an edited
/// variable as a word of its own ("VARIABLE pv_damping: ..."), or the document's own tag or
/// slave address while an edit changes the variable behind it. Any other reason is about the
/// instance as it was stored, which the edits only brought to the DTM's check.
bool aboutAnEdit(const std::string& reason, const std::vector<ParameterEdit>& edits) {
    const auto folded = platform::com::foldCase(reason);
    const auto isNamePart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    const auto names = [&](const std::string& name) {
        const auto word = platform::com::foldCase(name);
        for (auto at = folded.find(word); at != std::string::npos; at = folded.find(word, at + 1))
            if ((at == 0 || !isNamePart(folded[at - 1])) &&
                (at + word.size() == folded.size() || !isNamePart(folded[at + word.size()])))
                return true;
        return false;
    };
    return std::any_of(edits.begin(), edits.end(), [&](const ParameterEdit& edit) {
        const auto name = platform::com::foldCase(edit.name);
        return names(edit.name) ||
               ((name == "tag" || name == "longtag") && folded.starts_with("the tag ")) ||
               (name == "polling_address" && folded.starts_with("the slave address "));
    });
}

} // namespace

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
    const std::vector<ParameterEdit> edits{edit};
    const auto document = editedDocument(dtm.parameters(), edits);
    std::string refusal;
    bool cancelled = false;
    if (dtm.setParameters(document, &refusal, &cancelled))
        return;
    // Its first message says why; the ones after it that it failed. A stored value it quotes
    // may be of any length: the message shows its start.
    std::string reason = refusal.substr(0, refusal.find('\n'));
    if (reason.size() > kShownReason) {
        reason.resize(kShownReason);
        while (!reason.empty() && (static_cast<unsigned char>(reason.back()) & 0xC0) == 0x80)
            reason.pop_back();
        if (!reason.empty() && static_cast<unsigned char>(reason.back()) >= 0xC0)
            reason.pop_back();
        reason += "...";
    }
    // The user's own answer: no fault of the edits, and nothing is changed.
    if (cancelled)
        throw platform::com::ComError(
            platform::com::E_ABORT, "fdtframe",
            "the edits were cancelled at a dialog of the DTM; nothing was changed" +
                (reason.empty() ? std::string() : ": " + reason));
    if (aboutAnEdit(reason, edits))
        throw platform::com::ComError(platform::com::E_INVALIDARG, "fdtframe",
                                      "the DTM refused the edits: " + reason);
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
