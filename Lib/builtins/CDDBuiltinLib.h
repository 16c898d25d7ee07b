#pragma once

#include "Lib/builtins/PromptValueList.h"
#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDBuiltinLib2.h"
#include "platform/hart/StatusByteArray.h"
#include "platform/hart/WorkerDBEntry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDDTMGUI;
class IDDWorkerDB;
class DDCommand;
class DDTransaction;
class IDDKernel;
} // namespace platform::hart

namespace lib {

class CDDWorkerDB;

/// The HART builtin library the code of one DD method run calls. The component set creates one
/// object per run (by ProgID), sets ComponentModel and calls Initialize; the DD library then
/// calls the builtins until the method ends or IsAbort turns True. Every variable the run
/// resolves is snapshotted by the worker database; when the object is released, whatever the
/// run changed after its last SaveValues is put back, so an aborted or unsaved method leaves no
/// change behind.
///
/// The members are spread over several sources: the object, its method context and the shared
/// routines (CDDBuiltinLib.cpp), device commands and masks (CDDBuiltinLibCommands.cpp), user
/// messages and status texts (CDDBuiltinLibDialogs.cpp), variable access
/// (CDDBuiltinLibVariables.cpp) and the numbered extension functions (CDDBuiltinLibFunctions.cpp).
///
/// Only the frame's thread calls it; builtins that talk to the device or the user wait in nested
/// message loops, but each run has its own object, so it is never re-entered by another run.
class CDDBuiltinLib : public platform::hart::IDDBuiltinLib, public platform::hart::IDDBuiltinLib2 {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDBuiltinLib";

    using DDObjectRef = platform::hart::DDObjectRef;
    using DDObjectKind = platform::hart::DDObjectKind;
    using DDVariable = platform::hart::DDVariable;
    using DDByteArray = platform::hart::DDByteArray;
    using DDObjectCollection = platform::hart::DDObjectCollection;
    using WorkerDBEntry = platform::hart::WorkerDBEntry;
    using RefCollection = platform::com::Collection<DDObjectRef>;

    /// Abort and retry mask pairs of the three status bytes (response code, communication
    /// status, device status): byte 2n is the abort mask, byte 2n+1 the retry mask.
    using StatusMasks = std::array<std::uint8_t, 6>;
    /// Abort and retry mask pairs of the 25 data bytes of command 48.
    using DataMasks = std::array<std::uint8_t, 50>;

    static constexpr StatusMasks kDefaultStatusMasks = {0x50, 0x00, 0x80, 0xFF, 0x80, 0x00};
    /// Name of the stand-in variable that holds the NaN of DD methods.
    static constexpr std::string_view kNaNVariableName = "___TSY___NaN";

    CDDBuiltinLib() = default;
    /// Termination: hides the last message and undoes what the run changed since SaveValues.
    /// Never raises.
    ~CDDBuiltinLib() override;
    CDDBuiltinLib(const CDDBuiltinLib&) = delete;
    CDDBuiltinLib& operator=(const CDDBuiltinLib&) = delete;

    // IDDBuiltinLib: object and method context (CDDBuiltinLib.cpp)
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    void SetBiRc(std::int32_t Result) override;
    std::int32_t BiRc() override;
    bool IsAbort() override;
    bool IsRetry() override;
    DDObjectCollection AbortMethodsList() override;
    void Abort(bool UserNotify) override;
    std::int32_t AddAbortMethod(const std::string& AbortMethodName) override;
    void ProcessAbort() override;
    std::int32_t RemoveAbortMethod(const std::string& AbortMethodName) override;
    void RemoveAllAbortMethod() override;
    std::int32_t SaveValues() override;
    void Initialize(const WorkerDBEntry& CurrentObject,
                    const std::string& CurrentMethodName) override;
    std::string LangText(const std::string& Text) override;
    void SetCurrentMethodState(const ObjectPtr& MethodState) override;

