/*
 * Registers the record class under its ProgID and converts its long address between text and
 * number through Variant.
 */
#include "Lib/comm/CDDCommEmulatorData.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"

namespace lib {

namespace {

const platform::com::ClassRegistration
    kRegistration(std::string(CDDCommEmulatorData::ProgID),
                  platform::com::factoryOf<CDDCommEmulatorData>());

} // namespace

std::string CDDCommEmulatorData::LongAddr() {
    return platform::com::Variant(m_LongAddr).toString();
}

void CDDCommEmulatorData::SetLongAddr(const std::string& value) {
    // Only the number survives, not the text's form: "007" reads back as "7".
    m_LongAddr = platform::com::Variant(value).toInt16();
}

} // namespace lib
