#include "Ctrl/container/ctrlAbout.h"

#include "Ctrl/container/AboutInformation.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/FunctionCallId.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/DrawnPicture.h"
#include "platform/ui/TextRoom.h"
#include "platform/ui/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlAbout::ProgID),
                                              platform::com::factoryOf<ctrlAbout>());

/// The page's client area in twips: the design size, which grows where a text needs more.
constexpr double kPageWidth = 6870;
constexpr double kPageHeight = 5625;
/// Where the text boxes begin and how wide they are at least, in twips.
constexpr double kBoxLeft = 2400;
constexpr double kBoxWidth = 4335;
/// The widest the boxes grow for a long folder; beyond it a text is shown from its start, with
/// the whole of it as tooltip.
constexpr double kWidestBox = 2 * kBoxWidth;
/// Where the lowest line of the design ends.
constexpr double kContentBottom = 5175;
/// What lies between a caption and its box, and between the page's left edge and what is on it.
constexpr double kCaptionGap = 105;
constexpr double kPageMargin = 120;
constexpr std::int32_t kFirstText = 21504;
constexpr std::int32_t kGeneratedText = 21511;
constexpr std::int32_t kBuilderText = 21512;

using platform::ui::TwipsRect;

void place(QWidget& widget, double left, double top, double width, double height) {
    platform::ui::placeInTwips(widget, TwipsRect{left, top, width, height});
}

QFont pointFont(const QWidget& page, double points, bool bold) {
    QFont font = page.font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QLabel* label(QWidget& page, const char* name, const char* text, TwipsRect at,
              Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QLabel(QString::fromUtf8(text), &page);
    item->setObjectName(name);
    item->setAlignment(alignment | Qt::AlignVCenter);
    item->setFont(pointFont(page, 8.25, false));
    platform::ui::placeInTwips(*item, at);
    return item;
}

QLineEdit* textBox(QWidget& page, const char* name, TwipsRect at) {
    auto* box = new QLineEdit(&page);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(pointFont(page, 8.25, false));
    // Read-only boxes in the menu colour: they show values, nothing here can be edited.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, page.palette().color(QPalette::Window));
    box->setPalette(palette);
    platform::ui::placeInTwips(*box, at);
    return box;
}

QLabel* picture(QWidget& page, const char* name, TwipsRect at) {
    auto* image = new QLabel(&page);
    image->setObjectName(name);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The DD's pictures come in any size; the page has a square of its own for each.
    image->setScaledContents(true);
    platform::ui::placeInTwips(*image, at);
    return image;
}

QFrame* separator(QWidget& page, const char* name, double top) {
    auto* line = new QFrame(&page);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(*line, 120, top - 15, 6600, 30);
    return line;
}

/// The generating tool's logo: a 64 × 64 badge, drawn at `ratio` device pixels each so that it
/// stays sharp in its square at any scale.
QPixmap generatorLogo(qreal ratio) {
    return platform::ui::DrawnPicture::pixmap(QSize(64, 64), ratio, [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 60, 120), 3));
        painter.setBrush(QColor(60, 120, 200));
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
        painter.setPen(QPen(Qt::white, 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(16, 16, 28, 28));
        painter.drawLine(QPointF(36, 36), QPointF(48, 48));
    });
}

} // namespace

