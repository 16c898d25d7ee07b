/*
 * Keeps the state of one exchange in memory, with setters that store values unchecked and getters
 * that return them. Text and numbers come back as copies, while lists and the callback come back
 * as shared pointers to the same objects. Nothing here is locked or linked: setting ResponseInfo,
 * for example, leaves ResponseType as it was.
 */
#pragma once

#include "platform/emul/CommunicationData.h"

#include <string_view>

namespace platform::emul {

/// The emulator's own record class: every member a plain property. Created empty lists for
/// RequestInfo and ResponseInfo and no callback.
class EmulatorCommunicationData : public CommunicationData {
public:
    // A compile-time constant, so the registration that runs during static initialization can
    // already read it.
    static constexpr std::string_view ProgID = "HartEmulator.EmulatorCommunicationData";

    EmulatorCommunicationData();

    std::int32_t PollingAddr() override { return m_PollingAddr; }
    void SetPollingAddr(std::int32_t value) override { m_PollingAddr = value; }
    std::string Tag() override { return m_Tag; }
    void SetTag(const std::string& value) override { m_Tag = value; }
    std::string LongAddr() override { return m_LongAddr; }
    void SetLongAddr(const std::string& value) override { m_LongAddr = value; }
    std::int32_t Command() override { return m_Command; }
    void SetCommand(std::int32_t value) override { m_Command = value; }
    std::string RequestData() override { return m_RequestData; }
    void SetRequestData(const std::string& value) override { m_RequestData = value; }
    // Entries changed through the returned pointer change this record's list too.
    std::shared_ptr<EmulatorInfo> RequestInfo() override { return m_RequestInfo; }
    void SetRequestInfo(std::shared_ptr<EmulatorInfo> value) override {
        m_RequestInfo = std::move(value);
    }
    std::string ResponseData() override { return m_ResponseData; }
    void SetResponseData(const std::string& value) override { m_ResponseData = value; }
    std::shared_ptr<EmulatorInfo> ResponseInfo() override { return m_ResponseInfo; }
    // Swaps the pointer only: whoever still holds the former list keeps it unchanged. Null is
    // stored as it is, so readers must test for it.
    void SetResponseInfo(std::shared_ptr<EmulatorInfo> value) override {
        m_ResponseInfo = std::move(value);
    }
    std::int32_t ResponseType() override { return m_ResponseType; }
    void SetResponseType(std::int32_t value) override { m_ResponseType = value; }
    std::shared_ptr<CommCallback> Callback() override { return m_Callback; }
    void SetCallback(std::shared_ptr<CommCallback> value) override {
        m_Callback = std::move(value);
    }
    platform::com::Variant TagData() override { return m_TagData; }
    void SetTagData(const platform::com::Variant& value) override { m_TagData = value; }
    std::int32_t CommandStatus() override { return m_CommandStatus; }
    void SetCommandStatus(std::int32_t value) override { m_CommandStatus = value; }

private:
    std::int32_t m_PollingAddr = 0;
    std::string m_Tag;
    std::string m_LongAddr;
    std::int32_t m_Command = 0;
    std::string m_RequestData;
    std::shared_ptr<EmulatorInfo> m_RequestInfo;
    std::string m_ResponseData;
    std::shared_ptr<EmulatorInfo> m_ResponseInfo;
    // Starting at 0, a record names ResponseData as its answer until someone sets 1.
    std::int32_t m_ResponseType = 0;
    // An owning reference: a callback that also holds this record keeps both alive until one side
    // lets go.
    std::shared_ptr<CommCallback> m_Callback;
    platform::com::Variant m_TagData;
    std::int32_t m_CommandStatus = 0;
};

} // namespace platform::emul
