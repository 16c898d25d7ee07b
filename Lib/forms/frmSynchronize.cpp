#include "Lib/forms/frmSynchronize.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lib {

namespace {

constexpr std::int32_t kTitleText = 21001;
constexpr std::int32_t kInformationText = 21002;
constexpr double kWidthTwips = 6030;
constexpr double kHeightTwips = 3840;
constexpr std::int32_t kKeepInFrontMs = 100;
constexpr int kPictureSize = 32;

QToolButton* pictureButton(const char* name, QStyle::StandardPixmap picture, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QLabel* buttonText(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmSynchronize::frmSynchronize(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setFixedSize(platform::ui::Twips::toPixelsX(kWidthTwips),
                 platform::ui::Twips::toPixelsY(kHeightTwips));

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("txtInfo"));
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);

    m_upload = pictureButton("cmdUpload", QStyle::SP_ArrowUp, this);
    m_download = pictureButton("cmdDownload", QStyle::SP_ArrowDown, this);
    m_writeChanges = pictureButton("cmdWriteChanges", QStyle::SP_DialogSaveButton, this);
    m_uploadText = buttonText("lblUpload", this);
    m_downloadText = buttonText("lblDownload", this);
    m_writeChangesText = buttonText("lblWriteChanges", this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);

    auto* choices = new QGridLayout;
    choices->setColumnStretch(1, 1);
    choices->addWidget(m_upload, 0, 0);
    choices->addWidget(m_uploadText, 0, 1);
    choices->addWidget(m_download, 1, 0);
    choices->addWidget(m_downloadText, 1, 1);
    choices->addWidget(m_writeChanges, 2, 0);
    choices->addWidget(m_writeChangesText, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addLayout(choices, 1);
    layout->addLayout(bottom);

    connect(m_upload, &QToolButton::clicked, this, [this] { answer(kUpload); });
    connect(m_download, &QToolButton::clicked, this, [this] { answer(kDownload); });
    connect(m_writeChanges, &QToolButton::clicked, this, [this] { answer(kWriteChanges); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(kCancelled); });

    m_keepInFront.setHandlers([this] { raise(); }, nullptr);
}

frmSynchronize::~frmSynchronize() = default;

void frmSynchronize::load() {
    const Variant language(Language.empty() ? std::string("en") : Language);
    const auto text = [&](std::int32_t id) {
        return QString::fromStdString(SelectLanguageText(LoadResourceText(id), language));
    };
    const auto twoLines = [&](std::int32_t label, std::int32_t help) {
        return text(label) + QLatin1Char('\n') + text(help);
    };
    setWindowTitle(QString::fromStdString(DTMCaption) + QStringLiteral(" - ") + text(kTitleText));
    m_info->setText(text(kInformationText));
    m_uploadText->setText(twoLines(idButtonUpload, idButtonUploadHelp));
    m_downloadText->setText(twoLines(idButtonDownload, idButtonDownloadHelp));
    m_writeChangesText->setText(twoLines(idButtonWrite, idButtonWriteHelp));
    m_writeChanges->setEnabled(IncSyncEnabled);
    m_writeChangesText->setEnabled(IncSyncEnabled);
    QuestionResult = kNoAnswer;
}

void frmSynchronize::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        load();
        if (const QScreen* shown = screen())
            move(shown->availableGeometry().center() - rect().center());
        // Without a dispatcher on the thread the dialog works all the same; it only does not
        // keep itself in front.
        trapErrors([&] { m_keepInFront.Start(kKeepInFrontMs); },
                   [](const ComError& e) { qWarning("frmSynchronize: %s", e.what()); });
    }
    QDialog::showEvent(event);
}

void frmSynchronize::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        m_keepInFront.Stop();
    QDialog::hideEvent(event);
}

void frmSynchronize::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        platform::ui::SetScreenMousePointer(platform::ui::vbArrow);
    QDialog::changeEvent(event);
}

void frmSynchronize::reject() {
    answer(kCancelled);
}

void frmSynchronize::answer(std::int16_t value) {
    QuestionResult = value;
    // The result code of exec() and of finished() is the answer itself.
    done(value);
    platform::ui::SetScreenMousePointer(platform::ui::vbDefault);
}

} // namespace lib
