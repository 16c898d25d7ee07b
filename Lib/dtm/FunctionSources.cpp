#include "Lib/dtm/FunctionSources.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/xmlTools.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/xml/DataType.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace lib::FunctionSources {

namespace {

using platform::xml::trimXmlSpace;

constexpr std::array<std::int32_t, 18> kFixedFunctionIds = {
    -2, -1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 2049, 2304, 2305, 4096};

std::optional<std::string>
readText(const std::shared_ptr<const platform::registry::RegistryKey>& key, std::string_view name) {
    const auto value = RegUtil::ReadRegValue(key, name, Variant::missing());
    if (value.isMissing())
        return std::nullopt;
    try {
        return value.toString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool readFlag(const std::shared_ptr<const platform::registry::RegistryKey>& key,
              std::string_view name) {
    bool flag = false;
    ignoreErrors([&] {
        const auto value = RegUtil::ReadRegValue(key, name, Variant(false));
        flag = value.toBool();
    });
    return flag;
}

/// A whole decimal number, blanks around it allowed.
template <class Int> std::optional<Int> wholeNumber(std::string_view text) {
    text = trimXmlSpace(text);
    Int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<RegisteredFunction> registeredFunctions(std::string_view ddClassName) {
    std::vector<RegisteredFunction> functions;
    ignoreErrors([&] {
        const auto key = platform::registry::RegistryAccess().KeyFromPath(
            RegUtil::dataModelKeyPath(ddClassName) + "\\Functions");
        if (!key)
            return;
        for (const auto& subKey : key->SubKeys()) {
            RegisteredFunction function;
            ignoreErrors([&] {
                const auto id = RegUtil::ReadRegValue(subKey, "FUNCTIONID", Variant::missing());
                if (!id.isMissing())
                    function.id = id.toInt32();
            });
            function.label = readText(subKey, "LABEL");
            function.name = readText(subKey, "NAME");
            function.help = readText(subKey, "HELP").value_or("");
            function.onlineUse = readFlag(subKey, "ONLINEUSE");
            function.printable = readFlag(subKey, "PRINTABLE");
            functions.push_back(std::move(function));
        }
    });
    return functions;
}

std::vector<SdkGuiElement> sdkGuiElements(platform::hart::KernelInformation& information,
                                          const std::string& schemaPath) {
    const auto text = ReadTemplateFile("SDKConf.xml", GetDDFolder(information));
    std::vector<SdkGuiElement> elements;
    if (text.empty())
        return elements;
    clsXml document;
    document.SetSchemaPath(schemaPath);
    try {
        document.SetXmlStream(text);
    } catch (const std::exception&) {
        return elements; // the wrapper has told the user what is wrong with the file
    }
    for (const auto& gui : document.DomObj().selectNodes("*/GUI")) {
        std::optional<std::int32_t> functionId;
        ignoreErrors([&] {
            const auto value = gui.getAttribute("functionID");
            if (!value.isNull())
                functionId = Variant(std::string(trimXmlSpace(value.toString()))).toInt32();
        });
        if (!functionId || *functionId < kFirstSdkFunctionId || *functionId > kLastSdkFunctionId)
            continue;
        SdkGuiElement element;
        element.functionId = *functionId;
        ignoreErrors([&] {
            const auto id = gui.getAttribute("id");
            if (!id.isNull())
                element.id = id.toString();
        });
        for (const auto& child : gui.childNodes()) {
            if (child.nodeType() != platform::xml::NodeType::Element)
                continue;
            SdkChild entry{child.nodeName(), std::nullopt};
            ignoreErrors([&] {
                const auto value = child.getAttribute("value");
                if (!value.isNull())
                    entry.value = value.toString();
            });
            element.children.push_back(std::move(entry));
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

bool sdkFlag(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The sign cannot make a number 0 or not 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() && end != text.data() && value != 0;
}

std::set<std::int16_t> BuildNonPrintableList(std::string_view text) {
    std::set<std::int16_t> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(';', start), text.size());
        const auto id = wholeNumber<std::int16_t>(text.substr(start, end - start));
        if (id && *id != 0)
            ids.insert(*id);
        start = end + 1;
    }
    return ids;
}

std::string MapToSdkFunctionCode(std::string_view functionId) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kCodes = {{
        {"1", "4"},
        {"2", "9"},
        {"16", "6"},
        {"32", "8"},
        {"64", "2"},
        {"256", "14"},
        {"1024", "13"},
        {"2048", "3"},
        {"2049", "15"},
    }};
    for (const auto& [id, code] : kCodes)
        if (id == functionId)
            return std::string(code);
    return std::string(trimXmlSpace(functionId));
}

bool isFixedFunction(std::int32_t functionId) noexcept {
    return std::find(kFixedFunctionIds.begin(), kFixedFunctionIds.end(), functionId) !=
           kFixedFunctionIds.end();
}

std::string functionCallDocument(std::int32_t functionId) {
    return "<?xml version=\"1.0\"?>"
           "<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\""
           " xmlns:func=\"x-schema:DTMFunctionsSchema.xml\""
           " xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\""
           " xmlns:ops=\"x-schema:FDTOperationPhaseSchema.xml\" >"
           "<FDTFunctionCall func:functionId=\"" +
           std::to_string(functionId) + "\"/></FDT>";
}

} // namespace lib::FunctionSources
