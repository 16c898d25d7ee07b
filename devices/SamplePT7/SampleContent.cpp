#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/DDBuilder.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace samplept7 {

namespace {

DDContent buildContent(const std::string& variant) {
    DDContent content;
    DDBuilder builder(content, variant);
    addVariables(builder);
    addCommands(builder);
    addMenus(builder);
    addMethods(builder);
    addRelations(builder);
    builder.finish();
    return content;
}

} // namespace

const DDContent& sampleContent(const std::string& variant) {
    // Nodes of the map never move, so the references handed out stay valid. Never destroyed:
    // they must stay valid for as long as a data model may read them, also while the process
    // ends, and taking the whole DD apart at the end of every process is work nobody needs.
    struct Built {
        std::mutex mutex;
        std::map<std::string, DDContent> contents;
    };
    static auto* const built = new Built;
    const std::lock_guard lock(built->mutex);
    auto found = built->contents.find(variant);
    if (found == built->contents.end())
        found = built->contents.emplace(variant, buildContent(variant)).first;
    return found->second;
}

std::string selectedVariant() {
    const char* flags = std::getenv("SAMPLEPT7_VARIANT");
    return flags ? std::string(flags) : std::string();
}

bool hasVariantFlag(std::string_view variant, std::string_view flag) {
    while (!variant.empty()) {
        const auto comma = variant.find(',');
        if (variant.substr(0, comma) == flag)
            return true;
        variant = comma == std::string_view::npos ? std::string_view() : variant.substr(comma + 1);
    }
    return false;
}

std::string withVariantFlag(const std::string& variant, std::string_view flag) {
    if (hasVariantFlag(variant, flag))
        return variant;
    return variant.empty() ? std::string(flag) : variant + "," + std::string(flag);
}

} // namespace samplept7
