#pragma once

#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDBuiltinLib2.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A builtin object that records every call of a DD method body as "Member(arg, arg)" and
/// answers from a script: queued answers per member (0 or the empty value when none is queued),
/// the status bytes every Send* call hands back, and the call after which the run is aborted.
/// `released` counts the objects destroyed, so a test sees that the body let go of its object.
class RecordingBuiltinLib : public platform::hart::IDDBuiltinLib,
                            public platform::hart::IDDBuiltinLib2 {
public:
    /// What the tests share with every object a component-set double hands out.
    struct Script {
        std::vector<std::string> calls;
        /// The same calls as member and arguments, for a test that reads one argument.
        std::vector<std::pair<std::string, std::vector<std::string>>> arguments;
        std::map<std::string, std::deque<platform::com::Variant>> answers;
        std::vector<std::uint8_t> status{0, 0, 0};
        /// After this call (member name) and this many of them, IsAbort turns True.
        std::string abortAfter;
        int abortAfterCount = 1;
        int released = 0;
    };

    explicit RecordingBuiltinLib(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    ~RecordingBuiltinLib() override { ++m_script->released; }

    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    void SetBiRc(std::int32_t Result) override { m_biRc = Result; }
    std::int32_t BiRc() override { return m_biRc; }
    bool IsAbort() override { return m_abort; }
    bool IsRetry() override { return false; }
    platform::hart::DDObjectCollection AbortMethodsList() override { return m_abortMethods; }
    void SetCommStatus(std::uint8_t Mask, std::int32_t Handling) override;
    void SetDeviceStatus(std::uint8_t Mask, std::int32_t Handling) override;
    void SetAllRespCode(std::int32_t Handling) override;
    void SetNoDevice(std::int32_t Handling) override;
    void SetRespCode(std::uint8_t Mask, std::int32_t Handling) override;
    void SetXmtrCommStatus(std::uint8_t Mask, std::int32_t Handling) override;
    void SetXmtrAllData(std::int32_t Handling) override;
    void SetXmtrDeviceStatus(std::uint8_t Mask, std::int32_t Handling) override;
    void SetXmtrAllRespCode(std::int32_t Handling) override;
    void SetXmtrData(std::uint8_t ByteNr, std::uint8_t Mask, std::int32_t Handling) override;
    void SetXmtrNoDevice(std::int32_t Handling) override;
    void SetXmtrRespCode(std::uint8_t Mask, std::int32_t Handling) override;
    void Abort(bool UserNotify) override;
    std::int32_t Acknowledge(const std::string& Prompt,
                             const platform::com::Variant& GlobalVarIds) override;
    std::int32_t AddAbortMethod(const std::string& AbortMethodName) override;
    bool AssignDouble(const std::string& DeviceVarName, double Value) override;
    bool AssignFloat(const std::string& DeviceVarName, float Value) override;
    bool AssignInt(const std::string& DeviceVarName, std::int16_t Value) override;
    bool AssignLong(const std::string& DeviceVarName, std::int32_t Value) override;
    bool AssignVar(const std::string& DestinationVarName,
                   const std::string& SourceVarName) override;
    bool Dassign(const std::string& DeviceVarName, double Value) override;
    void Delay(std::int32_t DelayTime, const std::string& Prompt,
               const platform::com::Variant& GlobalVarIds) override;
    void Display(const std::string& Prompt, const platform::com::Variant& GlobalVarIds) override;
    void DisplayCommStatus(std::int16_t CommStatusValue) override;
    void DisplayDeviceStatus(std::int16_t DeviceStatusValue) override;
    void DisplayResponseStatus(std::int16_t CmdNumber, std::int16_t ResponseCodeValue) override;
    void DisplayXmtrStatus(const std::string& XmtrVariableStatusName,
                           std::int16_t StatusValue) override;
    std::int32_t ExtSendCommand(std::int16_t CmdNumber, platform::hart::DDByteArray& CmdStatus,
                                platform::hart::DDByteArray& MoreDataStatus,
                                platform::hart::DDByteArray& MoreDataInfo) override;
    std::int32_t ExtSendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                     platform::hart::DDByteArray& CmdStatus,
                                     platform::hart::DDByteArray& MoreDataStatus,
                                     platform::hart::DDByteArray& MoreDataInfo) override;
    bool Fassign(const std::string& DeviceVarName, float Value) override;
    double Fgetval() override;
    double FloatValue(const std::string& SourceVarName) override;
    double Fsetval(double Value) override;
    double FvarValue(const std::string& SourceVarName) override;
    std::int32_t GetDevVarValue(const std::string& Prompt,
                                const platform::com::Variant& GlobalVarIds,
                                const std::string& DeviceVarName) override;
    void GetDictionaryString(const std::string& DictStringName, std::string& DictString) override;
    std::int32_t GetLocalVarValue(const std::string& Prompt,
                                  const platform::com::Variant& GlobalVarIds,
                                  platform::com::Variant& LocalVar) override;
    std::int32_t GetMoreStatus(platform::hart::DDByteArray& MoreDataStatus,
                               platform::hart::DDByteArray& MoreDataInfo) override;
    void GetStatusCodeString(const std::string& VariableName, std::int32_t StatusCodeValue,
                             std::string& StatusString) override;
    bool Iassign(const std::string& DeviceVarName, std::int16_t Value) override;
    std::int16_t Igetval() override;
    std::int16_t IntValue(const std::string& SourceVarName) override;
    std::int16_t Isetval(std::int16_t Value) override;
    std::int16_t IvarValue(const std::string& SourceVarName) override;
    bool Lassign(const std::string& DeviceVarName, std::int32_t Value) override;
    std::int32_t Lgetval() override;
    std::int32_t LongValue(const std::string& SourceVarName) override;
    std::int32_t Lsetval(std::int32_t Value) override;
    std::int32_t LvarValue(const std::string& SourceVarName) override;
    float NaNValue() override;
    void ProcessAbort() override;
    void PutMessage(const std::string& message,
                    const platform::com::Variant& GlobalVarIds) override;
    std::int32_t RemoveAbortMethod(const std::string& AbortMethodName) override;
    void RemoveAllAbortMethod() override;
    void RspcodeString(std::int16_t CmdNumber, std::int16_t ResponseCodeValue,
                       platform::hart::DDByteArray& ResponseString, std::int16_t length) override;
    std::int32_t SaveValues() override;
    std::int32_t SelectFromList(const std::string& Prompt,
                                const platform::com::Variant& GlobalVarIds,
                                const std::string& OptionList) override;
    std::int32_t Send(std::int16_t CmdNumber, platform::hart::DDByteArray& CmdStatus) override;
    std::int32_t SendCommand(std::int16_t CmdNumber) override;
    std::int32_t SendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction) override;
    std::int32_t SendTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                           platform::hart::DDByteArray& CmdStatus) override;
    void SETNUMBEROFRETRIES(std::int16_t RetryCount) override;
    std::int16_t VARID(const std::string& VariableName) override;
    bool Vassign(const std::string& DestinationVarName, const std::string& SourceVarName) override;
    void Initialize(const platform::hart::WorkerDBEntry& CurrentObject,
                    const std::string& CurrentMethodName) override;
    std::string LangText(const std::string& Text) override;
    void SetCurrentMethodState(const platform::com::ObjectPtr& MethodState) override;
    platform::com::Variant Func1(std::int32_t ID, const platform::com::Variant& par) override;
    platform::com::Variant Func2(std::int32_t ID, const platform::com::Variant& par1,
                                 const platform::com::Variant& par2) override;
    void AddUnit(std::int32_t ID, double factor, double offset, const std::string& Name,
                 const std::string& Help) override;

private:
    /// Records the call and applies the scripted abort.
    void record(const std::string& member, const std::vector<std::string>& args);
    /// The next queued answer of `member`, or an empty value.
    platform::com::Variant answer(const std::string& member);
    /// The next queued answer as T, or `fallback`.
    template <class T> T answerOr(const std::string& member, T fallback);
    std::int32_t sendStatus(platform::hart::DDByteArray& status);

    std::shared_ptr<Script> m_script;
    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    platform::hart::DDObjectCollection m_abortMethods;
    std::int32_t m_biRc = 0;
    bool m_abort = false;
};

} // namespace testsupport
