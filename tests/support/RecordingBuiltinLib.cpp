#include "tests/support/RecordingBuiltinLib.h"

#include "platform/com/ComError.h"

#include <limits>
#include <sstream>

namespace testsupport {

using platform::com::Variant;
using platform::hart::DDByteArray;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

std::string text(const Variant& value) {
    std::string result;
    platform::com::ignoreErrors([&] {
        if (value.isArray()) {
            for (const auto& item : value.toArray().items)
                result += (result.empty() ? "" : " ") + item.toString();
            result = "[" + result + "]";
        } else {
            result = value.toString();
        }
    });
    return result;
}

template <class T> std::string n(T value) {
    std::ostringstream out;
    out << +value;
    return out.str();
}

} // namespace

void RecordingBuiltinLib::record(const std::string& member, const std::vector<std::string>& args) {
    std::string call = member + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        call += (i ? ", " : "") + args[i];
    m_script->calls.push_back(call + ")");
    m_script->arguments.emplace_back(member, args);
    if (!m_abort && member == m_script->abortAfter && --m_script->abortAfterCount <= 0)
        m_abort = true;
}

Variant RecordingBuiltinLib::answer(const std::string& member) {
    auto& queue = m_script->answers[member];
    if (queue.empty())
        return {};
    auto value = queue.front();
    queue.pop_front();
    return value;
}

template <class T> T RecordingBuiltinLib::answerOr(const std::string& member, T fallback) {
    const auto value = answer(member);
    if (value.isEmpty())
        return fallback;
    if constexpr (std::is_same_v<T, double>)
        return value.toDouble();
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return value.toInt16();
    else
        return value.toInt32();
}

std::int32_t RecordingBuiltinLib::sendStatus(DDByteArray& status) {
    status.Fill(m_script->status);
    return 0;
}

void RecordingBuiltinLib::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_componentModel = Model;
}

std::shared_ptr<platform::hart::IDDComponents> RecordingBuiltinLib::ComponentModel() {
    return m_componentModel.lock();
}

void RecordingBuiltinLib::Abort(bool UserNotify) {
    record("Abort", {UserNotify ? "True" : "False"});
    m_abort = true;
}

std::int32_t RecordingBuiltinLib::AddAbortMethod(const std::string& AbortMethodName) {
    record("AddAbortMethod", {AbortMethodName});
    m_abortMethods.Add(DDObjectRef(AbortMethodName, DDObjectKind::Method));
    return 0;
}

std::int32_t RecordingBuiltinLib::RemoveAbortMethod(const std::string& AbortMethodName) {
    record("RemoveAbortMethod", {AbortMethodName});
    m_abortMethods.RemoveRef(DDObjectRef(AbortMethodName, DDObjectKind::Method));
    return 0;
}

std::int32_t RecordingBuiltinLib::ExtSendCommand(std::int16_t CmdNumber, DDByteArray& CmdStatus,
                                                 DDByteArray& MoreDataStatus,
                                                 DDByteArray& MoreDataInfo) {
    record("ExtSendCommand", {n(CmdNumber)});
    MoreDataStatus.Zero();
    MoreDataInfo.Zero();
    return sendStatus(CmdStatus);
}

std::int32_t RecordingBuiltinLib::ExtSendCommandTrans(std::int16_t CmdNumber,
                                                      std::int16_t Transaction,
                                                      DDByteArray& CmdStatus,
                                                      DDByteArray& MoreDataStatus,
                                                      DDByteArray& MoreDataInfo) {
    record("ExtSendCommandTrans", {n(CmdNumber), n(Transaction)});
    MoreDataStatus.Zero();
    MoreDataInfo.Zero();
    return sendStatus(CmdStatus);
}

void RecordingBuiltinLib::GetDictionaryString(const std::string& DictStringName, std::string&) {
    record("GetDictionaryString", {DictStringName});
    throw platform::com::ComError(platform::com::E_NOTIMPL, "RecordingBuiltinLib",
                                  "GetDictionaryString");
}

