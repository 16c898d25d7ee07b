#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/DDObjectRef.h"

#include <memory>

namespace platform::hart {
class DDEditDisplay;
class DDMenu;
class DDObject;
} // namespace platform::hart

namespace ctrl {

class DisplayContainer;

/// The DD menu or edit display a page of the parameter view shows, kept in the page's ExtraData
/// as a shared copy of the object. The page owns the copy: the kernel's later answers do not
/// reach it, and the view's own changes (an edit display's items bound anew) stay with the page.
namespace PageObject {

/// ExtraData holding a copy of `object`.
Variant wrap(const platform::hart::DDObject& object);

/// The object `page` shows; nullptr when its ExtraData holds none.
std::shared_ptr<platform::hart::DDObject> of(const DisplayContainer& page);
/// The kind of the object `page` shows; DDObjectKind::Unset when it shows none.
platform::hart::DDObjectKind kindOf(const DisplayContainer& page);
/// The menu or edit display `page` shows, to read or change in place. Raise kTypeMismatch (13)
/// when the page shows something else or nothing.
platform::hart::DDMenu& menuOf(const DisplayContainer& page);
platform::hart::DDEditDisplay& editDisplayOf(const DisplayContainer& page);

} // namespace PageObject

} // namespace ctrl
