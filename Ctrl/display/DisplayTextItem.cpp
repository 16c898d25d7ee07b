#include "Ctrl/display/DisplayTextItem.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ctrl {

DisplayTextItem::DisplayTextItem(DisplayContainer& page, std::string_view key, std::int32_t kind,
                                 QWidget* parent)
    : DisplayItem(page, key, kind, parent), m_icon(new QLabel(this)),
      m_button(new QPushButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon->setObjectName("icon");
    m_icon->setPixmap(DisplayPictures::actionIcon(kind).pixmap(
        QSize(DisplayPictures::kSize, DisplayPictures::kSize), devicePixelRatioF()));
    m_icon->setFixedSize(DisplayPictures::kSize, DisplayPictures::kSize);
    m_button->setObjectName("caption");
    m_button->setFlat(true);
    m_button->setAutoDefault(false);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setStyleSheet("QPushButton { text-align: left; padding: 2px 4px; }");
    row->addWidget(m_icon);
    row->addWidget(m_button, 1);
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { clicked(); });
    watch(*m_button, /*reportPress=*/false);
}

std::string DisplayTextItem::Caption() const {
    return m_button->text().toStdString();
}

void DisplayTextItem::SetCaption(std::string_view caption) {
    m_button->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void DisplayTextItem::SetIcon(const QPixmap& icon) {
    m_icon->setPixmap(icon);
    // A picture larger than the kind's icon (a message's, say) gets the room it needs, measured
    // in the widget's own pixels: at a device pixel ratio of 2 the pixmap has twice as many.
    const QSize side = icon.deviceIndependentSize().toSize().expandedTo(
        QSize(DisplayPictures::kSize, DisplayPictures::kSize));
    m_icon->setFixedSize(side);
}

QWidget* DisplayTextItem::focusTarget() const {
    return m_button;
}

void DisplayTextItem::clicked() {
    if (ActionState() & kActionRunning)
        return; // a nested loop of the running action must not start it a second time
    SetActionState(ActionState() | kActionRunning);
    Parent().actionClickedIn(*this);
    SetActionState(ActionState() & ~kActionRunning);
}

} // namespace ctrl
