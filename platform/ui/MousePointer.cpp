#include "platform/ui/MousePointer.h"

#include "platform/com/ComError.h"

#include <QCursor>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#include <string>

namespace platform::ui {

namespace {

constexpr const char* kPointerProperty = "tsy.mousePointer";

Qt::CursorShape shapeOf(std::int32_t pointer) {
    switch (pointer) {
    case vbArrow:
        return Qt::ArrowCursor;
    case vbCrosshair:
        return Qt::CrossCursor;
    case vbIbeam:
        return Qt::IBeamCursor;
    case vbSizePointer:
    case vbSizeAll:
        return Qt::SizeAllCursor;
    case vbSizeNESW:
        return Qt::SizeBDiagCursor;
    case vbSizeNS:
        return Qt::SizeVerCursor;
    case vbSizeNWSE:
        return Qt::SizeFDiagCursor;
    case vbSizeWE:
        return Qt::SizeHorCursor;
    case vbUpArrow:
        return Qt::UpArrowCursor;
    case vbHourglass:
        return Qt::WaitCursor;
    case vbNoDrop:
        return Qt::ForbiddenCursor;
    case vbArrowHourglass:
        return Qt::BusyCursor;
    case vbArrowQuestion:
        return Qt::WhatsThisCursor;
    default:
        throw platform::com::ComError(platform::com::kInvalidProcedureCall, "MousePointer",
                                      "no mouse pointer numbered " + std::to_string(pointer));
    }
}

std::int32_t& screenPointer() {
    static std::int32_t pointer = vbDefault;
    return pointer;
}

} // namespace

void SetMousePointer(QWidget& widget, std::int32_t pointer) {
    if (pointer == vbDefault)
        widget.unsetCursor();
    else
        widget.setCursor(shapeOf(pointer));
    widget.setProperty(kPointerProperty, pointer);
}

std::int32_t MousePointer(const QWidget& widget) {
    const QVariant pointer = widget.property(kPointerProperty);
    return pointer.isValid() ? pointer.toInt() : vbDefault;
}

void SetScreenMousePointer(std::int32_t pointer) {
    const Qt::CursorShape shape = pointer == vbDefault ? Qt::ArrowCursor : shapeOf(pointer);
    // One application-wide pointer, not a stack: a new one replaces the one shown.
    if (screenPointer() != vbDefault)
        QGuiApplication::restoreOverrideCursor();
    if (pointer != vbDefault)
        QGuiApplication::setOverrideCursor(QCursor(shape));
    screenPointer() = pointer;
}

std::int32_t ScreenMousePointer() {
    return screenPointer();
}

} // namespace platform::ui
