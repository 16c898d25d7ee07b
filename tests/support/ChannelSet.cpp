#include "tests/support/ChannelSet.h"

#include "tests/support/DDVariableBuilder.h"

namespace testsupport {

using namespace platform::hart;
using platform::com::Variant;

std::optional<WorkerDBEntry> MapWorkerDB::ReadObject(const DDObjectRef& definition) {
    const auto it = entries.find(definition.Name());
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

DDVariable variable(const std::string& name, DDVariableTypeCode code, std::int32_t size,
                    Variant value) {
    auto result = DDVariableBuilder(name, code).size(size).build();
    result.SetValue(std::move(value));
    return result;
}

DDDataItem item(const DDVariable& variable, std::int32_t mask) {
    DDDataItem result(variable.Definition());
    result.SetVariable(variable);
    result.SetMask(mask);
    return result;
}

} // namespace testsupport
