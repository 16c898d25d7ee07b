#include "Ctrl/display/DisplayItemPart.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/display/DisplayColors.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayPictures.h"
#include "Ctrl/display/DisplayValueItem.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace ctrl {

namespace {

using DisplayPictures::Status;

Status statusOf(std::int32_t state) {
    if (state &
        (DisplayItemPart::kInputFailed | DisplayItemPart::kRangeFailed | DisplayItemPart::kError))
        return Status::Error;
    if (state & DisplayItemPart::kNeeded)
        return Status::Needed;
    if (state & DisplayItemPart::kChanged)
        return Status::Changed;
    if (state & DisplayItemPart::kDynamic)
        return Status::Dynamic;
    if (state & DisplayItemPart::kInitialValue)
        return Status::InitialValue;
    if (state & DisplayItemPart::kReadOnly)
        return Status::Locked;
    return Status::Info;
}

// Shows `widget` unless it was hidden on purpose.
void showUnlessHidden(QWidget& widget) {
    if (widget.isHidden() && !widget.testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget.show();
}

} // namespace

DisplayItemPart::DisplayItemPart(DisplayContainer& page, std::string_view key, std::int32_t kind,
                                 QWidget* parent)
    : DisplayItem(page, key, kind, parent), m_value(new DisplayValueItem(this)) {
    // Tab stops at a row not made yet, which makes itself and hands the focus on to its editor.
    setFocusPolicy(Qt::TabFocus);
    m_value->onEdited = [this] { edited(); };
    m_value->onEditorReplaced = [this] { watchEditor(); };
    applyState();
}

void DisplayItemPart::build() {
    if (m_icon2)
        return;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon2 = new QToolButton(this);
    m_icon2->setObjectName("icon2");
    m_icon2->setAutoRaise(true);
    m_icon2->setFocusPolicy(Qt::NoFocus);
    m_icon2->setIconSize(QSize(DisplayPictures::kSize, DisplayPictures::kSize));
    m_icon2->setToolTip(plainToolTip(m_icon2ToolTip));
    row->addWidget(m_value, 1);
    row->addWidget(m_icon2);
    QObject::connect(m_icon2, &QToolButton::clicked, this,
                     [this] { Parent().icon2ClickedIn(*this); });
    m_value->build();
    applyState();
    // Shown now rather than when control returns to the event loop, as a layout would: the
    // row may have been made to take the focus at once.
    if (isVisible())
        for (QWidget* made : {static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_icon2)}) {
            for (QWidget* child : made->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                showUnlessHidden(*child);
            showUnlessHidden(*made);
        }
    setFocusPolicy(Qt::NoFocus);
    // The row stood in with the size of a made one; now its own layout answers.
    updateGeometry();
}

// Only a row not made yet takes the focus itself (see the constructor).
void DisplayItemPart::focusInEvent(QFocusEvent* event) {
    build();
    if (QWidget* editor = m_value->builtEditor())
        editor->setFocus(event->reason());
}

QSize DisplayItemPart::sizeHint() const {
    return m_icon2 ? DisplayItem::sizeHint() : Parent().unbuiltRowHint();
}

QSize DisplayItemPart::minimumSizeHint() const {
    return m_icon2 ? DisplayItem::minimumSizeHint() : Parent().unbuiltRowHint();
}

void DisplayItemPart::SetParamState(std::int32_t state) {
    m_state = (state & ~kInputFailed) | (m_state & kInputFailed);
    applyState();
}

const Variant& DisplayItemPart::ParamValue() const {
    return m_value->Value();
}

void DisplayItemPart::SetParamValue(const Variant& value) {
    const bool hadError = m_value->InputCheckError() != 0;
    m_value->SetValue(value);
    m_state &= ~kInputFailed;
    applyState();
    if (hadError)
        Parent().statusChangedIn(*this);
}

std::int32_t DisplayItemPart::InputCheckError() const {
    return m_value->InputCheckError();
}

bool DisplayItemPart::ValueChanged() const {
    return m_value->ValueChanged();
}

std::string DisplayItemPart::ValueText() const {
    return m_value->ValueText();
}

std::int32_t DisplayItemPart::ValueForeColor() const {
    if (m_state & (kInputFailed | kRangeFailed | kError))
        return OleColor::kRed;
    if (m_state & kChanged)
        return OleColor::kBlue;
    if (m_state & kReadOnly)
        return OleColor::kGrey;
    return DisplayColors::kWindowText;
}

void DisplayItemPart::RefuseEntry(std::int32_t error) {
    if (!m_value->ValueChanged() || error == 0)
        return;
    m_value->RefuseEntry(error);
    const bool statusChanged = (m_state & kInputFailed) == 0;
    m_state |= kInputFailed;
    applyState();
    if (statusChanged)
        Parent().statusChangedIn(*this);
}

void DisplayItemPart::SetIcon2ToolTip(std::string_view text) {
    if (text == m_icon2ToolTip)
        return; // set at every refresh, and mostly the same
    m_icon2ToolTip = text;
    if (m_icon2)
        m_icon2->setToolTip(plainToolTip(text));
}

void DisplayItemPart::SetSelection(std::int32_t start, std::int32_t length) {
    m_value->SetSelection(start, length);
}

std::string DisplayItemPart::Caption() const {
    return m_value->LabelCaption();
}

void DisplayItemPart::SetCaption(std::string_view caption) {
    m_value->SetLabelCaption(caption);
}

QWidget* DisplayItemPart::focusTarget() const {
    // The focus goes to a row the user has not scrolled to yet: it is made now.
    const_cast<DisplayItemPart*>(this)->build();
    return m_value->editor();
}

void DisplayItemPart::applyState() {
    m_value->SetReadOnly((m_state & kReadOnly) != 0);
    m_value->setValueColor(DisplayColors::toQColor(ValueForeColor(), palette()));
    // A refresh changes the state of many items and the status of few.
    if (const auto status = statusOf(m_state);
        m_icon2 && static_cast<int>(status) != m_shownStatus) {
        m_icon2->setIcon(DisplayPictures::statusIcon(status));
        m_shownStatus = static_cast<int>(status);
    }
    watchEditor();
}

void DisplayItemPart::edited() {
    const bool failed = m_value->InputCheckError() != 0;
    const bool statusChanged = failed != ((m_state & kInputFailed) != 0);
    m_state = failed ? (m_state | kInputFailed) : (m_state & ~kInputFailed);
    // The host's verdict was on the value the user just replaced; keeping it would refuse a
    // correction of an out-of-range value for ever.
    m_state &= ~kRangeFailed;
    applyState();
    Parent().parameterEditedIn(*this, statusChanged);
}

// The editor changes with the value kind and the read-only state; each new one is watched.
// It is made when the row is first shown or its kind changes, which may be long after the
// rows below it were made: it takes its place in the tab order right after its row.
void DisplayItemPart::watchEditor() {
    QWidget* editor = m_value->builtEditor();
    if (!editor || editor == m_watchedEditor)
        return;
    m_watchedEditor = editor;
    watch(*editor, /*reportPress=*/true);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        watch(*area->viewport(), /*reportPress=*/true);
    // Qt orders only widgets that take the focus; the row takes none but for this moment.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(this, editor);
    setFocusPolicy(own);
}

} // namespace ctrl
