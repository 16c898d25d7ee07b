#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace testsupport {

/// A key pressed and let go in `target`, as the keyboard sends it.
inline void pressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&target, &up);
}

/// `text` typed into `target` one key at a time.
inline void typeText(QWidget& target, const QString& text) {
    for (const QChar c : text)
        pressKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

} // namespace testsupport
