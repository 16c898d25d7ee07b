// A reference keeps the hash of its name for lookups; whatever changes the reference, a lookup
// by it must find what a lookup by its name finds.
#include "platform/hart/DDObjectRef.h"

#include "platform/com/Collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

TEST(DDObjectRef, ALookupByReferenceFindsWhatItsNameFinds) {
    platform::com::Collection<int> list;
    list.add(1, "Alpha");
    list.add(2, "Beta");
    // Each case starts from a reference whose hash is known (looked up once) and changes it.
    const struct {
        const char* name;
        std::function<DDObjectRef(DDObjectRef&)> change;
        int found;
    } cases[] = {
        {"untouched", [](DDObjectRef& ref) { return ref; }, 1},
        {"renamed",
         [](DDObjectRef& ref) {
             ref.SetName("BETA");
             return ref;
         },
         2},
        {"set up again",
         [](DDObjectRef& ref) {
             ref.Init("beta", DDObjectKind::Variable);
             return ref;
         },
         2},
        {"a copy of it, renamed after the copy",
         [](DDObjectRef& ref) {
             DDObjectRef copy = ref;
             ref.SetName("Beta");
             return copy;
         },
         1},
        {"assigned another one",
         [&](DDObjectRef& ref) {
             DDObjectRef other("beta", DDObjectKind::Variable);
             (void)list.find(other.FoldedName());
             ref = other;
             return ref;
         },
         2},
        {"moved from, then named",
         [](DDObjectRef& ref) {
             DDObjectRef taken = std::move(ref);
             ref.SetName("Gamma");
             return ref;
         },
         0},
        {"moved into a new one", [](DDObjectRef& ref) { return DDObjectRef(std::move(ref)); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DDObjectRef ref("ALPHA", DDObjectKind::Variable);
        ASSERT_NE(list.find(ref.FoldedName()), nullptr);
        const DDObjectRef changed = c.change(ref);
        const int* byName = list.find(changed.Name());
        const int* byReference = list.find(changed.FoldedName());
        EXPECT_EQ(byReference, byName);
        EXPECT_EQ(byReference ? *byReference : 0, c.found);
        EXPECT_EQ(changed.FoldedName().hash, platform::com::hashIgnoringCase(changed.Name()));
    }
}

} // namespace
