/*
 * Keeps what a channel under test reports in plain vectors and counters, so that a test can
 * compare afterwards what arrived and in which order. The business object is the hub: it hands out
 * its container and the component sets, so function and error notices end in the container's lists
 * while states and job counts stay on the object itself. The SDK manager recorder stands apart,
 * since SdkManager() returns null and does not lead to it. No method here clears a record, so the
 * lists and counters grow for the life of their object.
 */
#pragma once

#include "Lib/comm/BusinessObjectLink.h"
#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/IFdtContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// The frame's container of the instance: records the notices the command channel sends.
class RecordingContainer : public platform::fdt::IFdtContainer, public platform::fdt::IDtmEvents {
public:
    std::vector<std::string> functionChanges; ///< system tags, in call order
    // Only the text is kept; the first argument of OnErrorMessage is dropped, so this list cannot
    // tell which one a message came with.
    std::vector<std::string> errorMessages;

    std::string GetXmlSchemaPath() override { return {}; }
    // Locking, unlocking and saving report success and keep nothing, so callers see only the
    // success answer.
    bool LockDataSet(const std::string&) override { return true; }
    bool UnlockDataSet(const std::string&) override { return true; }
    bool SaveRequest(const std::string&) override { return true; }

    void OnErrorMessage(const std::string&, const std::string& message) override {
        errorMessages.push_back(message);
    }
    void OnProgress(const std::string&, const std::string&, std::int16_t, bool) override {}
    void OnFunctionChanged(const std::string& systemTag) override {
        functionChanges.push_back(systemTag);
    }
    void OnUploadFinished(const std::string&, bool) override {}
    void OnDownloadFinished(const std::string&, bool) override {}
    void OnApplicationClosed(const std::string&) override {}
    void OnOnlineStateChanged(const std::string&, bool) override {}
    void OnParameterChanged(const std::string&, const std::string&) override {}
    void OnPreparedToRelease(const std::string&) override {}
    void OnPreparedToReleaseCommunication(const std::string&) override {}
    void OnPrint(const std::string&, const std::string&) override {}
    void OnInvokedFunctionFinished(const std::string&, bool) override {}
};

/// The DTM business object as the command channel uses it: records DTM states and the online
/// jobs it was told to abort or cancel, and hands out the online set and the container.
class RecordingBusinessObject : public lib::IFdtModelProvider,
                                public lib::BusinessObjectLink,
                                public platform::fdt::IFdtCommunicationEvents {
public:
    // Every state set, oldest first and repeats included; the last element doubles as the current
    // state.
    std::vector<std::int32_t> dtmStates;
    int abortedJobs = 0;
    int cancelledJobs = 0;
    std::shared_ptr<RecordingContainer> container = std::make_shared<RecordingContainer>();
    // Weak, so the test stays the owner of the set: if none was assigned, or its last shared_ptr
    // is gone, lock() yields null and the getter returns null.
    std::weak_ptr<lib::CDDComponents> online;
    std::weak_ptr<lib::CDDComponents> offline;

    std::string systemTag() override { return "PT-101"; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override { return container; }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return nullptr; }
    std::string SchemaPath() override { return {}; }
    bool PrivateDialogsEnabled() override { return false; }
    std::string LocalVersion() override { return "1.0.0"; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override { return online.lock(); }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override {
        return offline.lock();
    }
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }

    // Before the first SetDtmState this is 0; after setting 3 and then 5, dtmStates is {3, 5} and
    // the result is 5.
    std::int32_t DtmState() override { return dtmStates.empty() ? 0 : dtmStates.back(); }
    void SetDtmState(std::int32_t state) override { dtmStates.push_back(state); }
    void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>&) override {}
    void AbortOnlineJobs() override { ++abortedJobs; }
    void CancelOnlineJobs() override { ++cancelledJobs; }

    void OnAbort(const std::string&) override {}
    void OnConnectResponse(const std::string&, const std::string&) override {}
    void OnDisconnectResponse(const std::string&, const std::string&) override {}
    void OnTransactionResponse(const std::string&, const std::string&) override {}
};

/// The device SDK manager: records the online states it is told.
class RecordingSdkManager : public lib::ISDKManagerLink {
public:
    // In call order with repeats kept, so a state reported twice shows up as two entries.
    std::vector<std::int32_t> states;
    void SetCommunication(const platform::com::ObjectPtr&) override {}
    void OnlineStateChanged(std::int32_t state) override { states.push_back(state); }
};

} // namespace testsupport
