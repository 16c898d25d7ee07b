/*
 * Stores a named variant as three bag entries and rebuilds it from them, cross-checking the type
 * code against the value read. Both directions use the same keys, and reading goes through a
 * filter that looks at an object's class before the object is made.
 */
#include "Lib/common/clsFDT12PersistData.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/PropertyBag.h"

namespace lib {

namespace {

// A namespace-scope object, so its constructor registers the class factory without any explicit
// call.
const platform::com::ClassRegistration
    kRegistration(std::string(clsFDT12PersistData::ProgID),
                  platform::com::factoryOf<clsFDT12PersistData>());

} // namespace

void clsFDT12PersistData::Class_ReadProperties(const platform::com::PropertyBag& bag) {
    std::string name = ReadStored(bag, "NAME", "").toString();
    const std::int16_t type = ReadStored(bag, "TYPE", 0).toInt16();
    Variant value = ReadStored(bag, "DATA");
    // Only being an object is compared, not the exact type: code 3 with a text passes, code 9 with
    // a text raises.
    if ((type == platform::com::VT_DISPATCH) != value.isObject())
        throw ComError(kTypeMismatch, "clsFDT12PersistData",
                       "the persist item '" + name + "' is stored with the type code " +
                           std::to_string(type) + " but its data is " +
                           (value.isObject() ? "an object" : "no object"));
    // Assigned after every check, so a failed read leaves the item as it was.
    Name = std::move(name);
    data = std::move(value);
}

void clsFDT12PersistData::Class_WriteProperties(platform::com::PropertyBag& bag) {
    bag.Write("NAME", Name);
    bag.Write("TYPE", static_cast<std::int32_t>(data.vt()));
    bag.Write("DATA", data);
}

Variant clsFDT12PersistData::ReadStored(const platform::com::PropertyBag& bag,
                                        std::string_view name, const Variant& defaultValue) {
    if (const auto progId = bag.objectClass(name); progId && *progId != ProgID)
        throw ComError(kCannotCreateObject, "clsFDT12PersistData",
                       "the stored value '" + std::string(name) + "' is an object of the class '" +
                           *progId + "', which stored data may not hold");
    return bag.Read(name, defaultValue);
}

} // namespace lib
