/*
 * Registers the record class under its ProgID during static initialization.
 */
#include "platform/emul/EmulatorCommunicationData.h"

#include "platform/com/ClassRegistry.h"
#include "platform/emul/EmulatorInfo.h"

namespace platform::emul {

namespace {

const platform::com::ClassRegistration
    kRegistration(std::string(EmulatorCommunicationData::ProgID),
                  platform::com::factoryOf<EmulatorCommunicationData>());

} // namespace

// Each record gets two lists of its own, so neither getter returns null at first.
EmulatorCommunicationData::EmulatorCommunicationData()
    : m_RequestInfo(std::make_shared<EmulatorInfo>()),
      m_ResponseInfo(std::make_shared<EmulatorInfo>()) {}

} // namespace platform::emul
