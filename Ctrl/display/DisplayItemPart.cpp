#include "Ctrl/display/DisplayItemPart.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/display/DisplayColors.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayPictures.h"
#include "Ctrl/display/DisplayValueItem.h"

#include <QAbstractScrollArea>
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

} // namespace

DisplayItemPart::DisplayItemPart(DisplayContainer& page, std::string_view key, std::int32_t kind,
                                 QWidget* parent)
    : DisplayItem(page, key, kind, parent), m_value(new DisplayValueItem(this)),
      m_icon2(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon2->setObjectName("icon2");
    m_icon2->setAutoRaise(true);
    m_icon2->setFocusPolicy(Qt::NoFocus);
    m_icon2->setIconSize(QSize(DisplayPictures::kSize, DisplayPictures::kSize));
    row->addWidget(m_value, 1);
    row->addWidget(m_icon2);
    QObject::connect(m_icon2, &QToolButton::clicked, this,
                     [this] { Parent().icon2ClickedIn(*this); });
    m_value->onEdited = [this] { edited(); };
    m_value->onEditorReplaced = [this] { watchEditor(); };
    watchEditor();
    applyState();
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
    if (m_state & (kInputFailed | DisplayItemPart::kRangeFailed | DisplayItemPart::kError))
        return OleColor::kRed;
    if (m_state & DisplayItemPart::kChanged)
        return OleColor::kBlue;
    if (m_state & DisplayItemPart::kReadOnly)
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
    return m_value->editor();
}

void DisplayItemPart::applyState() {
    m_value->SetReadOnly((m_state & DisplayItemPart::kReadOnly) != 0);
    m_value->setValueColor(DisplayColors::toQColor(ValueForeColor(), palette()));
    // A refresh changes the state of many items and the status of few.
    if (const auto status = statusOf(m_state); static_cast<int>(status) != m_shownStatus) {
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
    m_state &= ~DisplayItemPart::kRangeFailed;
    applyState();
    Parent().parameterEditedIn(*this, statusChanged);
}

// The editor changes with the value kind and the read-only state; each new one is watched.
void DisplayItemPart::watchEditor() {
    QWidget* editor = m_value->editor();
    if (editor == m_watchedEditor)
        return;
    m_watchedEditor = editor;
    watch(*editor, /*reportPress=*/true);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        watch(*area->viewport(), /*reportPress=*/true);
}

} // namespace ctrl
