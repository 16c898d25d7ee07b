/*
 * Gives DD methods access to variables by name, to the current variable of an action, and to
 * values the user types into an input message. The assigning builtins come together in AssignValue
 * or AssignVar, which resolve the name, write to the worker database and answer false on an error.
 * The reading builtins come together in VariableValue and answer 0 when there is nothing to
 * convert. The current-variable functions need a valid method context first, and SetCurrentValue
 * reloads m_CurrentObject after its write so that later reads see what was stored. Cancelling an
 * input message aborts the method.
 */
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/hart/DDVariableType.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

namespace lib {

namespace {

/// The NaN of DD methods: the single-precision bit pattern 7F A0 00 00.
constexpr std::uint32_t kNaNBits = 0x7FA00000u;

platform::hart::DDObjectRef variableRef(const std::string& name) {
    return platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Variable);
}

} // namespace

// --- assign by name ---------------------------------------------------------------------------

bool CDDBuiltinLib::AssignValue(const std::string& DeviceVarName, const Variant& Value) {
    // A name that is not a variable was reported by the resolution; the method only learns
    // False, as it does for a database that refuses the value.
    return ignoreErrors([&] {
        // Resolving comes first: a name that raises here skips the write and turns into false.
        const auto variable = ResolveMethodVariable(variableRef(DeviceVarName));
        WorkerDB()->WriteValue(variable.Definition(), Value);
    });
}

