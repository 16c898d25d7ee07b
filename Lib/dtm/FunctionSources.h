#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {
class KernelInformation;
}

namespace lib {

/// Where the functions of a DTM instance come from besides the built-in ones, and the small rules
/// about function ids that do not depend on an instance: the registered functions of a DD
/// library's registry key, the device SDK functions of its "SDKConf.xml", the list of standard
/// functions that must not be printed, and the function-call document that names one function.
namespace FunctionSources {

/// The device SDK functions carry ids in this range; other GUI elements of the file are not ours.
inline constexpr std::int32_t kFirstSdkFunctionId = 20000;
inline constexpr std::int32_t kLastSdkFunctionId = 23000;

/// One sub-key of "<DD library key>\Functions", as far as its values could be read.
struct RegisteredFunction {
    /// nullopt when FUNCTIONID is missing or no number.
    std::optional<std::int32_t> id;
    /// nullopt when missing; multi-language texts as stored.
    std::optional<std::string> label;
    std::optional<std::string> name;
    std::string help;
    bool onlineUse = false;
    bool printable = false;
};

/// The sub-keys of the registered functions of the DD library `ddClassName`, in the registry's
/// order; empty when there is no such key. A value that is missing or cannot be converted keeps
/// its default. Reads the registry on every call; never throws.
std::vector<RegisteredFunction> registeredFunctions(std::string_view ddClassName);

/// One child element of an SDK GUI element: its name and its "value" attribute (nullopt when it
/// has none).
struct SdkChild {
    std::string name;
    std::optional<std::string> value;
};

/// One GUI element directly below the root of "SDKConf.xml" whose functionID lies in the SDK
/// range.
struct SdkGuiElement {
    std::int32_t functionId = 0;
    std::string id;
    std::vector<SdkChild> children;
};

/// The SDK function elements of the DD folder's "SDKConf.xml", in file order (the folder that
/// `information` names). The file is only read as data. Empty when the file is missing, empty or
/// cannot be parsed; a parse error is shown to the user by the XML wrapper. Elements whose
/// functionID is missing, no number or outside the SDK range are left out. Errors of
/// `information` reach the caller.
std::vector<SdkGuiElement> sdkGuiElements(platform::hart::KernelInformation& information,
                                          const std::string& schemaPath);

/// An SDK flag: true when the text begins with a number other than 0 ("1", "-1"); "0", an empty
/// text and a text without a leading number ("true") are false.
bool sdkFlag(std::string_view text);

/// The standard functions that must not be marked printable in the function list, from a text of
/// ids separated by ";". Pieces that are empty, no 16-bit number or 0 are skipped.
std::set<std::int16_t> BuildNonPrintableList(std::string_view text);

/// The code under which the SDK's configuration lists a standard function ("64" -> "2"); any
/// other text stays itself. The answer is trimmed.
std::string MapToSdkFunctionCode(std::string_view functionId);

/// The ids the DTM knows whatever its DD: the standard applications, its own functions,
/// reconnect and refresh, and the few reserved ids no list offers.
bool isFixedFunction(std::int32_t functionId) noexcept;

/// The FDT function-call document that names the function `functionId`, as one line.
std::string functionCallDocument(std::int32_t functionId);

} // namespace FunctionSources
} // namespace lib
