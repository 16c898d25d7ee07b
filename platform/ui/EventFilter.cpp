#include "platform/ui/EventFilter.h"

#include "platform/com/ComError.h"

#include <QtGlobal>

#include <utility>

namespace platform::ui {

EventFilter::EventFilter(QObject& watched, Handler handler)
    : QObject(&watched), m_handler(std::move(handler)) {}

EventFilter* EventFilter::install(QObject& watched, Handler handler) {
    auto* filter = new EventFilter(watched, std::move(handler));
    watched.installEventFilter(filter);
    return filter;
}

bool EventFilter::eventFilter(QObject* watched, QEvent* event) {
    bool swallow = false;
    if (m_handler && watched && event)
        platform::com::trapErrors([&] { swallow = m_handler(*watched, *event); },
                                  [](const platform::com::ComError& error) {
                                      qWarning("event filter failed: %s", error.what());
                                  });
    return swallow;
}

} // namespace platform::ui
