#pragma once

#include <QObject>

#include <functional>

class QEvent;

namespace platform::ui {

/// Watches the events of one object through a function: the function answers true to swallow an
/// event before the object sees it. The filter is a child of the watched object and ends with it.
/// A function that throws is reported and the event goes on to the object.
class EventFilter final : public QObject {
public:
    using Handler = std::function<bool(QObject& watched, QEvent& event)>;

    /// Starts watching `watched`; the filter belongs to it.
    static EventFilter* install(QObject& watched, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EventFilter(QObject& watched, Handler handler);

    Handler m_handler;
};

} // namespace platform::ui
