#pragma once

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace platform::hart {
class IDDComponents;
}

namespace ctrl::ViewContainer {

/// The component set for one operation of the view whose window is `view`: asked of the
/// container the window sits in, which holds its process lock until the answer is released.
/// nullptr when the parent is no container, the container is locked, or the request fails.
std::shared_ptr<platform::hart::IDDComponents> ComponentSet(const QWidget* view);

/// The language of the control `view`'s window sits in, when that control shows DD objects;
/// nothing when it does not or cannot answer.
std::optional<std::string> ParentLanguage(const QWidget* view);

/// Tells the GUI bridge of `set` (reached through the kernel's own component set) that the
/// view's observed objects changed; failures are ignored.
void ObservedDataChanged(const std::shared_ptr<platform::hart::IDDComponents>& set);

} // namespace ctrl::ViewContainer
