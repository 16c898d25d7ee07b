// Feeds arbitrary property-bag text (the file the frame host keeps for each instance, nested
// objects included) to the DTM business object's loader. Besides the sanitizers' findings it stops
// when a load fails with an error the loader does not document, when a failed load changed the
// instance (its next save, or its DtmState), or when a loaded instance does not save and load
// back to the same bag.

#include "Lib/dtm/clsFDT12BusinessObject.h"
#include "fuzz/FuzzSupport.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::com::ComError;
using platform::com::PropertyBag;

using fuzzsupport::check;

constexpr platform::com::HRESULT kCannotReadData = static_cast<platform::com::HRESULT>(0x80041005u);
constexpr platform::com::HRESULT kUnknownVersion = static_cast<platform::com::HRESULT>(0x80041006u);

/// What every input starts from: an instance loaded with a small stored data set.
constexpr std::string_view kReference = R"(PropertyBag 1
"__TSY__DATASETSTATE" = I4 2
"DDCLASS" = BSTR "SamplePT7"
"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION" = I2 1
"FDTDATA_COUNT" = I4 2
"FDTDATA_NAME1" = BSTR "POLLADDRESS"
"FDTDATA_TYPE1" = I4 3
"FDTDATA_DATA1" = I4 0
"FDTDATA_NAME2" = BSTR "TAGNAME"
"FDTDATA_TYPE2" = I4 8
"FDTDATA_DATA2" = BSTR "PT-101"
"FDTONLINEDATA_COUNT" = I4 0
)";

/// The instances live for the whole run: making one starts a job engine on the thread's
/// dispatcher, which must outlast them.
struct Harness {
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installation{dispatcher};
    std::shared_ptr<lib::clsFDT12BusinessObject> instance =
        std::make_shared<lib::clsFDT12BusinessObject>();
    std::shared_ptr<lib::clsFDT12BusinessObject> second =
        std::make_shared<lib::clsFDT12BusinessObject>();
    PropertyBag reference = PropertyBag::fromText(kReference, "reference");
};

std::string savedText(lib::clsFDT12BusinessObject& instance) {
    PropertyBag bag;
    instance.Class_WriteProperties(bag);
    return bag.toText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness* const harness = new Harness; // never ended: see Harness
    std::optional<PropertyBag> bag;
    try {
        bag = PropertyBag::fromText(std::string_view(reinterpret_cast<const char*>(data), size),
                                    "fuzz");
    } catch (const ComError&) {
        return 0; // the bag's own reader is the PropertyBag target's
    }

    auto& instance = *harness->instance;
    instance.Class_ReadProperties(harness->reference);
    const std::string before = savedText(instance);
    instance.SetDtmState(1);
    const auto failed = fuzzsupport::onlyDocumentedErrors(
        {kCannotReadData, kUnknownVersion, platform::com::kDuplicateKey},
        [&] { instance.Class_ReadProperties(*bag); });
    if (failed) {
        check(instance.DtmState() == 1);
        check(savedText(instance) == before);
        return 0;
    }
    check(instance.DtmState() == 3);

    // A loaded instance saves what it loaded, and that loads again to the same.
    const std::string saved = savedText(instance);
    auto& second = *harness->second;
    second.Class_ReadProperties(PropertyBag::fromText(saved, "saved"));
    check(savedText(second) == saved);
    return 0;
}
