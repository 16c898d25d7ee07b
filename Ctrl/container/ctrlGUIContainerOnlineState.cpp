// The online-state panel: the page that explains the connection state while an online function
// waits for its device, or a picture when no page exists.

#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/KernelInformation.h"
#include "platform/win/Files.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ctrl {

namespace {

/// Swallows the right-button clicks (and so the context menu) of the page and its viewport.
class RightButtonFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

/// A computer linked by a cable to a field device, for the case that no page exists.
QPixmap onlinePicture() {
    QPixmap picture(320, 200);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(200, 210, 230));
    painter.drawRect(30, 40, 90, 60);  // screen
    painter.drawRect(55, 100, 40, 10); // stand
    painter.setBrush(QColor(230, 200, 120));
    painter.drawEllipse(220, 50, 60, 60); // device head
    painter.drawRect(240, 110, 20, 30);   // device body
    painter.setPen(QPen(Qt::darkGray, 3));
    painter.drawLine(120, 70, 220, 80); // cable
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 150, 320, 40), Qt::AlignCenter, "Online dialog");
    return picture;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

/// Lays the panel's children out whenever the panel changes its size.
class ctrlGUIContainer::OnlineStateResizer final : public QObject {
public:
    OnlineStateResizer(ctrlGUIContainer& owner, QObject* parent)
        : QObject(parent), m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ctrlGUIContainer& m_owner;
};

void ctrlGUIContainer::createOnlineStatePanel() {
    wbOnlineState = new QTextBrowser(picOnlineState);
    wbOnlineState->setObjectName("wbOnlineState");
    wbOnlineState->setOpenLinks(false);
    wbOnlineState->setContextMenuPolicy(Qt::NoContextMenu);
    auto* filter = new RightButtonFilter(wbOnlineState);
    wbOnlineState->installEventFilter(filter);
    wbOnlineState->viewport()->installEventFilter(filter);
    wbOnlineState->hide();
    imgOnline = new QLabel(picOnlineState);
    imgOnline->setObjectName("imgOnline");
    imgOnline->setPixmap(onlinePicture());
    imgOnline->resize(320, 200);
    picOnlineState->installEventFilter(new OnlineStateResizer(*this, picOnlineState));
}

bool ctrlGUIContainer::OnlineStateResizer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        m_owner.picOnlineState_Resize();
    return QObject::eventFilter(watched, event);
}

void ctrlGUIContainer::picOnlineState_Resize() {
    const QSize panel = picOnlineState->size();
    wbOnlineState->setGeometry(0, 0, panel.width(), panel.height());
    const QSize picture = imgOnline->size();
    const int top = panel.height() > picture.height() ? (panel.height() - picture.height()) / 2 : 0;
    imgOnline->move((panel.width() - picture.width()) / 2, top);
}

bool ctrlGUIContainer::ShowPageInBrowser(const std::string& path) {
    if (!lib::FileExists(path))
        return false;
    const auto native = std::filesystem::path(platform::win::toNativeSeparators(path));
    wbOnlineState->setSource(QUrl::fromLocalFile(QString::fromStdString(native.string())));
    wbOnlineState->show();
    imgOnline->hide();
    m_PageInBrowser = true;
    return true;
}

void ctrlGUIContainer::OpenOnlineStatePage(lib::IFdtModelProvider& provider) {
    if (m_OnlineStatePrepared)
        return;
    std::string ddFolder;
    if (const auto information = provider.InformationObject()) {
        const std::string file = information->DDFileName();
        ddFolder =
            information->DDFolder() + "\\" + file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
    }
    const std::string libraryFolder = lib::TemplateFolder().string();
    const std::string language = "OnlineStatus_" + m_LanguageCode + ".html";
    const std::string plain = "OnlineStatus.html";
    const std::string english = "OnlineStatus_EN.html";
    std::vector<std::string> candidates;
    if (!ddFolder.empty())
        candidates.push_back(ddFolder + "\\" + language);
    if (!ddFolder.empty())
        candidates.push_back(ddFolder + "\\" + plain);
    candidates.push_back(libraryFolder + "\\" + language);
    candidates.push_back(libraryFolder + "\\" + plain);
    if (upper(m_LanguageCode) != "EN") {
        if (!ddFolder.empty())
            candidates.push_back(ddFolder + "\\" + english);
        candidates.push_back(libraryFolder + "\\" + english);
    }
    const bool found =
        std::any_of(candidates.begin(), candidates.end(),
                    [&](const std::string& path) { return ShowPageInBrowser(path); });
    if (!found) {
        wbOnlineState->hide();
        imgOnline->show();
        imgOnline->lower();
    }
    picOnlineState_Resize();
    m_OnlineStatePrepared = true;
}

void ctrlGUIContainer::CloseOnlineStatePage() {
    if (!m_OnlineStatePrepared)
        return;
    m_OnlineStatePrepared = false;
    m_PageInBrowser = false;
    picOnlineState->hide();
}

} // namespace ctrl