ctrlAbout::ctrlAbout() {
    QWidget& page = *window();
    page.setObjectName("ctrlAbout");
    page.resize(platform::ui::Twips::toPixelsX(kPageWidth),
                platform::ui::Twips::toPixelsY(kPageHeight));

    auto* band = new QFrame(&page);
    band->setObjectName("Shape1");
    band->setFrameShape(QFrame::Box);
    band->setAutoFillBackground(true);
    // A white band, or in a dark palette one in the palette's colour for fields.
    QPalette ground = band->palette();
    ground.setColor(QPalette::Window,
                    platform::ui::Contrast::designGround(Qt::white, ground, QPalette::Base));
    band->setPalette(ground);
    place(*band, 120, 120, 6615, 495);
    m_band = band;
    QLabel* title = label(page, "lblFDTDTM", "FDT 1.2 DTM", {240, 240, 1575, 255});
    title->setFont(pointFont(page, 9.75, true));
    QPalette onBand = title->palette();
    onBand.setColor(QPalette::WindowText,
                    platform::ui::Contrast::readableOn(ground.color(QPalette::Window), ground));
    title->setPalette(onBand);

    picDevice = picture(page, "picDevice", {120, 720, 480, 480});
    m_textLabels[0] =
        label(page, "lblDevice", "for Device:", {720, 870, 1575, 255}, Qt::AlignRight);
    txtDevice = textBox(page, "txtDevice", {2400, 840, 4335, 285});
    lblDescripition = label(page, "lblDescripition", "(Description)", {2400, 1230, 3855, 255});
    picManufacturer = picture(page, "picManufacturer", {120, 1440, 480, 480});
    m_textLabels[1] =
        label(page, "lblManufacturer", "of Manufacturer:", {720, 1590, 1575, 255}, Qt::AlignRight);
    txtManufacturer = textBox(page, "txtManufacturer", {2400, 1560, 4335, 285});
    m_textLabels[2] = label(page, "lblVersion", "Version:", {720, 1950, 1575, 255}, Qt::AlignRight);
    txtVersion = textBox(page, "txtVersion", {2400, 1920, 4335, 285});
    m_textLabels[3] = label(page, "lblDDVersion",
                            "Device Description Version:", {120, 2310, 2175, 255}, Qt::AlignRight);
    txtDDVersion = textBox(page, "txtDDVersion", {2400, 2280, 4335, 285});
    m_lines[0] = separator(page, "Line2", 2760);
    m_textLabels[4] =
        label(page, "lblInstallPathHead", "Installation Paths", {120, 2880, 2655, 255});
    m_textLabels[4]->setFont(pointFont(page, 8.25, true));
    m_textLabels[5] =
        label(page, "lblPlinthware", "for Plinthware:", {120, 3270, 2175, 255}, Qt::AlignRight);
    txtPlinthware = textBox(page, "txtPlinthware", {2400, 3240, 4335, 285});
    m_textLabels[6] =
        label(page, "lblDevCode", "for Device Code:", {120, 3630, 2175, 255}, Qt::AlignRight);
    txtDevCode = textBox(page, "txtDevCode", {2400, 3600, 4335, 285});
    m_lines[1] = separator(page, "Line1", 4080);

    QLabel* logo = picture(page, "Picture2", {120, 4200, 960, 960});
    logo->setPixmap(generatorLogo(logo->devicePixelRatioF()));
    m_textLabels[7] = label(page, "lblGenerated", "This DTM was automatically generated with",
                            {1200, 4230, 4455, 255}, Qt::AlignHCenter);
    QLabel* product =
        label(page, "Label1", "Quorbel \u00ae", {1200, 4560, 4575, 255}, Qt::AlignHCenter);
    product->setFont(pointFont(page, 12, true));
    m_builderLabel = label(page, "Label2", "DTM builder", {1200, 4920, 1575, 255}, Qt::AlignRight);
    m_builderLabel->setFont(pointFont(page, 9.75, false));
    m_toolLabel = label(page, "Label3", "Quorbel Studio", {2880, 4920, 2295, 255});
    m_toolLabel->setFont(pointFont(page, 9.75, true));
    fitToTexts();
}

