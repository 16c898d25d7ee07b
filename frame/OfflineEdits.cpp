#include "frame/OfflineEdits.h"

#include "frame/ValueText.h"

#include "Lib/database/CDDComponents.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace frame {

namespace {

/// The number `text` stands for, whole numbers as 32-bit integers; nullopt for anything else.
std::optional<platform::com::Variant> plainNumber(const std::string& text) {
    const auto* end = text.data() + text.size();
    std::int32_t whole = 0;
    if (auto [at, error] = std::from_chars(text.data(), end, whole);
        !text.empty() && error == std::errc() && at == end)
        return platform::com::Variant(whole);
    double number = 0;
    if (auto [at, error] = std::from_chars(text.data(), end, number);
        !text.empty() && error == std::errc() && at == end)
        return platform::com::Variant(number);
    return std::nullopt;
}

} // namespace

void applyOfflineEdits(lib::CDDComponents& set, const std::vector<ParameterEdit>& edits,
                       const std::string& language) {
    using platform::com::ComError;
    const auto database = set.DDWorkerDB();
    for (const auto& edit : edits) {
        const platform::hart::DDObjectRef reference(edit.name,
                                                    platform::hart::DDObjectKind::Variable);
        const auto variable = set.DDKernelExtension()->GetVariable(reference);
        if (!variable)
            throw ComError(platform::com::E_INVALIDARG, "fdtframe",
                           "the DTM knows no variable named '" + edit.name + "'");
        platform::com::Variant value;
        try {
            value = valueFromText(*variable, edit.value, language);
        } catch (const ComError& error) {
            const auto number = plainNumber(edit.value);
            if (error.number() != platform::com::E_INVALIDARG || !number)
                throw;
            value = *number;
        }
        database->WriteValue(reference, value);
    }
}

} // namespace frame
