#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frame {

/// Who works with the frame: what the frame tells a DTM in its user-information document.
struct FrameUser {
    /// "observer", "operator", "maintenance" or "planningEngineer".
    std::string level = "maintenance";
    std::string name = "fdtframe";
    std::string project = "fdtframe";
    bool administrator = false;
    bool oemService = false;
};

/// The DTMInitSchema document that starts a new instance of the device type `subDeviceType`
/// (for this DTM the DD class, "SamplePT7.DDDataModel"), for IDtm::InitNew.
std::string deviceTypeDocument(const std::string& subDeviceType);

/// The FDTUserInformationSchema document of `user`, for IDtm::Config.
std::string userInformationDocument(const FrameUser& user);

/// The operation state a frame hands IDtm::GetFunctions: the project's phase ("engineering").
std::string operationStateDocument(const std::string& operationPhase);

/// The DTMFunctionCallSchema document that names the function `functionId`, for
/// IDtmActiveXInformation and IDtm::InvokeFunctionRequest.
std::string functionCallDocument(std::int32_t functionId);

/// True when the function list document `functions` (IDtm::GetFunctions) lists the function
/// `functionId`, at any depth of its groups.
bool listsFunction(const std::string& functions, std::int32_t functionId);

/// One function of a function list document, as a frame offers it.
struct ListedFunction {
    std::int32_t id = 0;
    std::string name;
    /// The FDT application a standard function stands for ("fdtObserve", ...); empty for others.
    std::string applicationId;
    bool enabled = false;
    /// The DTM can document it now (IDtmDocumentation).
    bool printable = false;
    /// The DTM shows it in a user interface of its own; otherwise the frame starts it with
    /// IDtm::InvokeFunctionRequest. Standard functions always have one.
    bool hasGui = true;
};

/// Every function the list document `functions` names, at any depth of its groups, in order;
/// separators left out. Empty for a text that is no XML.
std::vector<ListedFunction> listedFunctions(const std::string& functions);

} // namespace frame
