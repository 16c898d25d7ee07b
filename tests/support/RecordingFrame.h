#pragma once

#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtmAuditTrailEvents.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// The frame side that an instance's companions (audit-trail manager, dialog provider) talk to:
/// one ordered list of the calls of every instance's container, and what the frame answers.
struct RecordingFrame {
    /// "<caller> <member> <arguments...>" in call order; documents in full.
    std::vector<std::string> calls;
    /// What OnStartTransaction and OnEndTransaction answer.
    bool acceptTransactions = true;
    /// The reply UserDialog gives to a document; without one the dialog fails.
    std::function<std::string(const std::string& document)> answerDialog;
    /// Members (by name) that raise E_FAIL after they are recorded.
    std::vector<std::string> failing;

    void record(const std::string& caller, const std::string& member,
                std::initializer_list<std::string> arguments) {
        std::string line = caller + " " + member;
        for (const auto& argument : arguments)
            line += " " + argument;
        calls.push_back(line);
        for (const auto& name : failing)
            if (name == member)
                throw platform::com::ComError(platform::com::E_FAIL, "RecordingFrame",
                                              member + " failed");
    }
};

/// A frame container that offers nothing but IFdtContainer.
class BareContainer : public platform::fdt::IFdtContainer {
public:
    BareContainer(std::shared_ptr<RecordingFrame> frame, std::string caller)
        : frame(std::move(frame)), caller(std::move(caller)) {}

    std::string GetXmlSchemaPath() override { return {}; }
    bool LockDataSet(const std::string&) override { return true; }
    bool UnlockDataSet(const std::string&) override { return true; }
    bool SaveRequest(const std::string&) override { return true; }

    std::shared_ptr<RecordingFrame> frame;
    std::string caller; ///< the system tag of the instance that holds the container
};

/// A container that also takes the frame's notices; only OnErrorMessage is recorded.
class EventsContainer : public BareContainer, public platform::fdt::IDtmEvents {
public:
    using BareContainer::BareContainer;

    void OnErrorMessage(const std::string& systemTag, const std::string& message) override {
        frame->record(caller, "OnErrorMessage", {systemTag, message});
    }
    void OnProgress(const std::string&, const std::string&, std::int16_t, bool) override {}
    void OnFunctionChanged(const std::string&) override {}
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

/// A container with the frame's notices, dialogs and audit trail.
class FullContainer : public EventsContainer,
                      public platform::fdt::IDtmDialog,
                      public platform::fdt::IDtmAuditTrailEvents {
public:
    using EventsContainer::EventsContainer;

    std::string UserDialog(const std::string& systemTag, const std::string& document) override {
        frame->record(caller, "UserDialog", {systemTag, document});
        if (!frame->answerDialog)
            throw platform::com::ComError(platform::com::E_FAIL, "RecordingFrame",
                                          "nobody answers the dialog");
        return frame->answerDialog(document);
    }
    bool OnStartTransaction(const std::string& systemTag) override {
        frame->record(caller, "OnStartTransaction", {systemTag});
        return frame->acceptTransactions;
    }
    void OnAuditTrailEvent(const std::string& systemTag, const std::string& document) override {
        frame->record(caller, "OnAuditTrailEvent", {systemTag, document});
    }
    bool OnEndTransaction(const std::string& systemTag) override {
        frame->record(caller, "OnEndTransaction", {systemTag});
        return frame->acceptTransactions;
    }
};

/// A business object as its companions see it through IFdtModelProvider: its system tag,
/// container, schema folder, dialog flag and component sets (counting the requests for them).
class ModelProviderDouble : public lib::IFdtModelProvider {
public:
    std::string tag = "T1";
    std::shared_ptr<platform::fdt::IFdtContainer> container;
    std::string schemaPath;
    bool privateDialogs = false;
    std::shared_ptr<lib::CDDComponents> offline;
    std::shared_ptr<lib::CDDComponents> online;
    /// "offline" and "online", once per request, in order.
    std::vector<std::string> setRequests;

    std::string systemTag() override { return tag; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override { return container; }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return nullptr; }
    std::string SchemaPath() override { return schemaPath; }
    bool PrivateDialogsEnabled() override { return privateDialogs; }
    std::string LocalVersion() override { return "1.0.0"; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override {
        setRequests.push_back("online");
        return online;
    }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override {
        setRequests.push_back("offline");
        return offline;
    }
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }
};

} // namespace testsupport
