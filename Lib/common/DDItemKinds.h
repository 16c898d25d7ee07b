#pragma once

#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDMenuItem.h"
#include "platform/hart/HostItems.h"
#include "platform/hart/WorkerDBEntry.h"

#include <optional>
#include <string_view>

namespace lib {

using platform::hart::kHostPrefix;

/// A data item of a command that names a variable (not a constant).
inline bool isVariableItem(const platform::hart::DDDataItem& item) noexcept {
    return item.Kind() == platform::hart::DDDataItemKind::Reference;
}

/// A menu item that refers to a variable.
inline bool isVariableItem(const platform::hart::DDMenuItem& item) {
    return item.Reference().Kind() == platform::hart::DDObjectKind::Variable;
}

/// A database answer that holds a variable.
inline bool holdsVariable(const std::optional<platform::hart::WorkerDBEntry>& entry) {
    return entry && entry->HasObject() &&
           entry->ObjectDefinition().Kind() == platform::hart::DDObjectKind::Variable;
}

} // namespace lib
