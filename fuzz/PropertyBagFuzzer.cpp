// Feeds arbitrary text to the property bag's stored form, the file the frame host keeps for each
// instance. Besides the sanitizers' findings it stops when a bag that loaded does not save and
// load back to the same names and values, bit for bit, or when saving is not stable. Objects of
// the class this target registers are made from their nested bags and saved again, which must
// give back what was stored; objects of any other class must be refused alike every time.

#include "fuzz/FuzzSupport.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/Persistable.h"
#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::com::ComError;
using platform::com::PropertyBag;
using platform::com::Variant;

using fuzzsupport::check;

/// Loads every entry of its bag (objects in it made in turn) and saves them back the same way.
struct Nested : platform::com::Persistable {
    static constexpr const char* kProgId = "Fuzz.Nested";
    PropertyBag held;

    std::string PersistProgID() const override { return kProgId; }
    void Class_ReadProperties(const PropertyBag& bag) override {
        for (const auto& name : bag.names())
            held.Write(name, bag.Read(name));
    }
    void Class_WriteProperties(PropertyBag& bag) override {
        for (const auto& name : held.names())
            bag.Write(name, held.Read(name));
    }
};

const bool kRegistered = [] {
    platform::com::ClassRegistry::instance().registerClass(
        Nested::kProgId, [] { return std::make_shared<Nested>(); });
    return true;
}();

/// Same type and value; a NaN, which equals nothing, is the same when its bits are; objects are
/// the same when they save the same.
bool same(const Variant& a, const Variant& b) {
    if (a == b)
        return true;
    PropertyBag x, y;
    x.Write("v", a);
    y.Write("v", b);
    return a.vt() == b.vt() && x.toText() == y.toText();
}

/// Every entry read and written into a new bag; empty when an object cannot be made.
std::optional<PropertyBag> rebuilt(const PropertyBag& bag) {
    PropertyBag copy;
    for (const auto& name : bag.names()) {
        const auto refused = fuzzsupport::onlyDocumentedErrors(
            {platform::com::kCannotCreateObject}, [&] { copy.Write(name, bag.Read(name)); });
        if (refused)
            return std::nullopt;
    }
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(kRegistered);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<PropertyBag> bag;
    try {
        bag = PropertyBag::fromText(input, "fuzz");
    } catch (const ComError& error) {
        check(error.number() == platform::com::E_FAIL && !error.description().empty());
        return 0;
    }
    const std::string saved = bag->toText();
    const PropertyBag reread = PropertyBag::fromText(saved, "saved");
    check(reread.toText() == saved);
    check(reread == *bag || saved.find("nan:") != std::string::npos);
    check(reread.names() == bag->names());
    for (const auto& name : bag->names()) {
        Variant value;
        const auto refused = fuzzsupport::onlyDocumentedErrors({platform::com::kCannotCreateObject},
                                                               [&] { value = bag->Read(name); });
        if (refused) {
            // An object of a class this process does not make: refused again, with its reason.
            const auto again = fuzzsupport::onlyDocumentedErrors(
                {platform::com::kCannotCreateObject}, [&] { reread.Read(name); });
            check(again && again->description() == refused->description());
            continue;
        }
        check(same(reread.Read(name), value));
    }

    // What the objects load, they save again: a bag rebuilt from its values is stable.
    if (const auto copy = rebuilt(*bag)) {
        check(copy->names() == bag->names());
        const auto second = rebuilt(PropertyBag::fromText(copy->toText(), "rebuilt"));
        check(second && second->toText() == copy->toText());
    }

    // The byte-block form the frame passes around carries the same bag.
    PropertyBag block;
    block.setContents(bag->contents());
    check(block.toText() == saved);
    return 0;
}