bool ctrlAbout::Init(const std::string& invokeId, const std::string& functionCall,
                     const std::shared_ptr<platform::fdt::IDtm>& dtm) {
    if (!dtm)
        return false;
    const auto functionId = functionIdOf(functionCall);
    if (!functionId)
        return false;
    m_InvokeId = invokeId;
    if (const auto callBack = std::dynamic_pointer_cast<lib::IActiveXCallBack>(dtm)) {
        if (!callBack->AXInitialize(*functionId, m_InvokeId))
            return false;
    }
    m_Dtm = dtm;
    const auto gui = std::dynamic_pointer_cast<lib::CDDDTMGUI>(offlineBridge());
    if (!gui)
        throw ComError(kTypeMismatch, "ctrlAbout", "the offline set's GUI bridge is no CDDDTMGUI");
    // The bridge passes its language at once, which fills the page.
    gui->RegisterCtrl(shared_from_this());
    return true;
}

bool ctrlAbout::PrepareToRelease() {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_Dtm);
    if (!provider)
        return true;
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] {
        events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
    });
    if (events)
        events->OnApplicationClosed(m_InvokeId);
    if (const auto callBack = std::dynamic_pointer_cast<lib::IActiveXCallBack>(m_Dtm)) {
        callBack->AXRelease(kAboutFunctionId, m_InvokeId);
    }
    if (const auto gui = std::dynamic_pointer_cast<lib::CDDDTMGUI>(offlineBridge()))
        gui->UnregisterCtrl(shared_from_this());
    m_Dtm.reset();
    return true;
}

std::shared_ptr<IUnknown> ctrlAbout::offlineBridge() const {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_Dtm);
    if (!provider)
        throw ComError(kTypeMismatch, "ctrlAbout", "the DTM offers no IFdtModelProvider");
    const auto offline = provider->OfflineComponentsObject();
    if (!offline)
        throw ComError(E_POINTER, "ctrlAbout", "the DTM has no offline component set");
    return offline->DDDTMGUI();
}

void ctrlAbout::SetLanguageID(const std::string& Language) {
    if (Language == m_Language)
        return;
    m_Language = Language;
    FillAboutPage();
}

namespace {

/// Shows `text` from its start: a long name or folder is read from the left.
void showText(QLineEdit& box, const std::string& text) {
    platform::ui::TextRoom::showFromStart(box, QString::fromStdString(text));
}

int px(double twips) {
    return platform::ui::Twips::toPixelsX(twips);
}

int pxDown(double twips) {
    return platform::ui::Twips::toPixelsY(twips);
}

/// `label` at least as high as its text, about the middle of its design place.
void fitHeight(QLabel& label) {
    const int needed = label.sizeHint().height();
    if (label.height() < needed)
        label.setGeometry(label.x(), label.y() - (needed - label.height()) / 2, label.width(),
                          needed);
}

/// `label` at least as wide as its text: a left-aligned one grows to the right, a centred one
/// about its middle, a right-aligned one to the left (as far as `leftmost`, then to the right).
void fitWidth(QLabel& label, int leftmost = 0) {
    const int needed = label.sizeHint().width();
    if (label.width() >= needed)
        return;
    int left = label.x();
    if (label.alignment() & Qt::AlignRight)
        left = std::max(leftmost, label.x() + label.width() - needed);
    else if (label.alignment() & Qt::AlignHCenter)
        left = std::max(leftmost, label.x() - (needed - label.width()) / 2);
    label.setGeometry(left, label.y(), needed, label.height());
}

} // namespace

void ctrlAbout::FillAboutPage() {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_Dtm);
    if (!provider)
        return;
    AboutInformation info;
    LoadDtmInformation(*provider, info);
    if (!info.DevicePictureBig.isNull())
        picDevice->setPixmap(info.DevicePictureBig);
    const auto tools = PlinthCtlCompat::ThreadTools();
    const Variant language(m_Language);
    showText(*txtDevice, info.DeviceName);
    lblDescripition->setText(
        QString::fromStdString(tools->LangText(info.DescriptionText, language)));
    if (!info.ManufacturerPictureBig.isNull())
        picManufacturer->setPixmap(info.ManufacturerPictureBig);
    showText(*txtManufacturer, info.Manufacturer);
    showText(*txtVersion, info.VersionCode);
    showText(*txtDDVersion, info.DDVersionText);
    showText(*txtPlinthware, info.PlinthwarePath);
    showText(*txtDevCode, info.DeviceCodePath);
    for (std::int32_t id = kFirstText; id <= kGeneratedText; ++id) {
        std::string caption = tools->LangText(LoadResString(id), language);
        if (id != kGeneratedText)
            caption += ":";
        m_textLabels[id - kFirstText]->setText(QString::fromStdString(caption));
    }
    m_builderLabel->setText(
        QString::fromStdString(tools->LangText(LoadResString(kBuilderText), language)));
    fitToTexts();
}