    // IDDBuiltinLib: device commands, masks and retries (CDDBuiltinLibCommands.cpp)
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
    std::int32_t ExtSendCommand(std::int16_t CmdNumber, DDByteArray& CmdStatus,
                                DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) override;
    std::int32_t ExtSendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                     DDByteArray& CmdStatus, DDByteArray& MoreDataStatus,
                                     DDByteArray& MoreDataInfo) override;
    std::int32_t GetMoreStatus(DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) override;
    std::int32_t Send(std::int16_t CmdNumber, DDByteArray& CmdStatus) override;
    std::int32_t SendCommand(std::int16_t CmdNumber) override;
    std::int32_t SendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction) override;
    std::int32_t SendTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                           DDByteArray& CmdStatus) override;
    void SETNUMBEROFRETRIES(std::int16_t RetryCount) override;

    // IDDBuiltinLib: user messages and status texts (CDDBuiltinLibDialogs.cpp)
    std::int32_t Acknowledge(const std::string& Prompt, const Variant& GlobalVarIds) override;
    void Delay(std::int32_t DelayTime, const std::string& Prompt,
               const Variant& GlobalVarIds) override;
    void Display(const std::string& Prompt, const Variant& GlobalVarIds) override;
    void DisplayCommStatus(std::int16_t CommStatusValue) override;
    void DisplayDeviceStatus(std::int16_t DeviceStatusValue) override;
    void DisplayResponseStatus(std::int16_t CmdNumber, std::int16_t ResponseCodeValue) override;
    void DisplayXmtrStatus(const std::string& XmtrVariableStatusName,
                           std::int16_t StatusValue) override;
    void GetStatusCodeString(const std::string& VariableName, std::int32_t StatusCodeValue,
                             std::string& StatusString) override;
    void PutMessage(const std::string& message, const Variant& GlobalVarIds) override;
    void RspcodeString(std::int16_t CmdNumber, std::int16_t ResponseCodeValue,
                       DDByteArray& ResponseString, std::int16_t length) override;
    std::int32_t SelectFromList(const std::string& Prompt, const Variant& GlobalVarIds,
                                const std::string& OptionList) override;

    // IDDBuiltinLib: variable access (CDDBuiltinLibVariables.cpp)
    bool AssignDouble(const std::string& DeviceVarName, double Value) override;
    bool AssignFloat(const std::string& DeviceVarName, float Value) override;
    bool AssignInt(const std::string& DeviceVarName, std::int16_t Value) override;
    bool AssignLong(const std::string& DeviceVarName, std::int32_t Value) override;
    bool AssignVar(const std::string& DestinationVarName,
                   const std::string& SourceVarName) override;
    bool Dassign(const std::string& DeviceVarName, double Value) override;
    bool Fassign(const std::string& DeviceVarName, float Value) override;
    double Fgetval() override;
    double FloatValue(const std::string& SourceVarName) override;
    double Fsetval(double Value) override;
    double FvarValue(const std::string& SourceVarName) override;
    std::int32_t GetDevVarValue(const std::string& Prompt, const Variant& GlobalVarIds,
                                const std::string& DeviceVarName) override;
    void GetDictionaryString(const std::string& DictStringName, std::string& DictString) override;
    std::int32_t GetLocalVarValue(const std::string& Prompt, const Variant& GlobalVarIds,
                                  Variant& LocalVar) override;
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
    std::int16_t VARID(const std::string& VariableName) override;
    bool Vassign(const std::string& DestinationVarName, const std::string& SourceVarName) override;

    // IDDBuiltinLib2 (CDDBuiltinLibFunctions.cpp)
    Variant Func1(std::int32_t ID, const Variant& par) override;
    Variant Func2(std::int32_t ID, const Variant& par1, const Variant& par2) override;
    void AddUnit(std::int32_t ID, double factor, double offset, const std::string& Name,
                 const std::string& Help) override;

