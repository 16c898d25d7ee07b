/*
 * Edits scale range, visibility and colour of the observe view's bars, with one set of fields
 * shared by all tabs. Update copies the bars' settings into m_records, one record per tab, and
 * showRecord puts one record into the fields. Changing the tab, or saving, first writes the fields
 * back to the record of m_currentTab; SaveData then carries the records to the bars by name and
 * has the view lay itself out. Until then the bars are untouched, so cancelling only hides the
 * dialog. Texts follow the view's language, and fitToTexts works out the sizes anew from the
 * design positions after they change.
 */
#include "Ctrl/monitor/observe/frmConfig.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/monitor/modRangeCalc.h"
#include "Ctrl/monitor/observe/ctrlBarHolder.h"
#include "Ctrl/monitor/observe/ctrlObserve.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "platform/ui/DrawnPicture.h"
#include "platform/ui/Twips.h"
#include "platform/win/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace ctrl {

namespace {

/// The dialog's caption and the refusal of a bound that is no number ("%1": the text).
constexpr std::int32_t kCaptionText = 4010;
constexpr std::int32_t kNoNumberText = 4011;

/// The control's text is string id + 4000 of the control library's table.
constexpr char kTagProperty[] = "tag";
/// Graphical buttons take their text as tooltip.
constexpr char kGraphicalProperty[] = "graphical";

// Names the widget and places it in one go, with the position in twips relative to its parent. The
// name matters: fitToTexts knows the design position of named widgets only.
template <class Widget>
Widget* placed(Widget* widget, const char* name, double left, double top, double width,
               double height) {
    widget->setObjectName(name);
    platform::ui::placeInTwips(*widget, {left, top, width, height});
    return widget;
}

/// The reset picture: a small arrow turning back, drawn at the ratio it is shown at.
QIcon resetPicture() {
    return platform::ui::DrawnPicture::icon(QSize(18, 18), [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 90, 170), 2));
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc runs from the top over the left and the bottom to the right, and the triangle at its
        // start points left.
        painter.drawArc(QRect(3, 3, 12, 12), 90 * 16, 270 * 16);
        painter.setBrush(QColor(0, 90, 170));
        const QPoint head[] = {QPoint(9, 0), QPoint(9, 6), QPoint(5, 3)};
        painter.drawPolygon(head, 3);
    });
}

// Uses the same Variant type with which numberIn reads the field, so both directions go by its
// number format.
std::string numberText(double value) {
    return Variant(value).toString();
}

} // namespace

