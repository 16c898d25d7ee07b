/*
 * Declares the call surface through which a running DD method reaches device variables, the user
 * and the command channel. An object is first given its component set and the entry and name of
 * the method; the handling setters then say how later status results are treated, and the assign,
 * prompt and send calls do the work. Variables and abort methods are addressed by name. Results
 * come back as return values or through non-const reference parameters. The numbered groups give
 * the slot order, so inserting or moving a member shifts the slots after it.
 */
#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDByteArray.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

// A forward declaration is enough because only shared_ptr<IDDComponents> appears here.
// IDDComponents.h declares this class the same way, so neither header has to include the other.
class IDDComponents;

/// The HART builtin functions a DD method calls; one object serves one method run. Members in
/// slot order. Booleans are answers of the method's view (True / False); `GlobalVarIds` is an
/// array of variable ids or a keyed list in a Variant; `Handling` is 0 ignore, 1 abort, 2 retry.
class IDDBuiltinLib : public virtual com::IUnknown {
public:
    // 1-7
    virtual void SetComponentModel(const std::shared_ptr<IDDComponents>& Model) = 0;
    virtual std::shared_ptr<IDDComponents> ComponentModel() = 0;
    virtual void SetBiRc(std::int32_t Result) = 0;
    virtual std::int32_t BiRc() = 0;
    // IsAbort and IsRetry have no setter in this interface, unlike BiRc, so their answers have to
    // come from the state the object keeps during the run.
    virtual bool IsAbort() = 0;
    virtual bool IsRetry() = 0;
    // The list is changed by name through AddAbortMethod, RemoveAbortMethod and
    // RemoveAllAbortMethod, not through this call.
    virtual DDObjectCollection AbortMethodsList() = 0;
    // 8-19
    virtual void SetCommStatus(std::uint8_t Mask, std::int32_t Handling) = 0;
    virtual void SetDeviceStatus(std::uint8_t Mask, std::int32_t Handling) = 0;
    // Takes no mask, unlike SetRespCode. `Handling` is a plain integer throughout these setters,
    // so the compiler accepts numbers other than 0, 1 and 2 although they have no meaning here.
    virtual void SetAllRespCode(std::int32_t Handling) = 0;
    virtual void SetNoDevice(std::int32_t Handling) = 0;
    virtual void SetRespCode(std::uint8_t Mask, std::int32_t Handling) = 0;
    virtual void SetXmtrCommStatus(std::uint8_t Mask, std::int32_t Handling) = 0;
    virtual void SetXmtrAllData(std::int32_t Handling) = 0;
    virtual void SetXmtrDeviceStatus(std::uint8_t Mask, std::int32_t Handling) = 0;
    virtual void SetXmtrAllRespCode(std::int32_t Handling) = 0;
    // `ByteNr` comes before `Mask`, and both are bytes, so swapped arguments compile without
    // complaint.
    virtual void SetXmtrData(std::uint8_t ByteNr, std::uint8_t Mask, std::int32_t Handling) = 0;
    virtual void SetXmtrNoDevice(std::int32_t Handling) = 0;
    virtual void SetXmtrRespCode(std::uint8_t Mask, std::int32_t Handling) = 0;
    // 20-28
    virtual void Abort(bool UserNotify) = 0;
    virtual std::int32_t Acknowledge(const std::string& Prompt,
                                     const com::Variant& GlobalVarIds) = 0;
    virtual std::int32_t AddAbortMethod(const std::string& AbortMethodName) = 0;
    virtual bool AssignDouble(const std::string& DeviceVarName, double Value) = 0;
    // The value is narrowed to single precision before the call; use AssignDouble where the digits
    // of a double matter.
    virtual bool AssignFloat(const std::string& DeviceVarName, float Value) = 0;
    // Takes 16 bits only: 40000 passed here would arrive as -25536, so values outside -32768 to
    // 32767 belong in AssignLong.
    virtual bool AssignInt(const std::string& DeviceVarName, std::int16_t Value) = 0;
    virtual bool AssignLong(const std::string& DeviceVarName, std::int32_t Value) = 0;
    // The destination comes first: AssignVar("A", "B") is meant to give A the value of B. Both are
    // strings, so a swap goes unnoticed by the compiler.
    virtual bool AssignVar(const std::string& DestinationVarName,
                           const std::string& SourceVarName) = 0;
    // Has the same parameters as AssignDouble but is a slot of its own, so a concrete class must
    // implement both. Fassign, Iassign, Lassign and Vassign pair with the other Assign members
    // likewise.
    virtual bool Dassign(const std::string& DeviceVarName, double Value) = 0;
    // 29-36
    virtual void Delay(std::int32_t DelayTime, const std::string& Prompt,
                       const com::Variant& GlobalVarIds) = 0;
    virtual void Display(const std::string& Prompt, const com::Variant& GlobalVarIds) = 0;
    virtual void DisplayCommStatus(std::int16_t CommStatusValue) = 0;
    virtual void DisplayDeviceStatus(std::int16_t DeviceStatusValue) = 0;
    // The command number comes first; both parameters are 16-bit, so their order is not checked by
    // type.
    virtual void DisplayResponseStatus(std::int16_t CmdNumber, std::int16_t ResponseCodeValue) = 0;
    virtual void DisplayXmtrStatus(const std::string& XmtrVariableStatusName,
                                   std::int16_t StatusValue) = 0;
    // The caller supplies the three arrays, which the call can change; they must be existing
    // objects, as references cannot be null.
    virtual std::int32_t ExtSendCommand(std::int16_t CmdNumber, DDByteArray& CmdStatus,
                                        DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) = 0;
    virtual std::int32_t ExtSendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                             DDByteArray& CmdStatus, DDByteArray& MoreDataStatus,
                                             DDByteArray& MoreDataInfo) = 0;
    // 37-46
    virtual bool Fassign(const std::string& DeviceVarName, float Value) = 0;
    // Takes no variable name, unlike FloatValue, so the value it answers depends on state the
    // object holds. The same goes for Igetval and Lgetval.
    virtual double Fgetval() = 0;
    virtual double FloatValue(const std::string& SourceVarName) = 0;
    virtual double Fsetval(double Value) = 0;
    virtual double FvarValue(const std::string& SourceVarName) = 0;
    virtual std::int32_t GetDevVarValue(const std::string& Prompt, const com::Variant& GlobalVarIds,
                                        const std::string& DeviceVarName) = 0;
    /// Not supported: raises E_NOTIMPL.
    virtual void GetDictionaryString(const std::string& DictStringName,
                                     std::string& DictString) = 0;
    // `LocalVar` is the caller's own Variant, passed by reference so that the entered value can be
    // put there; GetDevVarValue names a device variable instead.
    virtual std::int32_t GetLocalVarValue(const std::string& Prompt,
                                          const com::Variant& GlobalVarIds,
                                          com::Variant& LocalVar) = 0;
    virtual std::int32_t GetMoreStatus(DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) = 0;
    // Returns nothing, so the text in `StatusString` is the only result a caller can look at.
    virtual void GetStatusCodeString(const std::string& VariableName, std::int32_t StatusCodeValue,
                                     std::string& StatusString) = 0;
    // 47-57
    virtual bool Iassign(const std::string& DeviceVarName, std::int16_t Value) = 0;
    // Answers 16 bits, so a value such as 70000 cannot come back through it; Lgetval has the wider
    // type.
    virtual std::int16_t Igetval() = 0;
    virtual std::int16_t IntValue(const std::string& SourceVarName) = 0;
    virtual std::int16_t Isetval(std::int16_t Value) = 0;
    virtual std::int16_t IvarValue(const std::string& SourceVarName) = 0;
    virtual bool Lassign(const std::string& DeviceVarName, std::int32_t Value) = 0;
    virtual std::int32_t Lgetval() = 0;
    virtual std::int32_t LongValue(const std::string& SourceVarName) = 0;
    virtual std::int32_t Lsetval(std::int32_t Value) = 0;
    virtual std::int32_t LvarValue(const std::string& SourceVarName) = 0;
    /// The single-precision NaN with the bytes 7F A0 00 00.
    virtual float NaNValue() = 0;
    // 58-64
    virtual void ProcessAbort() = 0;
    virtual void PutMessage(const std::string& message, const com::Variant& GlobalVarIds) = 0;
    virtual std::int32_t RemoveAbortMethod(const std::string& AbortMethodName) = 0;
    virtual void RemoveAllAbortMethod() = 0;
    virtual void RspcodeString(std::int16_t CmdNumber, std::int16_t ResponseCodeValue,
                               DDByteArray& ResponseString, std::int16_t length) = 0;
    virtual std::int32_t SaveValues() = 0;
    /// `OptionList` separates the options with ";"; answers the chosen option's index from 0.
    virtual std::int32_t SelectFromList(const std::string& Prompt, const com::Variant& GlobalVarIds,
                                        const std::string& OptionList) = 0;
    // 65-69
    virtual std::int32_t Send(std::int16_t CmdNumber, DDByteArray& CmdStatus) = 0;
    virtual std::int32_t SendCommand(std::int16_t CmdNumber) = 0;
    // Adds a transaction number to SendCommand, for commands that have more than one transaction.
    // Both numbers are 16-bit, with the command first.
    virtual std::int32_t SendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction) = 0;
    virtual std::int32_t SendTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                   DDByteArray& CmdStatus) = 0;
    virtual void SETNUMBEROFRETRIES(std::int16_t RetryCount) = 0;
    // 70-74
    virtual std::int16_t VARID(const std::string& VariableName) = 0;
    virtual bool Vassign(const std::string& DestinationVarName,
                         const std::string& SourceVarName) = 0;
    // Belongs before the method's first builtin call despite its late slot. An object obtained
    // from IDDComponents::DDBuiltinLib has already been initialised and has its component model;
    // one made in another way needs both steps from its creator.
    virtual void Initialize(const WorkerDBEntry& CurrentObject,
                            const std::string& CurrentMethodName) = 0;
    virtual std::string LangText(const std::string& Text) = 0;
    /// The method state (a keyed list of prompt values) the prompts are filled from.
    virtual void SetCurrentMethodState(const com::ObjectPtr& MethodState) = 0;
};

} // namespace platform::hart
