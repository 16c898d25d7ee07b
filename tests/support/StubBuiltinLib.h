/*
 * Gives tests a builtin library that satisfies two interfaces at once and does nothing but refuse.
 * Each body is a single call to notImplemented with the interface and member name, so the raised
 * error tells which call was not expected. No state is kept and no member calls another:
 * overriding one changes nothing about the rest. Non-void members have no return statement, so
 * they rely on notImplemented never returning. The override keyword makes a changed interface
 * signature a compile error here, before any test runs.
 */
#pragma once

#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDBuiltinLib2.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a builtin library: every member raises E_NOTIMPL naming itself, so a test
/// overrides the members it needs and an unexpected call fails loudly.
class StubBuiltinLib : public platform::hart::IDDBuiltinLib, public platform::hart::IDDBuiltinLib2 {
public:
    // The pointer is not stored, so a test double that needs the component model overrides this
    // together with ComponentModel and holds the pointer itself.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {
        notImplemented("IDDBuiltinLib.SetComponentModel");
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        notImplemented("IDDBuiltinLib.ComponentModel");
    }
    // A value set here cannot be read back through BiRc; a test that checks the round trip
    // overrides both and supplies the field.
    void SetBiRc(std::int32_t) override { notImplemented("IDDBuiltinLib.SetBiRc"); }
    std::int32_t BiRc() override { notImplemented("IDDBuiltinLib.BiRc"); }
    // The two queries raise instead of answering false. Code that polls for an abort or a retry
    // therefore stops at its first check until the test overrides them.
    bool IsAbort() override { notImplemented("IDDBuiltinLib.IsAbort"); }
    bool IsRetry() override { notImplemented("IDDBuiltinLib.IsRetry"); }
    // No list stands behind this member, AddAbortMethod, RemoveAbortMethod and
    // RemoveAllAbortMethod. A test that follows abort methods needs one list shared by its
    // overrides of those it uses.
    platform::hart::DDObjectCollection AbortMethodsList() override {
        notImplemented("IDDBuiltinLib.AbortMethodsList");
    }
    // The first argument is one unsigned byte and the second a 32-bit integer. An override must
    // repeat these widths exactly, or it declares a new function and this one still raises.
    void SetCommStatus(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetCommStatus");
    }
    void SetDeviceStatus(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetDeviceStatus");
    }
    void SetAllRespCode(std::int32_t) override { notImplemented("IDDBuiltinLib.SetAllRespCode"); }
    void SetNoDevice(std::int32_t) override { notImplemented("IDDBuiltinLib.SetNoDevice"); }
    void SetRespCode(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetRespCode");
    }
    void SetXmtrCommStatus(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetXmtrCommStatus");
    }
    void SetXmtrAllData(std::int32_t) override { notImplemented("IDDBuiltinLib.SetXmtrAllData"); }
    void SetXmtrDeviceStatus(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetXmtrDeviceStatus");
    }
    void SetXmtrAllRespCode(std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetXmtrAllRespCode");
    }
    // Takes two bytes before the 32-bit argument, unlike its neighbours with one, so an override
    // copied from them does not fit.
    void SetXmtrData(std::uint8_t, std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetXmtrData");
    }
    void SetXmtrNoDevice(std::int32_t) override { notImplemented("IDDBuiltinLib.SetXmtrNoDevice"); }
    void SetXmtrRespCode(std::uint8_t, std::int32_t) override {
        notImplemented("IDDBuiltinLib.SetXmtrRespCode");
    }
    // Ends in the same E_NOTIMPL as the other members, so a caller cannot take it for a real
    // abort; the test's override decides how an abort shows.
    void Abort(bool) override { notImplemented("IDDBuiltinLib.Abort"); }
    // No default answer such as 0 comes back, so a test must state the result its scenario needs.
    std::int32_t Acknowledge(const std::string&, const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib.Acknowledge");
    }
    std::int32_t AddAbortMethod(const std::string&) override {
        notImplemented("IDDBuiltinLib.AddAbortMethod");
    }
    // The Assign members and the short forms Dassign, Fassign, Iassign, Lassign and Vassign are
    // separate virtuals. Overriding AssignDouble leaves Dassign raising, so override the one the
    // code under test calls, or both.
    bool AssignDouble(const std::string&, double) override {
        notImplemented("IDDBuiltinLib.AssignDouble");
    }
    bool AssignFloat(const std::string&, float) override {
        notImplemented("IDDBuiltinLib.AssignFloat");
    }
    bool AssignInt(const std::string&, std::int16_t) override {
        notImplemented("IDDBuiltinLib.AssignInt");
    }
    bool AssignLong(const std::string&, std::int32_t) override {
        notImplemented("IDDBuiltinLib.AssignLong");
    }
    bool AssignVar(const std::string&, const std::string&) override {
        notImplemented("IDDBuiltinLib.AssignVar");
    }
    bool Dassign(const std::string&, double) override { notImplemented("IDDBuiltinLib.Dassign"); }
    void Delay(std::int32_t, const std::string&, const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib.Delay");
    }
    void Display(const std::string&, const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib.Display");
    }
    void DisplayCommStatus(std::int16_t) override {
        notImplemented("IDDBuiltinLib.DisplayCommStatus");
    }
    void DisplayDeviceStatus(std::int16_t) override {
        notImplemented("IDDBuiltinLib.DisplayDeviceStatus");
    }
    void DisplayResponseStatus(std::int16_t, std::int16_t) override {
        notImplemented("IDDBuiltinLib.DisplayResponseStatus");
    }
    void DisplayXmtrStatus(const std::string&, std::int16_t) override {
        notImplemented("IDDBuiltinLib.DisplayXmtrStatus");
    }
    // The three arrays are passed by reference but are not touched before the error is raised, so
    // the caller finds them as it passed them.
    std::int32_t ExtSendCommand(std::int16_t, platform::hart::DDByteArray&,
                                platform::hart::DDByteArray&,
                                platform::hart::DDByteArray&) override {
        notImplemented("IDDBuiltinLib.ExtSendCommand");
    }
    std::int32_t ExtSendCommandTrans(std::int16_t, std::int16_t, platform::hart::DDByteArray&,
                                     platform::hart::DDByteArray&,
                                     platform::hart::DDByteArray&) override {
        notImplemented("IDDBuiltinLib.ExtSendCommandTrans");
    }
    bool Fassign(const std::string&, float) override { notImplemented("IDDBuiltinLib.Fassign"); }
    // The return type is double although Fassign takes a float; an override that returns float
    // does not compile.
    double Fgetval() override { notImplemented("IDDBuiltinLib.Fgetval"); }
    double FloatValue(const std::string&) override { notImplemented("IDDBuiltinLib.FloatValue"); }
    double Fsetval(double) override { notImplemented("IDDBuiltinLib.Fsetval"); }
    double FvarValue(const std::string&) override { notImplemented("IDDBuiltinLib.FvarValue"); }
    std::int32_t GetDevVarValue(const std::string&, const platform::com::Variant&,
                                const std::string&) override {
        notImplemented("IDDBuiltinLib.GetDevVarValue");
    }
    // The text would come back through the second argument. As the return type is void, the raised
    // error is the only sign that nothing was written.
    void GetDictionaryString(const std::string&, std::string&) override {
        notImplemented("IDDBuiltinLib.GetDictionaryString");
    }
    // The last Variant is an output here, while GetDevVarValue takes its arguments as const; the
    // two overrides cannot share one signature.
    std::int32_t GetLocalVarValue(const std::string&, const platform::com::Variant&,
                                  platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib.GetLocalVarValue");
    }
    std::int32_t GetMoreStatus(platform::hart::DDByteArray&,
                               platform::hart::DDByteArray&) override {
        notImplemented("IDDBuiltinLib.GetMoreStatus");
    }
    void GetStatusCodeString(const std::string&, std::int32_t, std::string&) override {
        notImplemented("IDDBuiltinLib.GetStatusCodeString");
    }
    bool Iassign(const std::string&, std::int16_t) override {
        notImplemented("IDDBuiltinLib.Iassign");
    }
    std::int16_t Igetval() override { notImplemented("IDDBuiltinLib.Igetval"); }
    std::int16_t IntValue(const std::string&) override { notImplemented("IDDBuiltinLib.IntValue"); }
    std::int16_t Isetval(std::int16_t) override { notImplemented("IDDBuiltinLib.Isetval"); }
    std::int16_t IvarValue(const std::string&) override {
        notImplemented("IDDBuiltinLib.IvarValue");
    }
    bool Lassign(const std::string&, std::int32_t) override {
        notImplemented("IDDBuiltinLib.Lassign");
    }
    std::int32_t Lgetval() override { notImplemented("IDDBuiltinLib.Lgetval"); }
    std::int32_t LongValue(const std::string&) override {
        notImplemented("IDDBuiltinLib.LongValue");
    }
    std::int32_t Lsetval(std::int32_t) override { notImplemented("IDDBuiltinLib.Lsetval"); }
    std::int32_t LvarValue(const std::string&) override {
        notImplemented("IDDBuiltinLib.LvarValue");
    }
    // Even this member without arguments has no default. Code that compares against or assigns the
    // NaN value needs an override that supplies one.
    float NaNValue() override { notImplemented("IDDBuiltinLib.NaNValue"); }
    void ProcessAbort() override { notImplemented("IDDBuiltinLib.ProcessAbort"); }
    void PutMessage(const std::string&, const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib.PutMessage");
    }
    std::int32_t RemoveAbortMethod(const std::string&) override {
        notImplemented("IDDBuiltinLib.RemoveAbortMethod");
    }
    void RemoveAllAbortMethod() override { notImplemented("IDDBuiltinLib.RemoveAllAbortMethod"); }
    void RspcodeString(std::int16_t, std::int16_t, platform::hart::DDByteArray&,
                       std::int16_t) override {
        notImplemented("IDDBuiltinLib.RspcodeString");
    }
    std::int32_t SaveValues() override { notImplemented("IDDBuiltinLib.SaveValues"); }
    std::int32_t SelectFromList(const std::string&, const platform::com::Variant&,
                                const std::string&) override {
        notImplemented("IDDBuiltinLib.SelectFromList");
    }
    // Send, SendTrans, SendCommand, SendCommandTrans and the two ExtSend members do not forward to
    // one another. A test that overrides SendCommand(3) still gets the error from
    // SendCommandTrans(3, 0).
    std::int32_t Send(std::int16_t, platform::hart::DDByteArray&) override {
        notImplemented("IDDBuiltinLib.Send");
    }
    std::int32_t SendCommand(std::int16_t) override { notImplemented("IDDBuiltinLib.SendCommand"); }
    std::int32_t SendCommandTrans(std::int16_t, std::int16_t) override {
        notImplemented("IDDBuiltinLib.SendCommandTrans");
    }
    std::int32_t SendTrans(std::int16_t, std::int16_t, platform::hart::DDByteArray&) override {
        notImplemented("IDDBuiltinLib.SendTrans");
    }
    // The capitals are part of the interface's name: C++ names are case-sensitive, so an override
    // spelled otherwise would be a different function.
    void SETNUMBEROFRETRIES(std::int16_t) override {
        notImplemented("IDDBuiltinLib.SETNUMBEROFRETRIES");
    }
    std::int16_t VARID(const std::string&) override { notImplemented("IDDBuiltinLib.VARID"); }
    bool Vassign(const std::string&, const std::string&) override {
        notImplemented("IDDBuiltinLib.Vassign");
    }
    // Set-up raises too, so code that initializes the library before using it needs this
    // overridden even when the test is about another member.
    void Initialize(const platform::hart::WorkerDBEntry&, const std::string&) override {
        notImplemented("IDDBuiltinLib.Initialize");
    }
    std::string LangText(const std::string&) override { notImplemented("IDDBuiltinLib.LangText"); }
    void SetCurrentMethodState(const platform::com::ObjectPtr&) override {
        notImplemented("IDDBuiltinLib.SetCurrentMethodState");
    }
    // From here on the members belong to the second interface, and their messages begin with
    // "IDDBuiltinLib2." so that a failure points to the right one.
    platform::com::Variant Func1(std::int32_t, const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib2.Func1");
    }
    platform::com::Variant Func2(std::int32_t, const platform::com::Variant&,
                                 const platform::com::Variant&) override {
        notImplemented("IDDBuiltinLib2.Func2");
    }
    // The first argument is an integer and the next two are doubles; the stub neither checks nor
    // records them, so a test that inspects a unit must capture it in its override.
    void AddUnit(std::int32_t, double, double, const std::string&, const std::string&) override {
        notImplemented("IDDBuiltinLib2.AddUnit");
    }
};

} // namespace testsupport