// The order matters: the widgets are created, their design positions recorded, the texts set and
// fitted, and the signals connected last, so that no handler runs during the setup.
frmConfig::frmConfig(QWidget* owner)
    : QDialog(owner),
      m_chooseColor([](QWidget* parent) { return QColorDialog::getColor(Qt::white, parent); }) {
    setObjectName("frmConfig");
    setFixedSize(platform::ui::Twips::toPixelsX(5625), platform::ui::Twips::toPixelsY(3510));

    tabVariable = placed(new QTabBar(this), "tabVariable", 0, 60, 5595, 400);
    tabVariable->setExpanding(false);
    // A caption is shown whole; tabs that do not fit the dialog are reached by scrolling.
    tabVariable->setElideMode(Qt::ElideNone);
    tabVariable->setUsesScrollButtons(true);
    Picture1 = placed(new QWidget(this), "Picture1", 60, 420, 5475, 2655);
    chkVisible = placed(new QCheckBox("Visible", Picture1), "chkVisible", 120, 180, 1695, 255);
    // Tag 1 makes UpdateTexts look up string 4001. The text given to the constructor stays if that
    // string is empty.
    chkVisible->setProperty(kTagProperty, 1);
    lblColor = placed(new QLabel("Bar color", Picture1), "lblColor", 2760, 180, 1335, 195);
    lblColor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblColor->setProperty(kTagProperty, 2);
    btColor = placed(new QPushButton(Picture1), "btColor", 4200, 120, 915, 315);
    // Most styles paint no background for a flat button; auto-fill paints it from the palette,
    // which is where setButtonColour puts the bar's colour.
    btColor->setAutoFillBackground(true);
    btColor->setFlat(true);
    frmRange = placed(new QGroupBox("Scale range", Picture1), "frmRange", 120, 600, 5235, 915);
    frmRange->setProperty(kTagProperty, 3);
    lblMinimum = placed(new QLabel("Minimum", frmRange), "lblMinimum", 180, 420, 735, 195);
    lblMinimum->setProperty(kTagProperty, 4);
    txtMinimum = placed(new QLineEdit("0", frmRange), "txtMinimum", 1140, 360, 900, 315);
    btInitMin = placed(new QToolButton(frmRange), "btInitMin", 2100, 340, 370, 360);
    lblMaximum = placed(new QLabel("Maximum", frmRange), "lblMaximum", 2760, 420, 915, 195);
    lblMaximum->setProperty(kTagProperty, 5);
    txtMaximum = placed(new QLineEdit("100", frmRange), "txtMaximum", 3720, 360, 900, 315);
    btInitMax = placed(new QToolButton(frmRange), "btInitMax", 4680, 340, 370, 360);
    // Both buttons share one tag and so one text, which the graphical mark turns into a tooltip,
    // since they show only a picture.
    for (QToolButton* reset : {btInitMin, btInitMax}) {
        reset->setIcon(resetPicture());
        reset->setIconSize(QSize(18, 18));
        reset->setToolTip("Reset to default value");
        reset->setProperty(kTagProperty, 6);
        reset->setProperty(kGraphicalProperty, true);
    }
    txtHelp = placed(new QPlainTextEdit("Text1", Picture1), "txtHelp", 0, 1680, 5415, 885);
    txtHelp->setReadOnly(true);
    QPalette tip = txtHelp->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    txtHelp->setPalette(tip);
    // This button has no tag, so UpdateTexts leaves its text alone in each language.
    btOk = placed(new QPushButton("OK", this), "btOk", 2040, 3180, 1155, 315);
    btOk->setDefault(true);
    btCancel = placed(new QPushButton("Cancel", this), "btCancel", 3240, 3180, 1155, 315);
    btCancel->setProperty(kTagProperty, 8);
    btApply = placed(new QPushButton("Apply", this), "btApply", 4440, 3180, 1155, 315);
    btApply->setProperty(kTagProperty, 9);

    // Has to happen before the first fitToTexts, because these positions are the base from which
    // each later fit starts.
    for (QWidget* control : findChildren<QWidget*>())
        if (!control->objectName().isEmpty())
            m_designPlaces.emplace_back(control, control->geometry());
    UpdateTexts();
    fitToTexts();

    // An exception must not cross Qt's event loop; every handler reports and goes on.
    const auto handle = [this](auto member) {
        return [this, member] {
            trapErrors([&] { (this->*member)(); },
                       [](const ComError& e) { qWarning("frmConfig: %s", e.what()); });
        };
    };
    connect(btOk, &QPushButton::clicked, this, handle(&frmConfig::btOk_Click));
    connect(btApply, &QPushButton::clicked, this, handle(&frmConfig::btApply_Click));
    connect(btCancel, &QPushButton::clicked, this, handle(&frmConfig::btCancel_Click));
    connect(btColor, &QPushButton::clicked, this, handle(&frmConfig::btColor_Click));
    connect(btInitMin, &QToolButton::clicked, this, handle(&frmConfig::btInitMin_Click));
    connect(btInitMax, &QToolButton::clicked, this, handle(&frmConfig::btInitMax_Click));
    // The flag is up while code, not the user, fills or resets the tabs. Without this test the
    // fields would be stored into a record that does not belong to them.
    connect(tabVariable, &QTabBar::currentChanged, this, [this](int selected) {
        if (m_switchingTab)
            return;
        trapErrors([&] { tabVariable_Click(selected); },
                   [](const ComError& e) { qWarning("frmConfig: %s", e.what()); });
    });
}

void frmConfig::Update() {
    if (!m_Parent)
        return;
    // Removing tabs moves the current index and so sends currentChanged; the flag keeps the
    // handler away from records that are about to go.
    m_switchingTab = true;
    while (tabVariable->count() > 0)
        tabVariable->removeTab(0);
    m_switchingTab = false;
    m_records.clear();
    UpdateTexts();
    for (const auto& [name, bar] : m_Parent->Bars()) {
        const auto& variable = bar->CurrentVariable();
        // Skipped bars get neither tab nor record, so tab and record indexes agree with each other
        // but not with the bar list. If the second of three bars has no valid variable, tab 1
        // belongs to the third bar.
        if (!variable || !variable->Valid())
            continue;
        Record record;
        bar->GetRange(record.minimum, record.maximum);
        record.visible = bar->BarVisible();
        record.colour = bar->BarColor();
        record.help = bar->Help();
        // AddBar gave the bar its list name as index, and by this name SaveData finds the bar
        // again.
        record.name = bar->Index();
        record.variable = variable;
        m_records.push_back(std::move(record));
        // The first tab added becomes the current one by itself and sends the signal too.
        m_switchingTab = true;
        const int tab = tabVariable->addTab(QString::fromStdString(bar->Caption()));
        tabVariable->setTabData(tab, QString::fromStdString(name));
        m_switchingTab = false;
    }
    // Waits until the tabs exist, since their total width counts in the dialog's width.
    fitToTexts();
    // With no bar to configure there is nothing to edit or apply.
    enableFields(!m_records.empty());
    m_currentTab = 0;
    if (!m_records.empty()) {
        showRecord(0);
        m_switchingTab = true;
        tabVariable->setCurrentIndex(0);
        m_switchingTab = false;
    }
}

