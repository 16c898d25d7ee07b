#pragma once

#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IFdtCommunicationEvents.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace frame {
class FdtFrame;
}

namespace testsupport {

/// The DTM business object until the library's own one exists: an IDtm that the frame stand-in
/// can own and start, recording what the frame asks of it, together with the parts of the
/// business object that the command channel and its scheduler use (IFdtModelProvider,
/// BusinessObjectLink, and the pass-through of the frame's communication events, which it drops).
///
/// Its container is the one the frame gave with Environment; its notices to the frame go there.
/// The release requests are confirmed at once (OnPreparedToRelease...) when the container offers
/// IDtmEvents, as a business object with no job running does.
class BusinessObjectDouble : public platform::fdt::IDtm,
                             public lib::IFdtModelProvider,
                             public lib::BusinessObjectLink,
                             public platform::fdt::IFdtCommunicationEvents {
public:
    // ---- what the frame did
    /// The IDtm calls in order, each as its member name and, for Environment, " " + system tag.
    std::vector<std::string> dtmCalls;
    std::string tag = "PT-101";
    /// What SchemaPath answers: the folder of the FDT schemas.
    std::string schemaPath;
    std::shared_ptr<platform::fdt::IFdtContainer> container;
    std::shared_ptr<platform::fdt::IFdtCommunication> communication;
    std::string deviceType;      ///< the InitNew document
    std::string userInformation; ///< the Config document

    // ---- what it answers
    /// IDtm members (by name) that answer false.
    std::map<std::string, bool, std::less<>> refuses;

    // ---- the business object's side for the command channel
    std::vector<std::int32_t> dtmStates; ///< every state set, in order
    int abortedJobs = 0;
    int cancelledJobs = 0;
    std::weak_ptr<lib::CDDComponents> online;
    std::weak_ptr<lib::CDDComponents> offline;

    // IDtm
    bool Environment(const std::string& systemTag,
                     const std::shared_ptr<platform::fdt::IFdtContainer>& frameContainer) override;
    bool InitNew(const std::string& deviceTypeDocument) override;
    bool Config(const std::string& userInformationDocument) override;
    bool SetCommunication(
        const std::shared_ptr<platform::fdt::IFdtCommunication>& frameCommunication) override;
    bool PrepareToReleaseCommunication() override;
    bool ReleaseCommunication() override;
    bool PrepareToDelete() override;
    bool PrepareToRelease() override;
    bool PrivateDialogEnabled(bool enabled) override;
    bool SetLanguage(std::int32_t languageId) override;
    std::string GetFunctions(const std::string& operationState) override;
    bool InvokeFunctionRequest(const std::string& invokeId,
                               const std::string& functionCall) override;

    // IFdtModelProvider
    std::string systemTag() override { return tag; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override { return container; }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override {
        return communication;
    }
    std::string SchemaPath() override { return schemaPath; }
    bool PrivateDialogsEnabled() override { return m_privateDialogs; }
    std::string LocalVersion() override { return "1.0.0"; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override { return online.lock(); }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override {
        return offline.lock();
    }
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }

    // BusinessObjectLink
    std::int32_t DtmState() override { return dtmStates.empty() ? 0 : dtmStates.back(); }
    void SetDtmState(std::int32_t state) override { dtmStates.push_back(state); }
    void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>&) override {}
    void AbortOnlineJobs() override { ++abortedJobs; }
    void CancelOnlineJobs() override { ++cancelledJobs; }

    // IFdtCommunicationEvents
    void OnAbort(const std::string&) override {}
    void OnConnectResponse(const std::string&, const std::string&) override {}
    void OnDisconnectResponse(const std::string&, const std::string&) override {}
    void OnTransactionResponse(const std::string&, const std::string&) override {}

private:
    bool answer(const std::string& member);

    bool m_privateDialogs = false;
};

/// A business-object double owned by `frame` as the instance `systemTag`, given its container
/// with Environment (the other start-up calls are left to the test).
std::shared_ptr<BusinessObjectDouble> addBusinessObjectDouble(frame::FdtFrame& frame,
                                                              const std::string& systemTag);

} // namespace testsupport
