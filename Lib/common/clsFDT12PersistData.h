#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"
#include "platform/com/Persistable.h"

#include <memory>
#include <string>
#include <string_view>

namespace lib {

/// One persist item of a stored data set: a name and a value. The business object keeps the
/// items of each data set in a PersistItems list and writes them into the frame's property bag.
/// An item also saves itself into a bag of its own, under "NAME", "TYPE" (the value's type code)
/// and "DATA", which is how an older layout nests the items in the frame's bag.
class clsFDT12PersistData : public platform::com::Persistable {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.clsFDT12PersistData";

    std::string Name;
    /// The value; an object value is shared, not copied.
    Variant data;

    std::string PersistProgID() const override { return std::string(ProgID); }
    /// Name from "NAME" (empty when absent), the type code from "TYPE" (a 16-bit number, 0 when
    /// absent) and data from "DATA" (Missing when absent). A type code of 9 (object) with data
    /// that is no object, or data that is an object under another type code, raises type
    /// mismatch naming the item; an unreadable "TYPE" raises its conversion error.
    void Class_ReadProperties(const platform::com::PropertyBag& bag) override;
    /// "NAME", then "TYPE" as a 32-bit number, then "DATA". Data that the bag cannot hold (an
    /// object that cannot save itself) raises the bag's error.
    void Class_WriteProperties(platform::com::PropertyBag& bag) override;

    /// `bag`'s value under `name` (or `defaultValue`), for readers of stored data: the only
    /// objects stored data may hold are persist items, so an object of any other class raises
    /// kCannotCreateObject naming it, without being made (making it would run code that the
    /// stored data chose).
    static Variant ReadStored(const platform::com::PropertyBag& bag, std::string_view name,
                              const Variant& defaultValue = Variant::missing());
};

/// The persist items of one data set, keyed by their names (without regard to case); a second
/// item under a name already in the list raises kDuplicateKey.
using PersistItems = platform::com::Collection<std::shared_ptr<clsFDT12PersistData>>;

} // namespace lib