void frmConfig::enableFields(bool on) {
    // Disabling the panel disables the fields inside it as well. Cancel is left enabled, so the
    // dialog can still be closed.
    Picture1->setEnabled(on);
    btOk->setEnabled(on);
    btApply->setEnabled(on);
    if (!on)
        txtHelp->clear();
}

std::string frmConfig::text(std::int32_t id) const {
    return ToolsModule::GetLangText(LoadResString(id),
                                    m_Parent ? m_Parent->LanguageID() : std::string());
}

void frmConfig::UpdateTexts() {
    const std::string language = m_Parent ? m_Parent->LanguageID() : std::string();
    setWindowTitle(QString::fromStdString(text(kCaptionText)));
    for (QWidget* control : findChildren<QWidget*>()) {
        bool isNumber = false;
        const int tag = control->property(kTagProperty).toInt(&isNumber);
        // A widget without the property gives an invalid value, which is no number; such widgets
        // keep their text.
        if (!isNumber || tag == 0)
            continue;
        // In this loop the name stands for the loaded string and hides the method text() that set
        // the window title above.
        const std::string text = LoadResString(tag + 4000);
        if (text.empty())
            continue;
        const QString shown = QString::fromStdString(ToolsModule::GetLangText(text, language));
        // Comes first because the tooltip buttons are QToolButtons, for which none of the casts
        // below would match.
        if (control->property(kGraphicalProperty).toBool())
            control->setToolTip(shown);
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            check->setText(shown);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(shown);
        else if (auto* frame = qobject_cast<QGroupBox*>(control))
            frame->setTitle(shown);
        else if (auto* button = qobject_cast<QPushButton*>(control))
            button->setText(shown);
    }
}

namespace {

/// `widget` at least as large as its content asks for, about the middle of its height.
void fitToContent(QWidget& widget) {
    const QSize needed = widget.sizeHint();
    QRect place = widget.geometry();
    if (place.width() < needed.width())
        place.setWidth(needed.width());
    // Growth in height goes half up and half down: a label at y 10 with height 17 that needs 23
    // moves to y 7. This keeps its text level with the other controls of its row. Nothing is made
    // smaller here.
    if (place.height() < needed.height())
        place = QRect(place.x(), place.y() - (needed.height() - place.height()) / 2, place.width(),
                      needed.height());
    widget.setGeometry(place);
}

} // namespace

