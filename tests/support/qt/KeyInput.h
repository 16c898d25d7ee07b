#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace testsupport {

/// A key pressed and let go in `target`, as the keyboard sends it. A key that closes the window
/// and with it `target` is let go nowhere.
inline void pressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    const QPointer<QWidget> alive(&target);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &down);
    if (!alive)
        return;
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&target, &up);
}

/// `text` typed into `target` one key at a time.
inline void typeText(QWidget& target, const QString& text) {
    for (const QChar c : text)
        pressKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

} // namespace testsupport
