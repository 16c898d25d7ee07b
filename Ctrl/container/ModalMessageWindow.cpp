#include "Ctrl/container/ModalMessageWindow.h"

#include "Ctrl/PlatformNames.h"

namespace ctrl {

namespace {

ModalMessageWindow::Maker& maker() {
    static ModalMessageWindow::Maker installed;
    return installed;
}

} // namespace

void ModalMessageWindow::installMaker(Maker newMaker) {
    maker() = std::move(newMaker);
}

std::unique_ptr<ModalMessageWindow> ModalMessageWindow::create() {
    if (!maker())
        throw ComError(E_UNEXPECTED, "ModalMessageWindow", "no message window can be made");
    return maker()();
}

} // namespace ctrl
