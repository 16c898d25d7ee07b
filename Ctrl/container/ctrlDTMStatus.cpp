#include "Ctrl/container/ctrlDTMStatus.h"

#include "Ctrl/container/CtrlPictures.h"
#include "platform/com/ClassRegistry.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlDTMStatus::ProgID),
                                              platform::com::factoryOf<ctrlDTMStatus>());

const QColor kBarBackground(224, 224, 224);
const QColor kFillColour(0, 255, 255);
constexpr int kSingleHeight = 22;
constexpr int kDoubleHeight = 44;
constexpr int kBarHeight = 20;
constexpr int kFillHeight = 16;
constexpr int kTextHeight = 16;
constexpr int kIconStep = 16;
constexpr int kSweepLength = 200;

void fillWith(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

QLabel* textLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

int roundedShare(int width, double percent) {
    return static_cast<int>(std::floor(width * percent / 100.0 + 0.5));
}

} // namespace

ctrlDTMStatus::ctrlDTMStatus() {
    QWidget* cell = window();

    m_picIcon = new QWidget(cell);
    m_picIcon->setObjectName("picIcon");
    fillWith(*m_picIcon, kBarBackground);
    m_imgStatusIcon = new QLabel(m_picIcon);
    m_imgStatusIcon->setObjectName("imgStatusIcon");
    m_imgStatusIcon->setPixmap(QPixmap::fromImage(CtrlPictures::statusIconStrip()));
    m_imgStatusIcon->setGeometry(1, 0, 32, 5 * kIconStep);

    m_picBar = new QFrame(cell);
    m_picBar->setObjectName("picBar");
    m_picBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picBar->setLineWidth(1);
    fillWith(*m_picBar, kBarBackground);
    m_barInner = new QWidget(m_picBar);
    m_barInner->setObjectName("picBarClient");

    m_lblText1 = textLabel(m_barInner, "lblText1");
    m_picProgress = new QWidget(m_barInner);
    m_picProgress->setObjectName("picProgress");
    fillWith(*m_picProgress, kFillColour);
    m_lblText2 = textLabel(m_picProgress, "lblText2");
    m_picAutoProgress = new QLabel(m_barInner);
    m_picAutoProgress->setObjectName("picAutoProgress");
    m_picAutoProgress->setPixmap(QPixmap::fromImage(CtrlPictures::autoProgressBlock()));
    m_lblText3 = textLabel(m_picAutoProgress, "lblText3");

    SetText({});
    m_picAutoProgress->hide();
    SetValue(-1);
    layout();
}

void ctrlDTMStatus::SetDoubleHeight(bool value) {
    m_doubleHeight = value;
    layout();
}

void ctrlDTMStatus::SetValue(double value) {
    m_value = value;
    if (value >= 0)
        m_position = -1;
    updateProgress();
}

void ctrlDTMStatus::SetStatusIcon(std::int32_t value) {
    m_statusIcon = value;
    if (window())
        m_imgStatusIcon->move(m_imgStatusIcon->x(), -kIconStep * value);
}

std::string ctrlDTMStatus::text() const {
    return window() ? m_lblText1->text().toStdString() : std::string();
}

void ctrlDTMStatus::SetText(const std::string& value) {
    if (window()) {
        const QString caption = QString::fromStdString(value);
        m_lblText1->setText(caption);
        m_lblText2->setText(caption);
        m_lblText3->setText(caption);
    }
    m_position = -1;
    drawAutoProgress();
}

std::string ctrlDTMStatus::IconToolTipText() const {
    return window() ? m_picIcon->toolTip().toStdString() : std::string();
}

void ctrlDTMStatus::SetIconToolTipText(const std::string& value) {
    if (window())
        m_picIcon->setToolTip(QString::fromStdString(value));
}

void ctrlDTMStatus::AutoProgress(const Variant& Arg) {
    if (!(m_value < 0))
        return;
    if (m_position < 0)
        m_position = 0;
    double step = 1;
    if (!Arg.isMissing()) {
        // An argument that cannot be compared with an empty value counts as equal to it.
        bool equal = false;
        const bool compared = ignoreErrors([&] {
            const auto order = platform::com::compareVariants(Arg, m_compareWith);
            equal = order && *order == 0;
        });
        if (compared && !equal)
            return;
        step = 5;
    }
    m_position += step;
    if (m_position >= kSweepLength)
        m_position -= kSweepLength;
    drawAutoProgress();
}

void ctrlDTMStatus::onResize() {
    layout();
}

void ctrlDTMStatus::onShow() {
    window()->setEnabled(true);
    layout();
}

int ctrlDTMStatus::barInnerWidth() const {
    return m_barInner->width();
}

void ctrlDTMStatus::layout() {
    QWidget* cell = window();
    if (!cell)
        return;
    const int wanted = m_doubleHeight ? kDoubleHeight : kSingleHeight;
    if (cell->height() != wanted) {
        // The resize that follows (at once while shown, else when shown) lays out again.
        cell->resize(cell->width(), wanted);
        return;
    }
    m_picIcon->setGeometry(1, 1, 35, kBarHeight);
    const int cellWidth = cell->width();
    if (!m_doubleHeight) {
        const int x = m_picIcon->x() + m_picIcon->width() + 2;
        if (cellWidth > x) {
            m_picBar->setGeometry(x, 1, cellWidth - x, kBarHeight);
            m_picBar->show();
        } else {
            m_picBar->hide();
        }
    } else {
        if (cellWidth > 2) {
            m_picBar->setGeometry(1, m_picIcon->y() + m_picIcon->height() + 2, cellWidth - 2,
                                  kBarHeight);
            m_picBar->show();
        } else {
            m_picBar->hide();
        }
    }
    m_barInner->setGeometry(m_picBar->contentsRect());
    m_lblText1->setGeometry(1, 1, barInnerWidth(), kTextHeight);
    updateProgress();
}

void ctrlDTMStatus::updateProgress() {
    if (!window())
        return;
    const int w = barInnerWidth();
    if (w >= 0) {
        if (m_value <= 0) {
            m_picProgress->hide();
        } else {
            m_picProgress->setGeometry(0, 0, m_value >= 100 ? w : roundedShare(w, m_value),
                                       kFillHeight);
            m_picProgress->show();
        }
        m_lblText2->setGeometry(1, 1, w, kTextHeight);
    }
    drawAutoProgress();
}

void ctrlDTMStatus::drawAutoProgress() {
    if (!window())
        return;
    if (!(m_value < 0 && m_position >= 0)) {
        m_picAutoProgress->hide();
        return;
    }
    m_picAutoProgress->show();
    const int w = barInnerWidth();
    if (w < 0)
        return;
    // Sweeping right the block shows its upper half, strong end leading; sweeping back its
    // lower, mirrored half.
    int left = 0;
    int top = 0;
    if (m_position <= 100) {
        left = roundedShare(w, m_position) - 1 - 25;
    } else {
        left = roundedShare(w, kSweepLength - m_position) - 1 - 7;
        top = -16;
    }
    m_picAutoProgress->setGeometry(left, top, 32, 32);
    m_lblText3->setGeometry(1 - left, 1 - top, w, kTextHeight);
}

} // namespace ctrl
