#include "platform/ui/WindowHandles.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <unordered_map>

namespace platform::ui {

namespace {

constexpr const char* kHandleProperty = "tsy.hwnd";
// Handles look like the system's: above the small numbers, a multiple of four.
constexpr std::int32_t kFirstHandle = 0x00010004;
constexpr std::int32_t kHandleStep = 4;

struct HandleTable {
    std::int32_t next = kFirstHandle;
    std::unordered_map<std::int32_t, QPointer<QWidget>> widgets;
};

HandleTable& table() {
    static HandleTable handles;
    return handles;
}

} // namespace

std::int32_t WindowHandles::of(QWidget& widget) {
    const QVariant given = widget.property(kHandleProperty);
    if (given.isValid())
        return given.toInt();
    HandleTable& handles = table();
    // Windows that are gone give their entries back, so the table does not grow for ever.
    std::erase_if(handles.widgets, [](const auto& entry) { return entry.second.isNull(); });
    const std::int32_t handle = handles.next;
    handles.next += kHandleStep;
    handles.widgets.emplace(handle, &widget);
    widget.setProperty(kHandleProperty, handle);
    return handle;
}

QWidget* WindowHandles::find(std::int32_t handle) {
    HandleTable& handles = table();
    const auto it = handles.widgets.find(handle);
    return it == handles.widgets.end() ? nullptr : it->second.data();
}

} // namespace platform::ui
