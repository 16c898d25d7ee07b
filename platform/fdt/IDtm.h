#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::fdt {

class IFdtCommunication;
class IFdtContainer;

/// The main interface of a DTM: life cycle, configuration, communication and functions.
/// Texts in and out are FDT XML documents where the member says "document".
class IDtm : public virtual platform::com::IUnknown {
public:
    /// Gives the instance its system tag and the frame's container.
    virtual bool Environment(const std::string& systemTag,
                             const std::shared_ptr<IFdtContainer>& container) = 0;
    /// Initialises a new instance for the device type named in the document.
    virtual bool InitNew(const std::string& deviceType) = 0;
    /// Hands over the user information document (user level, names, project).
    virtual bool Config(const std::string& userInformation) = 0;
    virtual bool SetCommunication(const std::shared_ptr<IFdtCommunication>& communication) = 0;
    virtual bool PrepareToReleaseCommunication() = 0;
    virtual bool ReleaseCommunication() = 0;
    virtual bool PrepareToDelete() = 0;
    virtual bool PrepareToRelease() = 0;
    virtual bool PrivateDialogEnabled(bool enabled) = 0;
    /// `languageId` is a locale id (1033 English, 1031 German, ...).
    virtual bool SetLanguage(std::int32_t languageId) = 0;
    /// The function list document for the operation state document.
    virtual std::string GetFunctions(const std::string& operationState) = 0;
    virtual bool InvokeFunctionRequest(const std::string& invokeId,
                                       const std::string& functionCall) = 0;
};

} // namespace platform::fdt