void ctrlAbout::fitToTexts() {
    QWidget& page = *window();
    QLabel* const* labels = m_textLabels;
    QLineEdit* const boxes[] = {txtDevice,    txtManufacturer, txtVersion,
                                txtDDVersion, txtPlinthware,   txtDevCode};
    // Each label and box back at its design place first, so that a shorter text in another
    // language gives the room back.
    if (m_designPlaces.empty())
        for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            m_designPlaces.emplace_back(child, platform::ui::placementInTwips(*child));
    for (const auto& [widget, at] : m_designPlaces)
        platform::ui::placeInTwips(*widget, at);

    // The right-aligned captions end where the boxes begin, all at one edge: as far right as
    // the widest caption needs.
    int captionsRight = px(kBoxLeft - kCaptionGap);
    for (const int caption : {0, 1, 2, 3, 5, 6})
        captionsRight =
            std::max(captionsRight, labels[caption]->x() + labels[caption]->sizeHint().width());
    for (const int caption : {0, 1, 2, 3, 5, 6}) {
        QLabel& label = *labels[caption];
        label.setGeometry(label.x(), label.y(), captionsRight - label.x(), label.height());
    }
    const int boxLeft = captionsRight + px(kCaptionGap);
    int boxWidth = px(kBoxWidth);
    for (const QLineEdit* box : boxes)
        boxWidth = std::max(boxWidth, platform::ui::TextRoom::widthFor(*box, box->text()));
    boxWidth = std::min(boxWidth, px(kWidestBox));
    for (QLineEdit* box : boxes) {
        box->setGeometry(boxLeft, box->y(), boxWidth, box->height());
        // What does not fit even so is there to read in full.
        box->setToolTip(platform::ui::TextRoom::widthFor(*box, box->text()) > boxWidth ? box->text()
                                                                                       : QString());
    }
    lblDescripition->setGeometry(boxLeft, lblDescripition->y(),
                                 boxWidth - (px(kBoxWidth) - lblDescripition->width()),
                                 lblDescripition->height());

    for (QLabel* label : page.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->pixmap().isNull() || label->text().isEmpty())
            continue;
        fitWidth(*label, px(kPageMargin));
        fitHeight(*label);
    }
    // The tool's name stays after its attribution, whatever room that took.
    if (const int overlap =
            m_builderLabel->x() + m_builderLabel->width() + px(kCaptionGap) - m_toolLabel->x();
        overlap > 0)
        m_toolLabel->move(m_toolLabel->x() + overlap, m_toolLabel->y());

    // The page grows by what its content needs beyond the design's content; the band and the
    // separators span it as far as it grew.
    const int designRight = px(kBoxLeft + kBoxWidth);
    const int designBottom = pxDown(kContentBottom);
    int right = designRight;
    int bottom = designBottom;
    for (const QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, child->x() + child->width());
        bottom = std::max(bottom, child->y() + child->height());
    }
    for (QFrame* across : {m_band, m_lines[0], m_lines[1]})
        across->resize(across->width() + right - designRight, across->height());
    m_creationSize =
        QSize(px(kPageWidth) + right - designRight, pxDown(kPageHeight) + bottom - designBottom);
    page.resize(m_creationSize);
}

void ctrlAbout::onResize() {
    // The page keeps its creation size whatever the host asks for.
    if (QWidget* page = window(); page && page->size() != m_creationSize)
        page->resize(m_creationSize);
}

} // namespace ctrl
