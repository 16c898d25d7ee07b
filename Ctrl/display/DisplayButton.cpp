/*
 * Builds a page button that keeps its key as the Qt object name, and converts its texts between
 * UTF-8 and Qt strings.
 */
#include "Ctrl/display/DisplayButton.h"

namespace ctrl {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

DisplayButton::DisplayButton(std::string_view key, std::string_view caption, QWidget* parent)
    : QPushButton(qt(caption), parent) {
    setObjectName(qt(key));
    // Otherwise a button in a dialog could become the default just by taking the focus.
    setAutoDefault(false);
    hide();
}

std::string DisplayButton::Name() const {
    return objectName().toStdString();
}

std::string DisplayButton::Caption() const {
    return text().toStdString();
}

void DisplayButton::SetCaption(std::string_view caption) {
    setText(qt(caption));
}

} // namespace ctrl
