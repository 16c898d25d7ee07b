#include "Ctrl/paramview/EntryTag.h"

namespace ctrl {

Variant EntryTag::wrap(const platform::hart::WorkerDBEntry& entry) {
    return Variant(std::make_shared<EntryTag>(entry));
}

std::optional<platform::hart::WorkerDBEntry> EntryTag::copyOf(const Variant& tag) {
    if (!tag.isObject())
        return std::nullopt;
    const auto held = tag.toInterface<EntryTag>();
    if (!held)
        return std::nullopt;
    return held->Entry();
}

} // namespace ctrl
