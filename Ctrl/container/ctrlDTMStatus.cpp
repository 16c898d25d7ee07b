#include "Ctrl/container/ctrlDTMStatus.h"

#include "Ctrl/container/CtrlPictures.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/PixelLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ctrl {

namespace {

using platform::ui::PixelLines;

const platform::com::ClassRegistration kClass(std::string(ctrlDTMStatus::ProgID),
                                              platform::com::factoryOf<ctrlDTMStatus>());

const QColor kBarBackground(224, 224, 224);
const QColor kFillColour(0, 255, 255);
constexpr int kSingleHeight = 22;
constexpr int kDoubleHeight = 44;
constexpr int kBarHeight = 20;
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
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

/// `font`, made smaller only as far as it takes for a line of it to fit into `height` pixels.
QFont fittedInto(QFont font, int height) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int needed = QFontMetrics(font).height();
        if (needed <= height)
            break;
        const double share = double(height) / needed;
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(static_cast<int>(font.pixelSize() * share), 1));
        else
            font.setPointSizeF(std::max(font.pointSizeF() * share - 0.25, 1.0));
    }
    return font;
}

/// The bar area: a two-pixel sunken border round its ground. The border is drawn in whole
/// logical pixels, so that it stays two pixels wide and closed on a screen of any pixel ratio.
class SunkenPanel final : public QFrame {
public:
    explicit SunkenPanel(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        const int w = width();
        const int h = height();
        const auto edges = [&](int inset, QPalette::ColorRole topLeft,
                               QPalette::ColorRole bottomRight) {
            const QRect ring(inset, inset, w - 2 * inset, h - 2 * inset);
            if (ring.isEmpty())
                return;
            PixelLines::across(painter, ring.left(), ring.right(), ring.bottom(),
                               colours.color(bottomRight));
            PixelLines::down(painter, ring.right(), ring.top(), ring.bottom(),
                             colours.color(bottomRight));
            PixelLines::across(painter, ring.left(), ring.right() - 1, ring.top(),
                               colours.color(topLeft));
            PixelLines::down(painter, ring.left(), ring.top(), ring.bottom() - 1,
                             colours.color(topLeft));
        };
        edges(0, QPalette::Dark, QPalette::Light);
        edges(1, QPalette::Shadow, QPalette::Midlight);
    }
};

int roundedShare(int width, double percent) {
    return static_cast<int>(std::floor(width * percent / 100.0 + 0.5));
}

} // namespace

ctrlDTMStatus::ctrlDTMStatus() {
    QWidget* cell = window();

    m_picIcon = new QWidget(cell);
    m_picIcon->setObjectName("picIcon");
    fillWith(*m_picIcon, kBarBackground);
    // The icon box shows one icon cut from the strip, never a part of its neighbours.
    m_imgStatusIcon = new QLabel(m_picIcon);
    m_imgStatusIcon->setObjectName("imgStatusIcon");
    m_imgStatusIcon->setGeometry(1, 0, CtrlPictures::kIconWidth, CtrlPictures::kIconHeight);

    // A two-pixel sunken border leaves an inner area as high as the fill and each half of the
    // sweep block, so that both cover it from top to bottom.
    m_picBar = new SunkenPanel(cell);
    m_picBar->setObjectName("picBar");
    // The border's light and dark edges go with the bar's ground, not the user's palette.
    m_picBar->setPalette(QPalette(kBarBackground));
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
    showStatusIcon();
}

void ctrlDTMStatus::showStatusIcon() {
    if (!window() || m_iconStrip.isNull())
        return;
    // An index beyond the strip shows an empty box, as a picture moved out of sight would.
    const bool known = m_statusIcon >= csiOffline && m_statusIcon <= csiCommunicationError;
    m_imgStatusIcon->setPixmap(
        known ? CtrlPictures::cut(m_iconStrip,
                                  QRect(0, m_statusIcon * CtrlPictures::kIconHeight,
                                        CtrlPictures::kIconWidth, CtrlPictures::kIconHeight))
              : QPixmap());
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

bool ctrlDTMStatus::onEvent(QEvent& event) {
    switch (event.type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ScreenChangeInternal:
        layout();
        break;
    default:
        break;
    }
    return false;
}

int ctrlDTMStatus::barInnerWidth() const {
    return m_barInner->width();
}

int ctrlDTMStatus::barInnerHeight() const {
    return m_barInner->height();
}

void ctrlDTMStatus::updateLook() {
    QWidget* cell = window();
    // Pictures for the screen the cell is on, drawn again when it moves to another ratio.
    const qreal ratio = cell->devicePixelRatioF();
    if (ratio != m_pictureRatio) {
        m_pictureRatio = ratio;
        m_iconStrip = CtrlPictures::statusIconStrip(ratio);
        m_blockHalf = 0;
        showStatusIcon();
    }
    const int half = std::max(barInnerHeight(), 1);
    if (half != m_blockHalf) {
        m_blockHalf = half;
        m_picAutoProgress->setPixmap(CtrlPictures::autoProgressBlock(half, ratio));
    }
    // The icon box and the bar are light grey in a light palette and take the window's colour
    // in a dark one; the text takes a colour that reads on its ground, in the cell's font made
    // small enough for a line to fit under the bar's top pixel.
    const QColor ground = platform::ui::Contrast::designGround(kBarBackground, cell->palette());
    fillWith(*m_picIcon, ground);
    m_picBar->setPalette(QPalette(ground));
    fillWith(*m_picBar, ground);
    const QFont font = fittedInto(cell->font(), std::max(barInnerHeight() - 1, 1));
    const std::pair<QLabel*, QColor> texts[] = {
        {m_lblText1, ground}, {m_lblText2, kFillColour}, {m_lblText3, CtrlPictures::kSweepLight}};
    for (const auto& [label, ground] : texts) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         platform::ui::Contrast::readableOn(ground, cell->palette()));
        label->setPalette(palette);
        label->setFont(font);
    }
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
    updateLook();
    m_lblText1->setGeometry(1, 1, barInnerWidth(), barInnerHeight() - 1);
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
                                       barInnerHeight());
            m_picProgress->show();
        }
        m_lblText2->setGeometry(1, 1, w, barInnerHeight() - 1);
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
    // lower, mirrored half. Each half is as high as the inner area, so only one shows.
    const int half = std::max(barInnerHeight(), 1);
    int left = 0;
    int top = 0;
    if (m_position <= 100) {
        left = roundedShare(w, m_position) - 1 - 25;
    } else {
        left = roundedShare(w, kSweepLength - m_position) - 1 - 7;
        top = -half;
    }
    m_picAutoProgress->setGeometry(left, top, CtrlPictures::kIconWidth, 2 * half);
    m_lblText3->setGeometry(1 - left, 1 - top, w, half - 1);
}

} // namespace ctrl
