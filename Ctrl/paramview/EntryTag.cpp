#include "Ctrl/paramview/EntryTag.h"

namespace ctrl {

Variant EntryTag::wrap(const platform::hart::WorkerDBEntry& entry) {
    return Variant(std::make_shared<EntryTag>(entry));
}

std::optional<platform::hart::WorkerDBEntry> EntryTag::copyOf(const Variant& tag) {
    if (const platform::hart::WorkerDBEntry* entry = peek(tag))
        return *entry;
    return std::nullopt;
}

const platform::hart::WorkerDBEntry* EntryTag::peek(const Variant& tag) {
    if (!tag.isObject())
        return nullptr;
    const auto held = tag.toInterface<EntryTag>();
    return held ? &held->Entry() : nullptr;
}

} // namespace ctrl
