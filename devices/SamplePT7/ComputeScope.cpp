/*
 * Reads variable values and follows element paths for attribute computations. While there is a
 * kernel, variables and objects are read through it, and the defaults in the DD content fill in
 * for a variable that yields nothing there; without a kernel the DD content alone answers.
 * Following a path means picking an array element by the index variable's value, then going from
 * collection to member for each member name. A value that does not convert becomes 0, and a path
 * that leads nowhere gives an empty result.
 */
#include "devices/SamplePT7/ComputeScope.h"

#include "platform/hart/IDDKernel.h"

namespace samplept7 {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

bool holdsValue(const Variant& value) {
    return !value.isEmpty() && !value.isNull();
}

std::int32_t toNumber(const Variant& value) {
    std::int32_t number = 0;
    platform::com::ignoreErrors([&] { number = value.toInt32(); });
    return number;
}

} // namespace

Variant ComputeScope::value(const std::string& name) {
    if (m_kernel) {
        const auto variable = m_kernel->ReadVariable(DDObjectRef(name, DDObjectKind::Variable));
        // A variable can hold a value that is not available; it is passed over here in favour of
        // the default, while heldValue returns it.
        if (variable && variable->Available() && holdsValue(variable->Value()))
            return variable->Value();
        if (variable && holdsValue(variable->DefaultValue()))
            return variable->DefaultValue();
    }
    // Also reached with a kernel, when it yields no such variable or one with neither value nor
    // default.
    const auto* def = m_content.variables.find(name);
    return def ? def->object.DefaultValue() : Variant();
}

std::optional<Variant> ComputeScope::heldValue(const std::string& name) {
    if (!m_kernel)
        return std::nullopt;
    const auto variable = m_kernel->ReadVariable(DDObjectRef(name, DDObjectKind::Variable));
    if (variable && holdsValue(variable->Value()))
        return variable->Value();
    return std::nullopt;
}

std::int32_t ComputeScope::intValue(const std::string& name) {
    return toNumber(value(name));
}

double ComputeScope::doubleValue(const std::string& name) {
    double number = 0;
    platform::com::ignoreErrors([&] { number = value(name).toDouble(); });
    return number;
}

std::optional<DDObjectRef> ComputeScope::resolve(const ElementPath& path) {
    if (!m_kernel)
        return resolveWithDefaults(m_content, path);
    const auto array = m_kernel->GetArray(DDObjectRef(path.array, DDObjectKind::Array));
    if (!array)
        return std::nullopt;
    // Going through value() lets an index variable without a value select by its default.
    auto entry = m_kernel->ReadArrayElement(*array, value(path.indexVariable));
    for (const auto& member : path.members) {
        // Tested before each step, so only the objects passed through must be collections; the
        // last one may be of another kind.
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Collection)
            return std::nullopt;
        const auto collection = entry->MakeCollection();
        entry = m_kernel->ReadCollectionMember(collection, Variant(member));
    }
    if (!entry)
        return std::nullopt;
    return entry->ObjectDefinition();
}

std::optional<DDObjectRef> resolveWithDefaults(const DDContent& content, const ElementPath& path) {
    const auto* array = content.arrays.find(path.array);
    const auto* index = content.variables.find(path.indexVariable);
    if (!array || !index)
        return std::nullopt;
    const auto* element =
        array->object.Elements().ItemByIndex(toNumber(index->object.DefaultValue()));
    if (!element)
        return std::nullopt;
    auto reference = element->Reference();
    for (const auto& member : path.members) {
        const auto* collection = content.collections.find(reference.Name());
        const auto* found = collection ? collection->object.MemberByName(member) : nullptr;
        if (!found)
            return std::nullopt;
        reference = found->Reference();
    }
    return reference;
}

} // namespace samplept7