std::int32_t RecordingBuiltinLib::GetLocalVarValue(const std::string& Prompt,
                                                   const Variant& GlobalVarIds, Variant& LocalVar) {
    record("GetLocalVarValue", {Prompt, text(GlobalVarIds)});
    const auto value = answer("GetLocalVarValue");
    if (!value.isEmpty())
        LocalVar = value;
    return 0;
}

std::int32_t RecordingBuiltinLib::GetMoreStatus(DDByteArray& MoreDataStatus,
                                                DDByteArray& MoreDataInfo) {
    record("GetMoreStatus", {});
    MoreDataStatus.Zero();
    MoreDataInfo.Zero();
    return 0;
}

float RecordingBuiltinLib::NaNValue() {
    record("NaNValue", {});
    return std::numeric_limits<float>::quiet_NaN();
}

void RecordingBuiltinLib::ProcessAbort() {
    record("ProcessAbort", {});
    m_abort = true;
}

void RecordingBuiltinLib::RspcodeString(std::int16_t CmdNumber, std::int16_t ResponseCodeValue,
                                        DDByteArray& ResponseString, std::int16_t length) {
    record("RspcodeString", {n(CmdNumber), n(ResponseCodeValue), n(length)});
    ResponseString.FillText(text(answer("RspcodeString")));
}

std::int32_t RecordingBuiltinLib::Send(std::int16_t CmdNumber, DDByteArray& CmdStatus) {
    record("Send", {n(CmdNumber)});
    return sendStatus(CmdStatus);
}

std::int32_t RecordingBuiltinLib::SendTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                            DDByteArray& CmdStatus) {
    record("SendTrans", {n(CmdNumber), n(Transaction)});
    return sendStatus(CmdStatus);
}

std::int16_t RecordingBuiltinLib::VARID(const std::string& VariableName) {
    record("VARID", {VariableName});
    return answerOr<std::int16_t>("VARID", 1);
}

void RecordingBuiltinLib::Initialize(const platform::hart::WorkerDBEntry& CurrentObject,
                                     const std::string& CurrentMethodName) {
    record("Initialize", {CurrentObject.ObjectDefinition().Name(), CurrentMethodName});
}

std::string RecordingBuiltinLib::LangText(const std::string& Text) {
    record("LangText", {Text});
    return Text.substr(0, Text.find('|'));
}

void RecordingBuiltinLib::SetCurrentMethodState(const platform::com::ObjectPtr&) {
    record("SetCurrentMethodState", {});
}

Variant RecordingBuiltinLib::Func1(std::int32_t ID, const Variant& par) {
    record("Func1", {n(ID), text(par)});
    return answer("Func1");
}

Variant RecordingBuiltinLib::Func2(std::int32_t ID, const Variant& par1, const Variant& par2) {
    record("Func2", {n(ID), text(par1), text(par2)});
    return answer("Func2");
}

void RecordingBuiltinLib::AddUnit(std::int32_t ID, double factor, double offset,
                                  const std::string& Name, const std::string& Help) {
    record("AddUnit", {n(ID), n(factor), n(offset), Name, Help});
}

