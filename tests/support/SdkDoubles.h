#pragma once

#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/comm/SdkCommServerLink.h"
#include "Lib/comm/clsFdtCommJob.h"
#include "platform/com/Variant.h"
#include "platform/sdk/SDKCommClient.h"
#include "platform/sdk/SDKJob.h"
#include "platform/sdk/SDKProtocolData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// The device SDK manager as the command channel tells it: records the online states.
class RecordingSdkManager : public lib::ISDKManagerLink {
public:
    std::vector<std::int32_t> states;
    void SetCommunication(const platform::com::ObjectPtr&) override {}
    void OnlineStateChanged(std::int32_t state) override { states.push_back(state); }
    void SetDtmSDK(const platform::com::ObjectPtr&) override {}
};

/// One job of an SDK client: keeps its status, the result and error text it was given and its
/// protocol data.
class RecordingSdkJob : public platform::sdk::SDKJob {
public:
    std::int32_t status = 2;
    std::optional<bool> result;
    std::string errorText;
    platform::com::ObjectPtr protocolData;
    std::int32_t Status() override { return status; }
    void SetStatus(std::int32_t s) override { status = s; }
    bool Result() override { return result.value_or(false); }
    void SetResult(bool r) override { result = r; }
    std::string ErrorText() override { return errorText; }
    void SetErrorText(const std::string& text) override { errorText = text; }
    platform::com::ObjectPtr ProtocolData() override { return protocolData; }
    void SetProtocolData(const platform::com::ObjectPtr& data) override { protocolData = data; }
};

/// One HART exchange of an SDK client: the command and request bytes it was made with and what
/// its server wrote back.
class RecordingProtocolData : public platform::sdk::SDKProtocolData {
public:
    RecordingProtocolData(std::int32_t command, std::vector<std::uint8_t> request)
        : command(command), request(std::move(request)) {}

    std::int32_t command;
    std::vector<std::uint8_t> request;
    std::optional<std::vector<std::uint8_t>> response;
    std::optional<std::int32_t> responseCode;
    std::optional<std::vector<std::uint8_t>> communicationError;

    std::int32_t CommandNumber() override { return command; }
    platform::com::Variant RequestData() override { return platform::com::Variant::bytes(request); }
    void SetResponseData(const platform::com::Variant& bytes) override {
        response = bytes.toBytes();
    }
    void SetResponseCode(std::int32_t code) override { responseCode = code; }
    void SetCommunicationError(const platform::com::Variant& bytes) override {
        communicationError = bytes.toBytes();
    }
};

/// An SDK client: counts the notices of its server.
class RecordingSdkClient : public platform::sdk::SDKCommClient {
public:
    int lost = 0;
    int preparedToRelease = 0;
    void OnCommServerLost() override { ++lost; }
    void OnPreparedToReleaseCommServer() override { ++preparedToRelease; }
};

/// An SDK client's communication server: records the results delivered and its releases.
class RecordingCommServer : public lib::SdkCommServerLink {
public:
    std::vector<std::string> delivered; ///< invoke id + ":" + document
    int released = 0;
    void DeliverJobResult(lib::clsFdtCommJob& job) override {
        delivered.push_back(job.InvokeID + ":" + job.CommFrame);
    }
    void ReleaseParent() override { ++released; }
    void ExclusiveEnded() override { ++exclusiveEnded; }
    int exclusiveEnded = 0;
};

} // namespace testsupport
