// User messages of the builtin library: prompts filled with the method's variables, messages
// and choices, and the status values of a reply turned into readable texts.
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <string>
#include <string_view>
#include <vector>

namespace lib {

using platform::hart::DDVariableType;

namespace {

constexpr std::int32_t kDisplayDelay = 1;
constexpr std::int32_t kPutMessageDelay = 2;

constexpr std::int32_t kTextWaiting = 3100;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLabelSuffix = "LABEL";

/// Byte offset where the last `count` UTF-8 characters of `text` begin (0 when it has fewer).
std::size_t lastCharactersStart(std::string_view text, std::size_t count) {
    std::size_t position = text.size();
    while (count > 0 && position > 0) {
        --position;
        // Continuation bytes (10xxxxxx) belong to the character that starts before them.
        if ((static_cast<unsigned char>(text[position]) & 0xC0) != 0x80)
            --count;
    }
    return position;
}

/// Byte length of the first `count` UTF-8 characters of `text`.
std::size_t firstCharactersLength(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    while (position < text.size()) {
        if ((static_cast<unsigned char>(text[position]) & 0xC0) != 0x80) {
            if (count == 0)
                break;
            --count;
        }
        ++position;
    }
    return position;
}

/// A prompt from a fixed buffer of the DD method ends at its first NUL, except that a NUL among
/// its last three characters is left in place.
std::string cutPromptAtNul(const std::string& prompt) {
    const auto nul = prompt.find('\0');
    if (nul != std::string::npos && nul < lastCharactersStart(prompt, 3))
        return prompt.substr(0, nul);
    return prompt;
}

/// Puts a prompt value under `key` unless the method state already has one there; a value the
/// method state holds as an object takes the text in its place.
void putPromptValue(platform::com::Collection<Variant>& values, const std::string& key,
                    const std::string& text) {
    if (auto* present = values.find(key)) {
        if (present->isObject())
            *present = Variant(text);
        return;
    }
    values.add(Variant(text), key);
}

/// The options of a choice: the text split at every ";" (an empty text has none).
std::vector<std::string> splitOptions(const std::string& text) {
    std::vector<std::string> options;
    if (text.empty())
        return options;
    std::size_t start = 0;
    for (;;) {
        const auto separator = text.find(';', start);
        options.push_back(text.substr(start, separator - start));
        if (separator == std::string::npos)
            break;
        start = separator + 1;
    }
    return options;
}

/// The descriptions of the bits of a bit-enumerated variable that are set in `value`, in the
/// order of the type's entries, one per line.
std::string setBitDescriptions(const CDDBuiltinLib::DDVariable& variable, std::int32_t value) {
    std::string text;
    const auto& bits = variable.TypeInfo().BitEnumList();
    if (!bits)
        return text;
    for (const auto& bit : *bits) {
        if ((bit.BitMask() & value) == 0)
            continue;
        if (!text.empty())
            text += kCrLf;
        text += bit.Description();
    }
    return text;
}

} // namespace

// --- prompts and messages ---------------------------------------------------------------------

std::string CDDBuiltinLib::FormatPrompt(const std::string& Prompt, const Variant& GlobalVarIds) {
    auto text = cutPromptAtNul(Prompt);
    if (GlobalVarIds.isArray()) {
        const auto& ids = GlobalVarIds.toArray();
        for (auto position = ids.lowerBound; position <= ids.upperBound(); ++position) {
            // A position that cannot be filled is left out; the others still fill the prompt.
            ignoreErrors([&] {
                const auto id = ids.at(position).toInt32();
                if (id <= 0)
                    return;
                const auto variable = ResolveMethodVariable(m_MethodVariables.item(id));
                const auto value = SelectLanguageText(VariableDisplayText(variable),
                                                      Variant(GuiBridge()->LanguageID()));
                if (!m_PromptValues)
                    m_PromptValues = std::make_shared<PromptValueList>();
                const auto key = std::to_string(position);
                putPromptValue(m_PromptValues->Items(), key, value);
                putPromptValue(m_PromptValues->Items(), key + std::string(kLabelSuffix),
                               LangText(variable.Label()));
            });
        }
    }
    text = LangText(text);
    const PromptValueList* ready = nullptr;
    if (GlobalVarIds.isObject())
        if (const auto list = GlobalVarIds.toInterface<PromptValueList>())
            ready = list.get();
    const PromptValueList* values = ready ? ready : m_PromptValues.get();
    text = DDPrintF(text, values ? &values->Items() : nullptr);
    // The method state serves one formatted text; the next prompt starts from an empty one.
    m_PromptValues = std::make_shared<PromptValueList>();
    return text;
}

std::int32_t CDDBuiltinLib::ShowMethodMessage(std::int32_t Icon, const std::string& Title,
                                              const std::string& Prompt, std::int32_t DelayTime,
                                              const std::shared_ptr<DDVariable>& InputVar) {
    // Each message of a run replaces the one before it.
    HideShownMessage();
    m_LastPrompt = Prompt;
    m_LastPromptCancelled = false;
    const auto answer = GuiBridge()->ShowUserMessage(m_DisplayId, Icon, Title, Prompt,
                                                     std::string(), DelayTime, InputVar);
    m_LastPromptCancelled = answer == kMessageAnswerCancelled;
    return answer;
}

std::int32_t CDDBuiltinLib::Acknowledge(const std::string& Prompt, const Variant& GlobalVarIds) {
    const auto prompt = FormatPrompt(Prompt, GlobalVarIds);
    const auto answer =
        ShowMethodMessage(kMessageIconInformation, GetMethodTitle(), prompt, kMessageWaitsForUser);
    if (answer == kMessageAnswerCancelled)
        Abort(false);
    return answer;
}

void CDDBuiltinLib::Display(const std::string& Prompt, const Variant& GlobalVarIds) {
    try {
        const auto prompt = FormatPrompt(Prompt, GlobalVarIds);
        const auto answer =
            ShowMethodMessage(kMessageIconInformation, GetMethodTitle(), prompt, kDisplayDelay);
        if ((answer == 0 || answer == kMessageAnswerClosed) && GlobalVarIds.isArray()) {
            // The values shown are read again from the device at their next use: a method shows
            // values it expects to change, as after a trim.
            const auto& ids = GlobalVarIds.toArray();
            const auto database = WorkerDB();
            for (auto position = ids.lowerBound; position <= ids.upperBound(); ++position) {
                const auto id = ids.at(position).toInt32();
                if (id == 0)
                    continue;
                const auto variable = ResolveMethodVariable(m_MethodVariables.item(id));
                database->SetVariableAvailable(variable.Definition(), false);
            }
        }
        if (answer == kMessageAnswerCancelled)
            Abort(false);
    } catch (const ComError&) {
        Abort(false);
    }
}

void CDDBuiltinLib::Delay(std::int32_t DelayTime, const std::string& Prompt,
                          const Variant& GlobalVarIds) {
    const auto prompt =
        FormatPrompt(Prompt.empty() ? LoadResourceText(kTextWaiting) : Prompt, GlobalVarIds);
    if (ShowMethodMessage(kMessageIconInformation, GetMethodTitle(), prompt, DelayTime) ==
        kMessageAnswerCancelled)
        Abort(false);
}

void CDDBuiltinLib::PutMessage(const std::string& message, const Variant& GlobalVarIds) {
    const auto prompt = FormatPrompt(message, GlobalVarIds);
    if (ShowMethodMessage(kMessageIconInformation, GetMethodTitle(), prompt, kPutMessageDelay) ==
        kMessageAnswerCancelled)
        Abort(false);
}

std::int32_t CDDBuiltinLib::SelectFromList(const std::string& Prompt, const Variant& GlobalVarIds,
                                           const std::string& OptionList) {
    const auto options = splitOptions(LangText(OptionList));
    // The choice travels as an enumerated input variable whose values are the option indexes.
    auto choice =
        std::make_shared<DDVariable>(DDObjectRef("SelectFromList", DDObjectKind::Variable));
    DDVariableType type(platform::hart::ddvTEnumerated);
    type.SetEnumBound(static_cast<std::int32_t>(options.size()) - 1);
    platform::hart::DDEnumList entries;
    for (std::size_t index = 0; index < options.size(); ++index)
        entries.Add(static_cast<std::int32_t>(index), options[index]);
    type.SetEnumList(std::move(entries));
    type.SetAvailable(true);
    choice->SetTypeInfo(std::move(type));
    // The first option is the one chosen unless the user picks another: the message shows it
    // selected, and OK answers what it shows.
    const Variant first(std::int32_t{0});
    choice->SetDefaultValue(first);
    choice->SetValue(first);
    choice->SetAvailable(true);

    const auto prompt = FormatPrompt(Prompt, GlobalVarIds);
    if (ShowMethodMessage(kMessageIconQuestion, GetMethodTitle(), prompt, kMessageWaitsForUser,
                          choice) == kMessageAnswerCancelled) {
        Abort(false);
        return 0;
    }
    return choice->Value().toInt32();
}

// --- status texts -----------------------------------------------------------------------------

namespace {

/// The string-table texts of the bits set in the low byte of `value`, one per line; bits
/// without a text are left out.
template <class ResourceTextOf>
std::string statusBitTexts(std::int32_t value, std::int32_t firstText, ResourceTextOf&& textOf) {
    std::string joined;
    for (std::int32_t bit = 0; bit < 8; ++bit) {
        if ((value & (1 << bit)) == 0)
            continue;
        const auto text = textOf(firstText + bit);
        if (text.empty())
            continue;
        if (!joined.empty())
            joined += kCrLf;
        joined += text;
    }
    return joined;
}

} // namespace

void CDDBuiltinLib::DisplayCommStatus(std::int16_t CommStatusValue) {
    const auto text = statusBitTexts(CommStatusValue, idCommStatusEntry,
                                     [this](std::int32_t id) { return ResourceText(id); });
    if (text.empty()) {
        ReportMethodError(idErrCommStatus, std::to_string(CommStatusValue));
        return;
    }
    if (ShowMethodMessage(kMessageIconExclamation, ResourceText(idCommStatusEntry), LangText(text),
                          kMessageWaitsForUser) == kMessageAnswerCancelled)
        Abort(false);
}

void CDDBuiltinLib::DisplayDeviceStatus(std::int16_t DeviceStatusValue) {
    const auto text = statusBitTexts(DeviceStatusValue, idPVOutOfLimits,
                                     [this](std::int32_t id) { return ResourceText(id); });
    if (text.empty()) {
        ReportMethodError(idErrDeviceStatus, std::to_string(DeviceStatusValue));
        return;
    }
    if (ShowMethodMessage(kMessageIconExclamation, ResourceText(idCommStatusEntry), LangText(text),
                          kMessageWaitsForUser) == kMessageAnswerCancelled)
        Abort(false);
}

void CDDBuiltinLib::DisplayResponseStatus(std::int16_t CmdNumber, std::int16_t ResponseCodeValue) {
    const auto definition = FindCommandByNumber(CmdNumber);
    if (!definition) {
        ReportMethodError(idErrCommand, std::to_string(CmdNumber));
        return;
    }
    const auto command = RawKernel()->GetCommand(*definition);
    if (!command)
        return;
    std::string description;
    bool found = false;
    ignoreErrors([&] {
        if (const auto* entry = command->ResponseCodes().ItemByCode(ResponseCodeValue)) {
            description = entry->Description();
            found = true;
        }
    });
    if (!found) {
        ReportMethodError(idErrCommandResp, std::string(), std::to_string(ResponseCodeValue),
                          std::to_string(CmdNumber));
        return;
    }
    if (ShowMethodMessage(kMessageIconInformation, ResourceText(idResponseCodeEntry),
                          LangText(description), kMessageWaitsForUser) == kMessageAnswerCancelled)
        Abort(false);
}

void CDDBuiltinLib::DisplayXmtrStatus(const std::string& XmtrVariableStatusName,
                                      std::int16_t StatusValue) {
    bool wrongType = false;
    bool shown = false;
    // Whatever keeps the status from being shown (no such variable, a failing message) ends in
    // the not-found report.
    ignoreErrors([&] {
        const auto variable =
            ResolveMethodVariable(DDObjectRef(XmtrVariableStatusName, DDObjectKind::Variable));
        if (variable.TypeInfo().TypeCode() != platform::hart::ddvTBitEnumerated) {
            wrongType = true;
            return;
        }
        const auto text = setBitDescriptions(variable, StatusValue);
        if (text.empty())
            return;
        shown = true;
        if (ShowMethodMessage(kMessageIconInformation, ResourceText(idDeviceStatusEntry),
                              LangText(text), kMessageWaitsForUser) == kMessageAnswerCancelled)
            Abort(false);
    });
    if (shown)
        return;
    if (wrongType)
        ReportMethodError(idErrWrongVarType, XmtrVariableStatusName);
    const auto value = std::to_string(StatusValue);
    ReportMethodError(idErrXmtrStatus, value, XmtrVariableStatusName, value);
}

void CDDBuiltinLib::GetStatusCodeString(const std::string& VariableName,
                                        std::int32_t StatusCodeValue, std::string& StatusString) {
    StatusString.clear();
    bool wrongType = false;
    ignoreErrors([&] {
        const auto variable =
            ResolveMethodVariable(DDObjectRef(VariableName, DDObjectKind::Variable));
        if (variable.TypeInfo().TypeCode() != platform::hart::ddvTBitEnumerated) {
            wrongType = true;
            return;
        }
        StatusString = setBitDescriptions(variable, StatusCodeValue);
    });
    if (!StatusString.empty())
        return;
    if (wrongType)
        ReportMethodError(idErrWrongVarType, VariableName);
    const auto value = std::to_string(StatusCodeValue);
    ReportMethodError(idErrXmtrResp, value, VariableName, value);
}

void CDDBuiltinLib::RspcodeString(std::int16_t CmdNumber, std::int16_t ResponseCodeValue,
                                  DDByteArray& ResponseString, std::int16_t length) {
    std::string text;
    if (const auto definition = FindCommandByNumber(CmdNumber)) {
        bool found = false;
        ignoreErrors([&] {
            const auto command = RawKernel()->GetCommand(*definition);
            if (!command)
                return;
            if (const auto* entry = command->ResponseCodes().ItemByCode(ResponseCodeValue)) {
                text = entry->Description();
                found = true;
            }
        });
        if (!found)
            ReportMethodError(idErrCommandResp, std::string(), std::to_string(ResponseCodeValue),
                              std::to_string(CmdNumber));
    } else {
        ReportMethodError(idErrCommand, std::to_string(CmdNumber));
    }
    // A negative length leaves no room at all.
    const auto limit = static_cast<std::size_t>(length < 0 ? 0 : length);
    text.resize(firstCharactersLength(text, limit));
    ResponseString.FillText(text);
}

} // namespace lib