bool CDDBuiltinLib::AssignString(const std::string& DeviceVarName, const std::string& Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

bool CDDBuiltinLib::AssignDouble(const std::string& DeviceVarName, double Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

// Takes the same path as AssignDouble; the short names Fassign, Lassign, Iassign and Vassign pair
// with their long forms in the same way.
bool CDDBuiltinLib::Dassign(const std::string& DeviceVarName, double Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

bool CDDBuiltinLib::AssignFloat(const std::string& DeviceVarName, float Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

bool CDDBuiltinLib::Fassign(const std::string& DeviceVarName, float Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

bool CDDBuiltinLib::AssignLong(const std::string& DeviceVarName, std::int32_t Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

bool CDDBuiltinLib::Lassign(const std::string& DeviceVarName, std::int32_t Value) {
    return AssignValue(DeviceVarName, Variant(Value));
}

// Widened to 32 bits, so the database receives the same variant type as from AssignLong.
bool CDDBuiltinLib::AssignInt(const std::string& DeviceVarName, std::int16_t Value) {
    return AssignValue(DeviceVarName, Variant(static_cast<std::int32_t>(Value)));
}

bool CDDBuiltinLib::Iassign(const std::string& DeviceVarName, std::int16_t Value) {
    return AssignValue(DeviceVarName, Variant(static_cast<std::int32_t>(Value)));
}

bool CDDBuiltinLib::AssignVar(const std::string& DestinationVarName,
                              const std::string& SourceVarName) {
    // Both names are resolved before the write, so a bad source name leaves the destination as it
    // was. The source's Variant is handed over without a conversion here.
    return ignoreErrors([&] {
        const auto destination = ResolveMethodVariable(variableRef(DestinationVarName));
        const auto source = ResolveMethodVariable(variableRef(SourceVarName));
        WorkerDB()->WriteValue(destination.Definition(), source.Value());
    });
}

bool CDDBuiltinLib::Vassign(const std::string& DestinationVarName,
                            const std::string& SourceVarName) {
    return AssignVar(DestinationVarName, SourceVarName);
}

// --- read by name -----------------------------------------------------------------------------

std::optional<Variant> CDDBuiltinLib::VariableValue(const std::string& SourceVarName) {
    // Stays nullopt when the name does not resolve, which keeps that case apart from a variable
    // whose value is an empty Variant.
    std::optional<Variant> value;
    ignoreErrors([&] { value = ResolveMethodVariable(variableRef(SourceVarName)).Value(); });
    return value;
}

// The result is 0 for an unknown name, for a value that does not convert and for a real zero; the
// caller cannot tell them apart. IntValue and LongValue follow the same pattern.
double CDDBuiltinLib::FloatValue(const std::string& SourceVarName) {
    double result = 0;
    if (const auto value = VariableValue(SourceVarName))
        ignoreErrors([&] { result = value->toDouble(); });
    return result;
}

double CDDBuiltinLib::FvarValue(const std::string& SourceVarName) {
    return FloatValue(SourceVarName);
}

std::int16_t CDDBuiltinLib::IntValue(const std::string& SourceVarName) {
    std::int16_t result = 0;
    if (const auto value = VariableValue(SourceVarName))
        ignoreErrors([&] { result = value->toInt16(); });
    return result;
}

std::int16_t CDDBuiltinLib::IvarValue(const std::string& SourceVarName) {
    return IntValue(SourceVarName);
}

std::int32_t CDDBuiltinLib::LongValue(const std::string& SourceVarName) {
    std::int32_t result = 0;
    if (const auto value = VariableValue(SourceVarName))
        ignoreErrors([&] { result = value->toInt32(); });
    return result;
}

std::int32_t CDDBuiltinLib::LvarValue(const std::string& SourceVarName) {
    return LongValue(SourceVarName);
}

// --- the current variable ---------------------------------------------------------------------

std::optional<Variant> CDDBuiltinLib::CurrentValue() {
    // This check has to pass before m_CurrentObject is dereferenced.
    if (!CheckMethodContext())
        return std::nullopt;
    return m_CurrentObject->MakeVariable().Value();
}

// A missing context gives 0. The conversion is not guarded here, unlike in FloatValue, so its
// error goes to the caller; Igetval and Lgetval do the same.
double CDDBuiltinLib::Fgetval() {
    const auto value = CurrentValue();
    return value ? value->toDouble() : 0.0;
}

std::int16_t CDDBuiltinLib::Igetval() {
    const auto value = CurrentValue();
    return value ? value->toInt16() : std::int16_t{0};
}

std::int32_t CDDBuiltinLib::Lgetval() {
    const auto value = CurrentValue();
    return value ? value->toInt32() : 0;
}

// Writes a value to the current variable in four steps: note whether a change is waiting, write,
// settle the write flag, reload the object. False means that there was no method context and
// nothing was written; database errors reach the caller.
bool CDDBuiltinLib::SetCurrentValue(const Variant& Value) {
    if (!CheckMethodContext())
        return false;
    const auto database = WorkerDB();
    const auto& definition = m_CurrentObject->ObjectDefinition();
    // Taken before WriteValue so that it tells of an earlier change and not of this write. Without
    // a stored entry it stays false.
    bool pending = false;
    if (const auto before = database->ReadObject(definition))
        pending = before->MakeVariable().ToBeWritten();
    database->WriteValue(definition, Value);
    // A value an action sets is the device's own view of it; it is not sent back to the device.
    // A change that already waits to be written still does, with the value the action set:
    // that is the user's edit a post-edit action adjusts, which would otherwise be shown as
    // taken and never reach the device.
    if (!pending)
        database->SetVariableToBeWritten(definition, false);
    // Brings the method's own copy up to the stored entry; without this a following Fgetval would
    // read the value from before the write.
    if (auto stored = database->ReadObject(definition))
        m_CurrentObject->TakeOver(std::move(*stored));
    return true;
}

// Returns the argument and not the stored value, and 0 when there is no method context; a 0 can
// therefore also be a successful write of 0. Isetval and Lsetval work alike.
double CDDBuiltinLib::Fsetval(double Value) {
    return SetCurrentValue(Variant(Value)) ? Value : 0.0;
}

std::int16_t CDDBuiltinLib::Isetval(std::int16_t Value) {
    return SetCurrentValue(Variant(Value)) ? Value : std::int16_t{0};
}

std::int32_t CDDBuiltinLib::Lsetval(std::int32_t Value) {
    return SetCurrentValue(Variant(Value)) ? Value : 0;
}

// --- values the user edits --------------------------------------------------------------------

std::int32_t CDDBuiltinLib::GetDevVarValue(const std::string& Prompt, const Variant& GlobalVarIds,
                                           const std::string& DeviceVarName) {
    // Stands for failure until the write has gone through: 0 means stored, and a cancelled message
    // returns its own answer code.
    std::int32_t result = -1;
    const bool ok = ignoreErrors([&] {
        auto variable =
            std::make_shared<DDVariable>(ResolveMethodVariable(variableRef(DeviceVarName)));
        // The message offers the variable's value, else its DD default; what the user confirms
        // is stored, so a value nobody saw never reaches the device.
        if (!offersValue(*variable)) {
            variable->SetValue(variable->DefaultValue());
            // Without a usable default the variable is marked as not available, so no made-up
            // value stands behind the message.
            variable->SetAvailable(!variable->DefaultValue().isEmpty() &&
                                   !variable->DefaultValue().isNull());
        }
        const auto prompt = FormatPrompt(Prompt, GlobalVarIds);
        const auto answer = ShowMethodMessage(kMessageIconInput, ResourceText(idTitleInputMessage),
                                              prompt, -1, variable);
        // Returning here skips WriteValue, so the database keeps its value when the user cancels.
        if (answer == kMessageAnswerCancelled) {
            Abort(false);
            result = kMessageAnswerCancelled;
            return;
        }
        // The message was given this same shared variable, so its value now is the user's input.
        WorkerDB()->WriteValue(variable->Definition(), variable->Value());
        result = 0;
    });
    // An error in resolving, prompting or writing aborts the method as a cancel does, but returns
    // -1.
    if (!ok) {
        Abort(false);
        result = -1;
    }
    return result;
}

// Lets the user edit a method's local variable through a temporary DDVariable, without a write to
// the database. The variant type of LocalVar selects the editor type, and the answer code of the
// message is returned unchanged.
std::int32_t CDDBuiltinLib::GetLocalVarValue(const std::string& Prompt, const Variant& GlobalVarIds,
                                             Variant& LocalVar) {
    using platform::hart::DDVariableType;
    // Named like the builtin, as the choice of SelectFromList is: the message keys its input by
    // the variable's name.
    auto variable = std::make_shared<DDVariable>(variableRef("GetLocalVarValue"));
    switch (LocalVar.vt()) {
    case platform::com::VT_I2:
    case platform::com::VT_I4:
        // 16-bit and 32-bit locals are both edited as a 4-byte integer, so the variant type of
        // LocalVar can differ after the call.
        variable->SetTypeInfo(DDVariableType(platform::hart::ddvTInteger, 4));
        variable->SetValue(Variant(LocalVar.toInt32()));
        break;
    case platform::com::VT_R4:
    case platform::com::VT_R8:
        variable->SetTypeInfo(DDVariableType(platform::hart::ddvTDouble));
        variable->SetValue(Variant(LocalVar.toDouble()));
        break;
    // Types other than these numbers, an empty Variant among them, are edited as text.
    default:
        variable->SetTypeInfo(DDVariableType(platform::hart::ddvTAscii));
        variable->SetValue(Variant(LocalVar.toString()));
        break;
    }
    variable->SetAvailable(true);
    const auto prompt = FormatPrompt(Prompt, GlobalVarIds);
    const auto answer = ShowMethodMessage(kMessageIconInput, ResourceText(idTitleInputMessage),
                                          prompt, -1, variable);
    // LocalVar is replaced after a confirmed input; a cancel leaves it as the method set it.
    if (answer == kMessageAnswerCancelled)
        Abort(false);
    else
        LocalVar = variable->Value();
    return answer;
}

// --- ids and constants ------------------------------------------------------------------------

std::int16_t CDDBuiltinLib::VARID(const std::string& VariableName) {
    std::int16_t id = -1;
    ignoreErrors([&] {
        // The returned variable is dropped: the call is here so that a name that does not resolve
        // raises, skips the search and leaves -1.
        ResolveMethodVariable(variableRef(VariableName));
        // The list's keys ignore case, DD names do not: the id is the position of the entry
        // whose name is exactly the one asked for.
        std::int32_t position = 0;
        for (const auto& reference : m_MethodVariables) {
            ++position;
            if (reference.Name() == VariableName) {
                id = static_cast<std::int16_t>(position);
                return;
            }
        }
    });
    // Reached both by a name that did not resolve and by one that differs from its entry in upper
    // and lower case.
    if (id == -1)
        ReportMethodError(idErrVarNameNotDefined, VariableName);
    return id;
}

float CDDBuiltinLib::NaNValue() {
    // A bit cast keeps the exact pattern, which an ordinary conversion from the integer would turn
    // into a large number. The result compares unequal to everything, itself included, so it has
    // to be tested with isnan.
    return std::bit_cast<float>(kNaNBits);
}

void CDDBuiltinLib::GetDictionaryString(const std::string&, std::string&) {
    throw ComError(E_NOTIMPL, "CDDBuiltinLib.GetDictionaryString",
                   "DD dictionary strings are not available to methods");
}

} // namespace lib
