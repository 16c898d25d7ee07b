#include "Lib/builtins/CDDBuiltinLib.h"

#include <string>

namespace lib {

namespace {

/// The device commands are not part of this build yet; a method that calls one fails loudly.
[[noreturn]] void notAvailable(const char* member) {
    throw ComError(E_NOTIMPL, std::string("CDDBuiltinLib.") + member,
                   "the device commands of the builtin library are not available");
}

} // namespace

void CDDBuiltinLib::SetCommStatus(std::uint8_t, std::int32_t) {
    notAvailable("SetCommStatus");
}

void CDDBuiltinLib::SetDeviceStatus(std::uint8_t, std::int32_t) {
    notAvailable("SetDeviceStatus");
}

void CDDBuiltinLib::SetAllRespCode(std::int32_t) {
    notAvailable("SetAllRespCode");
}

void CDDBuiltinLib::SetNoDevice(std::int32_t) {
    notAvailable("SetNoDevice");
}

void CDDBuiltinLib::SetRespCode(std::uint8_t, std::int32_t) {
    notAvailable("SetRespCode");
}

void CDDBuiltinLib::SetXmtrCommStatus(std::uint8_t, std::int32_t) {
    notAvailable("SetXmtrCommStatus");
}

void CDDBuiltinLib::SetXmtrAllData(std::int32_t) {
    notAvailable("SetXmtrAllData");
}

void CDDBuiltinLib::SetXmtrDeviceStatus(std::uint8_t, std::int32_t) {
    notAvailable("SetXmtrDeviceStatus");
}

void CDDBuiltinLib::SetXmtrAllRespCode(std::int32_t) {
    notAvailable("SetXmtrAllRespCode");
}

void CDDBuiltinLib::SetXmtrData(std::uint8_t, std::uint8_t, std::int32_t) {
    notAvailable("SetXmtrData");
}

void CDDBuiltinLib::SetXmtrNoDevice(std::int32_t) {
    notAvailable("SetXmtrNoDevice");
}

void CDDBuiltinLib::SetXmtrRespCode(std::uint8_t, std::int32_t) {
    notAvailable("SetXmtrRespCode");
}

std::int32_t CDDBuiltinLib::ExtSendCommand(std::int16_t, DDByteArray&, DDByteArray&, DDByteArray&) {
    notAvailable("ExtSendCommand");
}

std::int32_t CDDBuiltinLib::ExtSendCommandTrans(std::int16_t, std::int16_t, DDByteArray&,
                                                DDByteArray&, DDByteArray&) {
    notAvailable("ExtSendCommandTrans");
}

std::int32_t CDDBuiltinLib::GetMoreStatus(DDByteArray&, DDByteArray&) {
    notAvailable("GetMoreStatus");
}

std::int32_t CDDBuiltinLib::Send(std::int16_t, DDByteArray&) {
    notAvailable("Send");
}

std::int32_t CDDBuiltinLib::SendCommand(std::int16_t) {
    notAvailable("SendCommand");
}

std::int32_t CDDBuiltinLib::SendCommandTrans(std::int16_t, std::int16_t) {
    notAvailable("SendCommandTrans");
}

std::int32_t CDDBuiltinLib::SendTrans(std::int16_t, std::int16_t, DDByteArray&) {
    notAvailable("SendTrans");
}

void CDDBuiltinLib::SETNUMBEROFRETRIES(std::int16_t) {
    notAvailable("SETNUMBEROFRETRIES");
}

std::optional<platform::hart::DDObjectRef> CDDBuiltinLib::FindCommandByNumber(std::int16_t) {
    notAvailable("FindCommandByNumber");
}

platform::hart::StatusByteArray CDDBuiltinLib::BuildStatusBytes(std::int16_t) {
    notAvailable("BuildStatusBytes");
}

void CDDBuiltinLib::SetMaskBits(std::uint8_t*, std::uint8_t, std::int32_t) {
    notAvailable("SetMaskBits");
}

void CDDBuiltinLib::EvaluateStatusMasks(const StatusMasks&, const DDByteArray&) {
    notAvailable("EvaluateStatusMasks");
}

} // namespace lib
