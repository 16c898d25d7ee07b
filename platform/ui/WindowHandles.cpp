#include "platform/ui/WindowHandles.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <unordered_map>

namespace platform::ui {

namespace {

constexpr const char* kHandleProperty = "tsy.hwnd";
constexpr const char* kClassProperty = "tsy.windowClass";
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

void WindowHandles::SetWindowClass(QWidget& widget, std::string_view className) {
    widget.setProperty(kClassProperty, QString::fromUtf8(className.data(),
                                                         static_cast<qsizetype>(className.size())));
}

std::string WindowHandles::WindowClass(const QWidget& widget) {
    const QVariant given = widget.property(kClassProperty);
    return given.isValid() ? given.toString().toStdString()
                           : std::string(widget.metaObject()->className());
}

std::int32_t WindowHandles::FindWindowEx(std::int32_t parent, std::int32_t childAfter,
                                         std::string_view className) {
    QWidget* window = find(parent);
    if (!window)
        return 0;
    bool searching = childAfter == 0;
    for (QObject* object : window->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        if (!searching) {
            searching = child->property(kHandleProperty).isValid() &&
                        child->property(kHandleProperty).toInt() == childAfter;
            continue;
        }
        if (WindowClass(*child) == className)
            return of(*child);
    }
    return 0;
}

} // namespace platform::ui
