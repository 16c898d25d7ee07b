// The online-state panel: the page that explains the connection state while an online function
// waits for its device, or a picture when no page exists.

#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/KernelInformation.h"
#include "platform/ui/WindowHandles.h"
#include "platform/win/Files.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ctrl {

namespace {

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
    // The browser control, its document view and the surface that shows the page, each with the
    // window class the browser hooks look for.
    using platform::ui::WindowHandles;
    wbOnlineState = new QWidget(picOnlineState);
    wbOnlineState->setObjectName("wbOnlineState");
    WindowHandles::SetWindowClass(*wbOnlineState, clsIESubclass::kEmbeddingClass);
    m_onlineStateView = new QTextBrowser(wbOnlineState);
    m_onlineStateView->setObjectName("wbOnlineStateView");
    m_onlineStateView->setOpenLinks(false);
    WindowHandles::SetWindowClass(*m_onlineStateView, clsIESubclass::kViewClass);
    WindowHandles::SetWindowClass(*m_onlineStateView->viewport(), clsIESubclass::kServerClass);
    auto* fill = new QVBoxLayout(wbOnlineState);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_onlineStateView);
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
    wbOnlineState->show();
    m_onlineStateView->setSource(QUrl::fromLocalFile(QString::fromStdString(native.string())));
    imgOnline->hide();
    // A rich-text page is complete once it is set.
    wbOnlineState_DocumentComplete();
    return true;
}

void ctrlGUIContainer::wbOnlineState_DocumentComplete() {
    if (!m_BrowserSubclass.AttachBrowser(platform::ui::WindowHandles::of(*picOnlineState),
                                         /*commands=*/true))
        return;
    m_PageInBrowser = true;
    imgOnline->hide();
    imgOnline->setEnabled(false);
    wbOnlineState->lower();
}

void ctrlGUIContainer::OpenOnlineStatePage(lib::IFdtModelProvider& provider) {
    if (m_OnlineStatePrepared)
        return;
    // Closing disables the panel; a page shown again must take the mouse and the keys again.
    picOnlineState->setEnabled(true);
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
    m_BrowserSubclass.DetachBrowser();
    m_OnlineStatePrepared = false;
    if (!window())
        return; // the panel went with the container's window
    picOnlineState->setEnabled(false);
    picOnlineState->hide();
}

} // namespace ctrl
