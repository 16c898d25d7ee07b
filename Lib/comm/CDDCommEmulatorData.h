#pragma once

#include "platform/emul/EmulatorCommunicationData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The library's own record of an emulated exchange, for callers that hand records to the
/// emulator themselves: plain properties like the emulator's own record, except that the long
/// address is kept as a 16-bit number (a text given is converted to it, and read back as text).
class CDDCommEmulatorData : public platform::emul::EmulatorCommunicationData {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDCommEmulatorData";

    std::string LongAddr() override;
    /// Raises the conversion's ComError (type mismatch, overflow) for a text that is no 16-bit
    /// number; the address kept so far stays.
    void SetLongAddr(const std::string& value) override;

private:
    std::int16_t m_LongAddr = 0;
};

} // namespace lib