protected:
    // Shared routines of the builtins (CDDBuiltinLib.cpp).

    /// The variable a name stands for, read through the worker database (which snapshots it the
    /// first time) and recorded in the run's lists. A name that is not a variable is reported
    /// as an internal error (which aborts the run) and raises E_NOTIMPL.
    DDVariable ResolveMethodVariable(const DDObjectRef& Definition);
    /// Whether the builtins on the current variable may run: the method must be one of the
    /// current variable's actions. False without a report when the object is not a variable;
    /// "Wrong context!" reported when the variable does not list the method.
    bool CheckMethodContext();
    /// Title of every user message of the run: the method's label, or "Message".
    std::string GetMethodTitle();
    /// The string-table text `id` in the GUI bridge's language; empty for a missing id.
    std::string ResourceText(std::int32_t id);
    /// The internal-error report: one evaluation error with the texts 1900, 1901 and `Text`,
    /// then the run is aborted and its abort methods dropped.
    void ReportMethodError(const std::string& Text);
    /// Reports the string-table text `id` filled from ready values under the keys "s", "s1"
    /// and "s2" (the internal-error texts "Variable "%{s}" not defined!" and the like).
    void ReportMethodError(std::int32_t id, const std::string& s, const std::string& s1 = {},
                           const std::string& s2 = {});
    /// Hides the message shown last (when one was) and marks the display id as taken (-1), so
    /// that the next message replaces it.
    void HideShownMessage();

    // Accessors of the component set's parts; each raises when the set or the part is missing.
    std::shared_ptr<platform::hart::IDDComponents> Components() const;
    std::shared_ptr<platform::hart::IDDKernel> RawKernel() const;
    std::shared_ptr<platform::hart::IDDKernel> GuardedKernel() const;
    std::shared_ptr<platform::hart::IDDWorkerDB> WorkerDB() const;
    /// The library's own worker database (snapshots, unit table); raises kTypeMismatch when the
    /// set's database is another class.
    std::shared_ptr<CDDWorkerDB> OwnWorkerDB() const;
    std::shared_ptr<platform::hart::IDDDTMGUI> GuiBridge() const;

    // Device commands (CDDBuiltinLibCommands.cpp).

    /// The DD command with that number; the last one found is cached.
    std::optional<DDObjectRef> FindCommandByNumber(std::int16_t CmdNumber);
    /// The three status bytes of the reply to the transaction run last.
    platform::hart::StatusByteArray
    BuildStatusBytes(const platform::hart::DDTransaction& Transaction);
    /// Sets or clears `Mask` in the abort (byte 0) and retry (byte 1) mask of one pair.
    static void SetMaskBits(std::uint8_t* maskPair, std::uint8_t Mask, std::int32_t Handling);
    /// Sets IsAbort or IsRetry from the status bytes and the mask table.
    void EvaluateStatusMasks(const StatusMasks& masks, const DDByteArray& status);

    // User messages (CDDBuiltinLibDialogs.cpp).

    /// The prompt reduced to the user's language with the variable values and labels filled in.
    std::string FormatPrompt(const std::string& Prompt, const Variant& GlobalVarIds);
    /// Shows a message of the run in place of the previous one and answers its answer. It does
    /// not act on a cancel (-2) itself: whether that aborts the run is the caller's choice.
    std::int32_t ShowMethodMessage(std::int32_t Icon, const std::string& Title,
                                   const std::string& Prompt, std::int32_t DelayTime,
                                   const std::shared_ptr<DDVariable>& InputVar = nullptr);

    // Variable access (CDDBuiltinLibVariables.cpp).

    /// Stores `Value` in the variable `DeviceVarName`; False on any failure.
    bool AssignValue(const std::string& DeviceVarName, const Variant& Value);
    /// Stores a text in the variable named (Func2 3001); False on any failure.
    bool AssignString(const std::string& DeviceVarName, const std::string& Value);
    /// The current value of the variable named; nullopt on any failure.
    std::optional<Variant> VariableValue(const std::string& SourceVarName);
    /// The current variable's value; nullopt when the context does not allow it.
    std::optional<Variant> CurrentValue();
    /// Stores `Value` in the current variable without marking it to be written.
    bool SetCurrentValue(const Variant& Value);

    // Extension functions (CDDBuiltinLibFunctions.cpp).

    /// Runs the first DD method of that name through the kernel guard; False when none has it.
    bool RunMethodByName(const std::string& name);
    /// Copies the variable named into the offline data set (online data set only).
    void UploadToInstanceDataSet(const std::string& name);

    // State of the run.
    std::shared_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::int32_t m_BiRc = 0;
    StatusMasks m_StatusMasks = kDefaultStatusMasks;
    StatusMasks m_XmtrStatusMasks = kDefaultStatusMasks;
    DataMasks m_XmtrDataMasks{};
    std::int32_t m_NoDeviceHandling = 1;
    std::int32_t m_XmtrNoDeviceHandling = 1;
    bool m_IsAbort = false;
    bool m_IsRetry = false;
    std::int32_t m_RetryCount = 0;
    DDObjectCollection m_AbortMethods;
    /// Every variable the run resolved, keyed by name; positions are the ids VARID hands out.
    RefCollection m_MethodVariables;
    /// The variables resolved since the last SaveValues: put back at termination.
    RefCollection m_TouchedVariables;
    std::optional<WorkerDBEntry> m_CurrentObject;
    std::string m_CurrentMethodName;
    /// The component set's record of the run this object serves; 0 for none.
    std::uint64_t m_MethodRun = 0;
    /// Prompt values of the method state; created when first needed.
    std::shared_ptr<PromptValueList> m_PromptValues;
    /// Id of the message shown last; 0 when none was shown.
    std::int32_t m_DisplayId = 0;
    /// The prompt of the message shown last, in the user's language: an aborted run's reason.
    std::string m_LastPrompt;
    /// The user cancelled the message shown last: an aborted run ended by the user's choice.
    bool m_LastPromptCancelled = false;
    std::int16_t m_CachedCommandNumber = -1;
    std::optional<DDObjectRef> m_CachedCommand;

    // Send and its relatives share the lookup and the attempt loop (CDDBuiltinLibCommands.cpp).
    std::optional<platform::hart::DDCommand> PrepareCommand(std::int16_t CmdNumber,
                                                            std::optional<std::int16_t> Transaction,
                                                            std::int16_t& TransactionNumber);
    std::int32_t SendTransaction(std::int16_t CmdNumber, std::optional<std::int16_t> Transaction,
                                 DDByteArray& CmdStatus);
};

} // namespace lib
