// Feeds arbitrary text to the property bag's stored form, the file the frame host keeps for each
// instance. Besides the sanitizers' findings it stops when a bag that loaded does not save and
// load back to the same names and values, bit for bit, or when saving is not stable.

#include "fuzz/FuzzSupport.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

using platform::com::PropertyBag;

using fuzzsupport::check;

/// Same type and value; a NaN, which equals nothing, is the same when its bits are.
bool same(const platform::com::Variant& a, const platform::com::Variant& b) {
    if (a == b)
        return true;
    PropertyBag x, y;
    x.Write("v", a);
    y.Write("v", b);
    return a.vt() == b.vt() && x.toText() == y.toText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<PropertyBag> bag;
    try {
        bag = PropertyBag::fromText(input, "fuzz");
    } catch (const platform::com::ComError& error) {
        check(error.number() == platform::com::E_FAIL && !error.description().empty());
        return 0;
    }
    const std::string saved = bag->toText();
    const PropertyBag reread = PropertyBag::fromText(saved, "saved");
    check(reread.toText() == saved);
    check(reread.names() == bag->names());
    for (const auto& name : bag->names())
        check(same(reread.Read(name), bag->Read(name)));

    // The byte-block form the frame passes around carries the same bag.
    PropertyBag block;
    block.setContents(bag->contents());
    check(block.toText() == saved);
    return 0;
}
