#pragma once

#include "platform/ui/Extender.h"
#include "platform/ui/ScaleMode.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

/// The run-time control collection of one host window: controls created by ProgID through the
/// class registry, each added under a name of its own (names compare without regard to case)
/// and reached through its Extender. The host owns the collection; the controls' windows belong
/// to the windows they sit in.
class Controls {
public:
    /// A collection of `host`'s controls, placed in `scale` units.
    explicit Controls(QWidget& host, ScaleMode scale = ScaleMode::Twips);
    ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    /// Creates an object of the class `progId`, puts its window, hidden, into `container` (the
    /// host when nullptr) and answers its extender. Raises ComError kCannotCreateObject (429)
    /// from the class registry when the class cannot be created, kTypeMismatch (13) when the
    /// class is no control, and kDuplicateKey (457) when the name is taken; nothing is added
    /// then.
    Extender& Add(std::string_view progId, std::string_view name, QWidget* container = nullptr);

    /// Removes the control of that name and destroys its window; false when there is none.
    bool Remove(std::string_view name);
    /// As Remove, but the window is only hidden now and destroyed once control returns to the
    /// event loop (or with its parent): for a control that one of its own events takes away.
    bool RemoveLater(std::string_view name);

    /// The extender of the control of that name, or nullptr.
    Extender* find(std::string_view name) const;

    std::size_t count() const { return m_controls.size(); }
    /// The extenders in the order the controls were added.
    std::vector<Extender*> items() const;

private:
    std::unique_ptr<Extender> take(std::string_view name);
    std::vector<std::unique_ptr<Extender>>::const_iterator position(std::string_view name) const;

    QPointer<QWidget> m_host;
    ScaleMode m_scale;
    std::vector<std::unique_ptr<Extender>> m_controls;
};

} // namespace platform::ui
