#include "Lib/builtins/CDDBuiltinLib.h"

#include <string>

namespace lib {

namespace {

/// The user messages are not part of this build yet; a method that calls one fails loudly.
[[noreturn]] void notAvailable(const char* member) {
    throw ComError(E_NOTIMPL, std::string("CDDBuiltinLib.") + member,
                   "the user messages of the builtin library are not available");
}

} // namespace

std::int32_t CDDBuiltinLib::Acknowledge(const std::string&, const Variant&) {
    notAvailable("Acknowledge");
}

void CDDBuiltinLib::Delay(std::int32_t, const std::string&, const Variant&) {
    notAvailable("Delay");
}

void CDDBuiltinLib::Display(const std::string&, const Variant&) {
    notAvailable("Display");
}

void CDDBuiltinLib::DisplayCommStatus(std::int16_t) {
    notAvailable("DisplayCommStatus");
}

void CDDBuiltinLib::DisplayDeviceStatus(std::int16_t) {
    notAvailable("DisplayDeviceStatus");
}

void CDDBuiltinLib::DisplayResponseStatus(std::int16_t, std::int16_t) {
    notAvailable("DisplayResponseStatus");
}

void CDDBuiltinLib::DisplayXmtrStatus(const std::string&, std::int16_t) {
    notAvailable("DisplayXmtrStatus");
}

void CDDBuiltinLib::GetStatusCodeString(const std::string&, std::int32_t, std::string&) {
    notAvailable("GetStatusCodeString");
}

void CDDBuiltinLib::PutMessage(const std::string&, const Variant&) {
    notAvailable("PutMessage");
}

void CDDBuiltinLib::RspcodeString(std::int16_t, std::int16_t, DDByteArray&, std::int16_t) {
    notAvailable("RspcodeString");
}

std::int32_t CDDBuiltinLib::SelectFromList(const std::string&, const Variant&, const std::string&) {
    notAvailable("SelectFromList");
}

std::string CDDBuiltinLib::FormatPrompt(const std::string&, const Variant&) {
    notAvailable("FormatPrompt");
}

std::int32_t CDDBuiltinLib::ShowMethodMessage(std::int32_t, const std::string&, const std::string&,
                                              std::int32_t, const std::shared_ptr<DDVariable>&) {
    notAvailable("ShowMethodMessage");
}

} // namespace lib
