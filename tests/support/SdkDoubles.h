#pragma once

#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/comm/SdkCommServerLink.h"
#include "Lib/comm/SdkJobLink.h"
#include "Lib/comm/clsFdtCommJob.h"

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
};

/// One job of an SDK client: keeps its status and the result it was given.
class RecordingSdkJob : public lib::SdkJobLink {
public:
    std::int32_t status = 2;
    std::optional<bool> result;
    std::int32_t Status() override { return status; }
    void SetStatus(std::int32_t s) override { status = s; }
    void SetResult(bool r) override { result = r; }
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
};

} // namespace testsupport