void RecordingBuiltinLib::SetCommStatus(std::uint8_t Mask, std::int32_t Handling) {
    record("SetCommStatus", {n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetDeviceStatus(std::uint8_t Mask, std::int32_t Handling) {
    record("SetDeviceStatus", {n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetAllRespCode(std::int32_t Handling) {
    record("SetAllRespCode", {n(Handling)});
}

void RecordingBuiltinLib::SetNoDevice(std::int32_t Handling) {
    record("SetNoDevice", {n(Handling)});
}

void RecordingBuiltinLib::SetRespCode(std::uint8_t Mask, std::int32_t Handling) {
    record("SetRespCode", {n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetXmtrCommStatus(std::uint8_t Mask, std::int32_t Handling) {
    record("SetXmtrCommStatus", {n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetXmtrAllData(std::int32_t Handling) {
    record("SetXmtrAllData", {n(Handling)});
}

void RecordingBuiltinLib::SetXmtrDeviceStatus(std::uint8_t Mask, std::int32_t Handling) {
    record("SetXmtrDeviceStatus", {n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetXmtrAllRespCode(std::int32_t Handling) {
    record("SetXmtrAllRespCode", {n(Handling)});
}

void RecordingBuiltinLib::SetXmtrData(std::uint8_t ByteNr, std::uint8_t Mask,
                                      std::int32_t Handling) {
    record("SetXmtrData", {n(ByteNr), n(Mask), n(Handling)});
}

void RecordingBuiltinLib::SetXmtrNoDevice(std::int32_t Handling) {
    record("SetXmtrNoDevice", {n(Handling)});
}

void RecordingBuiltinLib::SetXmtrRespCode(std::uint8_t Mask, std::int32_t Handling) {
    record("SetXmtrRespCode", {n(Mask), n(Handling)});
}

std::int32_t RecordingBuiltinLib::Acknowledge(const std::string& Prompt,
                                              const Variant& GlobalVarIds) {
    record("Acknowledge", {Prompt, text(GlobalVarIds)});
    return answerOr<std::int32_t>("Acknowledge", 0);
}

bool RecordingBuiltinLib::AssignDouble(const std::string& DeviceVarName, double Value) {
    record("AssignDouble", {DeviceVarName, n(Value)});
    return true;
}

bool RecordingBuiltinLib::AssignFloat(const std::string& DeviceVarName, float Value) {
    record("AssignFloat", {DeviceVarName, n(Value)});
    return true;
}

bool RecordingBuiltinLib::AssignInt(const std::string& DeviceVarName, std::int16_t Value) {
    record("AssignInt", {DeviceVarName, n(Value)});
    return true;
}

bool RecordingBuiltinLib::AssignLong(const std::string& DeviceVarName, std::int32_t Value) {
    record("AssignLong", {DeviceVarName, n(Value)});
    return true;
}

bool RecordingBuiltinLib::AssignVar(const std::string& DestinationVarName,
                                    const std::string& SourceVarName) {
    record("AssignVar", {DestinationVarName, SourceVarName});
    return true;
}

bool RecordingBuiltinLib::Dassign(const std::string& DeviceVarName, double Value) {
    record("Dassign", {DeviceVarName, n(Value)});
    return true;
}

void RecordingBuiltinLib::Delay(std::int32_t DelayTime, const std::string& Prompt,
                                const Variant& GlobalVarIds) {
    record("Delay", {n(DelayTime), Prompt, text(GlobalVarIds)});
}

void RecordingBuiltinLib::Display(const std::string& Prompt, const Variant& GlobalVarIds) {
    record("Display", {Prompt, text(GlobalVarIds)});
}

void RecordingBuiltinLib::DisplayCommStatus(std::int16_t CommStatusValue) {
    record("DisplayCommStatus", {n(CommStatusValue)});
}

void RecordingBuiltinLib::DisplayDeviceStatus(std::int16_t DeviceStatusValue) {
    record("DisplayDeviceStatus", {n(DeviceStatusValue)});
}

void RecordingBuiltinLib::DisplayResponseStatus(std::int16_t CmdNumber,
                                                std::int16_t ResponseCodeValue) {
    record("DisplayResponseStatus", {n(CmdNumber), n(ResponseCodeValue)});
}

void RecordingBuiltinLib::DisplayXmtrStatus(const std::string& XmtrVariableStatusName,
                                            std::int16_t StatusValue) {
    record("DisplayXmtrStatus", {XmtrVariableStatusName, n(StatusValue)});
}

bool RecordingBuiltinLib::Fassign(const std::string& DeviceVarName, float Value) {
    record("Fassign", {DeviceVarName, n(Value)});
    return true;
}

double RecordingBuiltinLib::Fgetval() {
    record("Fgetval", {});
    return answerOr<double>("Fgetval", 0.0);
}

double RecordingBuiltinLib::FloatValue(const std::string& SourceVarName) {
    record("FloatValue", {SourceVarName});
    return answerOr<double>("FloatValue", 0.0);
}

double RecordingBuiltinLib::Fsetval(double Value) {
    record("Fsetval", {n(Value)});
    return Value;
}

double RecordingBuiltinLib::FvarValue(const std::string& SourceVarName) {
    record("FvarValue", {SourceVarName});
    return answerOr<double>("FvarValue", 0.0);
}

std::int32_t RecordingBuiltinLib::GetDevVarValue(const std::string& Prompt,
                                                 const Variant& GlobalVarIds,
                                                 const std::string& DeviceVarName) {
    record("GetDevVarValue", {Prompt, text(GlobalVarIds), DeviceVarName});
    return answerOr<std::int32_t>("GetDevVarValue", 0);
}

void RecordingBuiltinLib::GetStatusCodeString(const std::string& VariableName,
                                              std::int32_t StatusCodeValue,
                                              std::string& StatusString) {
    record("GetStatusCodeString", {VariableName, n(StatusCodeValue)});
    StatusString = text(answer("GetStatusCodeString"));
}

bool RecordingBuiltinLib::Iassign(const std::string& DeviceVarName, std::int16_t Value) {
    record("Iassign", {DeviceVarName, n(Value)});
    return true;
}

std::int16_t RecordingBuiltinLib::Igetval() {
    record("Igetval", {});
    return answerOr<std::int16_t>("Igetval", 0);
}

std::int16_t RecordingBuiltinLib::IntValue(const std::string& SourceVarName) {
    record("IntValue", {SourceVarName});
    return answerOr<std::int16_t>("IntValue", 0);
}

std::int16_t RecordingBuiltinLib::Isetval(std::int16_t Value) {
    record("Isetval", {n(Value)});
    return Value;
}

std::int16_t RecordingBuiltinLib::IvarValue(const std::string& SourceVarName) {
    record("IvarValue", {SourceVarName});
    return answerOr<std::int16_t>("IvarValue", 0);
}

bool RecordingBuiltinLib::Lassign(const std::string& DeviceVarName, std::int32_t Value) {
    record("Lassign", {DeviceVarName, n(Value)});
    return true;
}

std::int32_t RecordingBuiltinLib::Lgetval() {
    record("Lgetval", {});
    return answerOr<std::int32_t>("Lgetval", 0);
}

std::int32_t RecordingBuiltinLib::LongValue(const std::string& SourceVarName) {
    record("LongValue", {SourceVarName});
    return answerOr<std::int32_t>("LongValue", 0);
}

std::int32_t RecordingBuiltinLib::Lsetval(std::int32_t Value) {
    record("Lsetval", {n(Value)});
    return Value;
}

std::int32_t RecordingBuiltinLib::LvarValue(const std::string& SourceVarName) {
    record("LvarValue", {SourceVarName});
    return answerOr<std::int32_t>("LvarValue", 0);
}

void RecordingBuiltinLib::PutMessage(const std::string& message, const Variant& GlobalVarIds) {
    record("PutMessage", {message, text(GlobalVarIds)});
}

void RecordingBuiltinLib::RemoveAllAbortMethod() {
    record("RemoveAllAbortMethod", {});
    m_abortMethods.Clear();
}

std::int32_t RecordingBuiltinLib::SaveValues() {
    record("SaveValues", {});
    return 0;
}

std::int32_t RecordingBuiltinLib::SelectFromList(const std::string& Prompt,
                                                 const Variant& GlobalVarIds,
                                                 const std::string& OptionList) {
    record("SelectFromList", {Prompt, text(GlobalVarIds), OptionList});
    return answerOr<std::int32_t>("SelectFromList", 0);
}

std::int32_t RecordingBuiltinLib::SendCommand(std::int16_t CmdNumber) {
    record("SendCommand", {n(CmdNumber)});
    return 0;
}

std::int32_t RecordingBuiltinLib::SendCommandTrans(std::int16_t CmdNumber,
                                                   std::int16_t Transaction) {
    record("SendCommandTrans", {n(CmdNumber), n(Transaction)});
    return 0;
}

void RecordingBuiltinLib::SETNUMBEROFRETRIES(std::int16_t RetryCount) {
    record("SETNUMBEROFRETRIES", {n(RetryCount)});
}

bool RecordingBuiltinLib::Vassign(const std::string& DestinationVarName,
                                  const std::string& SourceVarName) {
    record("Vassign", {DestinationVarName, SourceVarName});
    return true;
}

} // namespace testsupport