void frmConfig::fitToTexts() {
    // Back to the design first, so that shorter texts in another language give the room back.
    std::map<const QWidget*, QRect> design;
    for (const auto& [control, place] : m_designPlaces) {
        control->setGeometry(place);
        design[control] = place;
    }
    // Controls of a row grow to their texts and keep the design's gap to the one before them;
    // a container grows by what its widest control needs beyond its design.
    const auto row = [&](std::initializer_list<QWidget*> controls) {
        const QWidget* before = nullptr;
        for (QWidget* control : controls) {
            // Only a text asks for room; boxes and picture buttons keep their design size.
            const auto* button = qobject_cast<QAbstractButton*>(control);
            if (qobject_cast<QLabel*>(control) || (button && !button->text().isEmpty()))
                fitToContent(*control);
            if (before) {
                // QRect::right() is the last pixel inside, so the gap is one more than the empty
                // pixels, and adding it to right() gives the next left edge. With a control ending
                // at 59 and the next starting at 70 the gap is 11; if the first grows to end at
                // 79, the next moves to 90.
                const int gap = design[control].left() - design[before].right();
                control->move(std::max(control->x(), before->geometry().right() + gap),
                              control->y());
            }
            before = control;
        }
    };
    const auto holdAll = [&](QWidget& container, std::initializer_list<const QWidget*> inside) {
        int width = container.width();
        // Keeps the free room to the right of the control as designed. A container 300 wide whose
        // control ended at 280 and now ends at 310 becomes 310 + 300 - 280 = 330 wide.
        for (const QWidget* control : inside)
            width = std::max(width, control->geometry().right() + 1 + design[&container].width() -
                                        (design[control].right() + 1));
        container.resize(std::max(width, container.minimumSizeHint().width()), container.height());
    };

    row({chkVisible, lblColor, btColor});
    row({lblMinimum, txtMinimum, btInitMin, lblMaximum, txtMaximum, btInitMax});
    // From the inside out: the rows are settled first, then the frame takes its width from its
    // row, and the panel needs the frame's final width. Naming the last control of a row is
    // enough, as it lies furthest right.
    holdAll(*frmRange, {btInitMax});
    holdAll(*Picture1, {btColor, frmRange});
    // The help box keeps its design difference in width to the panel, so it has to wait for the
    // panel's width.
    txtHelp->resize(Picture1->width() - (design[Picture1].width() - design[txtHelp].width()),
                    txtHelp->height());

    const int buttonGap = design[btCancel].left() - (design[btOk].right() + 1);
    int buttonsWidth = 2 * buttonGap;
    for (QPushButton* button : {btOk, btCancel, btApply}) {
        fitToContent(*button);
        buttonsWidth += button->width();
    }
    const int designWidth = platform::ui::Twips::toPixelsX(5625);
    const int margin = designWidth - (design[btApply].right() + 1);
    // The widest need wins among the design, the panel and the button row, each with the design's
    // right margin.
    int width = std::max({designWidth, Picture1->geometry().right() + 1 + margin,
                          design[btOk].left() + buttonsWidth + margin});
    // Every tab at once, up to twice the design width; more tabs are reached by scrolling.
    width = std::max(width, std::min(tabVariable->sizeHint().width() + margin, 2 * designWidth));
    tabVariable->resize(width - margin, tabVariable->height());
    // The buttons keep to the right edge.
    int left = width - margin - buttonsWidth;
    // The width chosen above has room for the design's left edge of OK plus all the buttons, so
    // the row never starts further left than designed.
    for (QPushButton* button : {btOk, btCancel, btApply}) {
        button->move(left, button->y());
        left += button->width() + buttonGap;
    }
    // If the buttons grew taller, the dialog keeps the design's room below them; otherwise the
    // design height stands.
    const int height =
        std::max(platform::ui::Twips::toPixelsY(3510), btOk->geometry().bottom() + 1 +
                                                           platform::ui::Twips::toPixelsY(3510) -
                                                           (design[btOk].bottom() + 1));
    setFixedSize(width, height);
}

void frmConfig::showRecord(int tab) {
    // at() throws for an index without a record, so callers make sure that the tab exists.
    const Record& record = m_records.at(static_cast<std::size_t>(tab));
    txtMinimum->setText(QString::fromStdString(numberText(record.minimum)));
    txtMaximum->setText(QString::fromStdString(numberText(record.maximum)));
    txtHelp->setPlainText(QString::fromStdString(record.help));
    setButtonColour(record.colour);
    chkVisible->setCheckState(record.visible ? Qt::Checked : Qt::Unchecked);
    // From here on m_currentTab names the record whose values stand in the fields; storing them
    // back depends on that.
    m_currentTab = tab;
}

std::optional<double> frmConfig::numberIn(QLineEdit& field) {
    double value = 0;
    // Text that Variant cannot convert raises an error, which ignoreErrors turns into false.
    // Infinite values and NaN are refused in the same way.
    if (ignoreErrors([&] { value = Variant(field.text().toStdString()).toDouble(); }) &&
        std::isfinite(value))
        return value;
    const QString refusal = QString::fromStdString(text(kNoNumberText)).arg(field.text());
    platform::win::MessageBox::show(text(kCaptionText), refusal.toStdString(),
                                    platform::win::MB_OK | platform::win::MB_ICONWARNING);
    // Puts the user back at the refused text, selected for typing over it. The empty result tells
    // the caller to store nothing.
    field.setFocus();
    field.selectAll();
    return std::nullopt;
}

