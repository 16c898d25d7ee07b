#include "platform/ui/UrlOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <mutex>
#include <utility>

namespace platform::ui {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UrlOpener::Handler& installedHandler() {
    static UrlOpener::Handler handler;
    return handler;
}

bool openWithDesktop(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

} // namespace

bool UrlOpener::openLocalFile(const std::filesystem::path& file) {
    Handler handler;
    {
        const std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    return handler ? handler(file) : openWithDesktop(file);
}

UrlOpener::Handler UrlOpener::setHandler(Handler handler) {
    const std::lock_guard lock(handlerMutex());
    return std::exchange(installedHandler(), std::move(handler));
}

} // namespace platform::ui
