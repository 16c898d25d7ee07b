#include "Ctrl/paramview/PageObject.h"

#include "Ctrl/display/DisplayContainer.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"

namespace ctrl::PageObject {

namespace {

template <class T> T& typedOf(const DisplayContainer& page, const char* what) {
    const auto object = std::dynamic_pointer_cast<T>(of(page));
    if (!object)
        throw ComError(kTypeMismatch, "PageObject",
                       "page " + page.Name() + " shows no " + std::string(what));
    return *object;
}

} // namespace

Variant wrap(const platform::hart::DDObject& object) {
    return Variant(std::shared_ptr<platform::hart::DDObject>(object.clone()));
}

std::shared_ptr<platform::hart::DDObject> of(const DisplayContainer& page) {
    const Variant& data = page.ExtraData();
    return data.isObject() ? data.toInterface<platform::hart::DDObject>() : nullptr;
}

platform::hart::DDObjectKind kindOf(const DisplayContainer& page) {
    const auto object = of(page);
    return object ? object->Definition().Kind() : platform::hart::DDObjectKind::Unset;
}

platform::hart::DDMenu& menuOf(const DisplayContainer& page) {
    return typedOf<platform::hart::DDMenu>(page, "menu");
}

platform::hart::DDEditDisplay& editDisplayOf(const DisplayContainer& page) {
    return typedOf<platform::hart::DDEditDisplay>(page, "edit display");
}

} // namespace ctrl::PageObject