// Stores the fields in the record being left, then shows the selected one. Returns false, with
// neither done, when a bound is no number.
bool frmConfig::tabVariable_Click(int selected) {
    if (m_records.empty())
        return true;
    const auto minimum = numberIn(*txtMinimum);
    // The maximum is read only if the minimum was good, so that two bad fields give one message
    // and not two.
    const auto maximum = minimum ? numberIn(*txtMaximum) : std::nullopt;
    if (!minimum || !maximum) {
        // The typed bound stays for the user to correct; the tab does not change under it.
        m_switchingTab = true;
        // The tab bar has already moved when its signal arrives, so it is set back, with the flag
        // up to keep this from counting as another change.
        tabVariable->setCurrentIndex(m_currentTab);
        m_switchingTab = false;
        return false;
    }
    // m_currentTab still means the tab being left; showRecord below moves it on.
    Record& current = m_records.at(static_cast<std::size_t>(m_currentTab));
    current.minimum = *minimum;
    current.maximum = *maximum;
    current.visible = chkVisible->checkState() != Qt::Unchecked;
    current.colour = buttonColour();
    // With a selection outside the records, such as -1 for no tab, the values are stored but the
    // fields keep showing the same record.
    if (selected >= 0 && selected < static_cast<int>(m_records.size()))
        showRecord(selected);
    const bool hasVariable =
        m_records.at(static_cast<std::size_t>(m_currentTab)).variable.has_value();
    btInitMin->setEnabled(hasVariable);
    btInitMax->setEnabled(hasVariable);
    return true;
}

bool frmConfig::SaveData() {
    if (!m_Parent)
        return true;
    // Selecting the tab already open stores its fields in the record and shows them again. A
    // refused bound stops here, before a single bar is changed.
    if (!tabVariable_Click(tabVariable->currentIndex()))
        return false;
    for (const Record& record : m_records) {
        const auto& bars = m_Parent->Bars();
        const auto found = std::find_if(bars.begin(), bars.end(),
                                        [&](const auto& bar) { return bar.first == record.name; });
        // A record whose bar has left the view's list is passed over, and the others are still
        // applied.
        if (found == bars.end())
            continue;
        found->second->SetRange(record.minimum, record.maximum);
        found->second->SetBarVisible(record.visible);
        found->second->SetBarColor(record.colour);
    }
    // The view's layout does not ask the update lock held during the dialog, so Apply shows its
    // effect while the dialog is open.
    m_Parent->UpdateView();
    return true;
}

void frmConfig::btOk_Click() {
    if (SaveData())
        hide();
}

void frmConfig::btApply_Click() {
    // The result needs no handling, because numberIn has already told the user about a bad bound.
    SaveData();
}

void frmConfig::btCancel_Click() {
    // Unsaved edits live only in the fields and records, which Update fills anew at the next
    // opening. What Apply has already sent to the bars stays.
    hide();
}

void frmConfig::btColor_Click() {
    const QColor chosen = m_chooseColor(this);
    // A cancelled choice keeps the colour the bar has.
    if (chosen.isValid())
        setButtonColour(OleColor::fromQColor(chosen));
}

void frmConfig::initBound(bool minimum) {
    if (m_records.empty())
        return;
    const Record& record = m_records.at(static_cast<std::size_t>(m_currentTab));
    if (!record.variable)
        return;
    double defaultMin = 0;
    double defaultMax = 0;
    double rangeMin = 0;
    double rangeMax = 0;
    // The call delivers four values, of which only the default for the requested bound is used.
    modRangeCalc::CalcDefaultRange(*record.variable, defaultMin, defaultMax, rangeMin, rangeMax);
    QLineEdit* field = minimum ? txtMinimum : txtMaximum;
    // Only the field changes here; the value reaches the record with the next tab change or save,
    // like a typed one.
    field->setText(QString::fromStdString(numberText(minimum ? defaultMin : defaultMax)));
}

void frmConfig::btInitMin_Click() {
    initBound(/*minimum=*/true);
}

void frmConfig::btInitMax_Click() {
    initBound(/*minimum=*/false);
}

// The button's palette is where the chosen colour is kept until tabVariable_Click stores it in the
// record.
std::int32_t frmConfig::buttonColour() const {
    return OleColor::fromQColor(btColor->palette().color(QPalette::Button));
}

void frmConfig::setButtonColour(std::int32_t colour) {
    QPalette palette = btColor->palette();
    // The Button role is the one buttonColour reads back, so it must be set together with the
    // Window role.
    palette.setColor(QPalette::Button, OleColor::toQColor(colour));
    palette.setColor(QPalette::Window, OleColor::toQColor(colour));
    btColor->setPalette(palette);
    btColor->update();
}

} // namespace ctrl
