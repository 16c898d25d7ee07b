#include "Ctrl/display/DisplayValueItem.h"

#include "platform/ui/Contrast.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>

#include <algorithm>

namespace ctrl {

namespace {

using namespace ValueInput;

/// Rows a list of bits shows at most; more scroll.
constexpr int kLongestBitList = 16;
/// Pixels between a list of bits and the rows above and below it.
constexpr int kListGap = 3;
/// How much darker than the window the style draws a check box's outline (QColor::darker).
constexpr int kOutlineShade = 140;

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

bool usesTextField(std::int32_t kind, bool readOnly) {
    return kind != kBitList && (kind != kList || readOnly);
}

// Bit lists start with no entry on; a value that is no text of digits counts as all off.
bool bitIsOn(const Variant& value, std::size_t entry) {
    if (!value.isText())
        return false;
    const std::string& digits = std::get<std::string>(value.storage());
    return entry < digits.size() && digits[digits.size() - 1 - entry] == '1';
}

} // namespace

QString plainToolTip(std::string_view text) {
    if (text.empty())
        return {};
    return "<p style='white-space:pre-wrap'>" + qt(text).toHtmlEscaped() + "</p>";
}

DisplayValueItem::DisplayValueItem(QWidget* parent) : QWidget(parent) {}

void DisplayValueItem::build() {
    if (m_label)
        return;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(m_labelText, this);
    m_label->setObjectName("label");
    m_label->setTextFormat(Qt::PlainText);
    m_label->setToolTip(plainToolTip(m_helpText));
    m_unit = new QLabel(m_unitText, this);
    m_unit->setObjectName("unit");
    m_unit->setTextFormat(Qt::PlainText);
    m_unit->setVisible(m_unitVisible);
    row->addWidget(m_label);
    row->addWidget(m_unit);
    applyColumnWidths();
    rebuildEditor();
}

DisplayValueItem::~DisplayValueItem() = default;

void DisplayValueItem::SetValueKind(std::int32_t kind) {
    if (!isValueKind(kind))
        throw ComError(platform::com::kInvalidProcedureCall, "DisplayValueItem",
                       "no value kind " + std::to_string(kind));
    if (kind == m_rules.kind)
        return;
    const bool sameEditor = usesTextField(kind, m_readOnly) && m_lineEdit;
    m_rules.kind = kind;
    if (!built())
        return;
    if (sameEditor) {
        // A text field serves every kind it shows: it only takes the new kind's alignment.
        setUpLineEdit();
        showValue();
        return;
    }
    rebuildEditor();
}

void DisplayValueItem::SetValue(const Variant& value) {
    m_value = value;
    m_changed = false;
    m_inputError = kNoError;
    showValue();
}

std::string DisplayValueItem::LabelCaption() const {
    return utf8(m_labelText);
}

void DisplayValueItem::SetLabelCaption(std::string_view caption) {
    m_labelText = qt(caption);
    if (m_label)
        m_label->setText(m_labelText);
}

void DisplayValueItem::SetHelpText(std::string_view help) {
    // Every refresh shows the help again; a tooltip set anew is news to the whole widget.
    if (help == m_helpText)
        return;
    m_helpText = help;
    if (!built())
        return;
    m_label->setToolTip(plainToolTip(help));
    m_editor->setToolTip(plainToolTip(help));
}

std::string DisplayValueItem::UnitText() const {
    return utf8(m_unitText);
}

void DisplayValueItem::SetUnitText(std::string_view unit) {
    m_unitText = qt(unit);
    if (m_unit)
        m_unit->setText(m_unitText);
}

void DisplayValueItem::SetUnitVisible(bool visible) {
    m_unitVisible = visible;
    if (m_unit)
        m_unit->setVisible(visible);
}

void DisplayValueItem::SetRangeHint(std::string_view hint) {
    m_rules.rangeHint = hint;
}

void DisplayValueItem::SetAllowedCharacters(std::string_view characters) {
    m_rules.allowedCharacters = characters;
}

void DisplayValueItem::SetMaxLength(std::int32_t length) {
    m_rules.maxLength = length;
}

void DisplayValueItem::SetUpperCase(bool upperCase) {
    m_upperCase = upperCase;
}

void DisplayValueItem::SetPassword(bool password) {
    m_password = password;
    if (m_lineEdit)
        m_lineEdit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void DisplayValueItem::SetDisplayFormat(std::string_view format) {
    m_rules.displayFormat = format;
    if (!m_changed)
        showValue();
}

void DisplayValueItem::SetListCount(std::int32_t count) {
    if (count < 0)
        throw ComError(platform::com::kInvalidProcedureCall, "DisplayValueItem",
                       "negative list count " + std::to_string(count));
    m_entries.resize(static_cast<std::size_t>(count));
    showValue();
}

void DisplayValueItem::SetUnlistedText(std::string_view text) {
    if (text == m_unlistedText)
        return;
    m_unlistedText = text;
    if (!m_changed)
        showValue();
}

void DisplayValueItem::checkIndex(std::int32_t index) const {
    if (index < 0 || index >= ListCount())
        throw ComError(platform::com::kSubscriptOutOfRange, "DisplayValueItem",
                       "no list entry " + std::to_string(index));
}

std::string DisplayValueItem::ListText(std::int32_t index) const {
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].text;
}

void DisplayValueItem::SetListText(std::int32_t index, std::string_view text) {
    checkIndex(index);
    m_entries[static_cast<std::size_t>(index)].text = text;
    showValue();
}

Variant DisplayValueItem::ListValue(std::int32_t index) const {
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].value;
}

void DisplayValueItem::SetListValue(std::int32_t index, const Variant& value) {
    checkIndex(index);
    m_entries[static_cast<std::size_t>(index)].value = value;
}

bool DisplayValueItem::CommitBlocked() const {
    return m_commitBlocked || (m_combo && m_combo->view()->isVisible());
}

std::string DisplayValueItem::ValueRule() const {
    return valueRule(m_rules);
}

void DisplayValueItem::RefuseEntry(std::int32_t error) {
    if (m_changed && error != kNoError)
        m_inputError = error;
}

std::string DisplayValueItem::ValueText() const {
    if (m_rules.kind == kBitList) {
        std::string text;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (bitIsOn(m_value, i))
                text += (text.empty() ? "" : ", ") + m_entries[i].text;
        return text;
    }
    if (m_combo)
        return m_combo->currentIndex() < 0 ? m_unlistedText
                                           : utf8(entryText(m_combo->currentIndex()));
    // Until the row is first shown, the value is what an editor would show of it.
    const QString text = m_lineEdit ? m_lineEdit->text() : shownText();
    if (m_password)
        return std::string(static_cast<std::size_t>(text.size()), '*');
    return utf8(text);
}

void DisplayValueItem::SetReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    const bool sameEditor = usesTextField(m_rules.kind, readOnly) && m_lineEdit;
    m_readOnly = readOnly;
    if (!built())
        return;
    if (sameEditor) {
        setUpLineEdit();
        return;
    }
    rebuildEditor();
}

void DisplayValueItem::setValueColor(const QColor& colour) {
    // Items take their colour at every refresh; a palette set anew repolishes the editor.
    if (colour == m_valueColour && m_editor == m_colouredEditor)
        return;
    m_valueColour = colour;
    if (!m_editor)
        return; // given to the editor when it is made
    m_colouredEditor = m_editor;
    QPalette palette = m_editor->palette();
    // The state colours are chosen for a light ground; on the user's dark one they keep their
    // hue but are lightened as far as it takes to stand out.
    const auto shownOn = [&](QPalette::ColorRole ground, QPalette::ColorRole own) {
        return colour.isValid() ? platform::ui::Contrast::distinctOn(colour, palette.color(ground))
                                : this->palette().color(own);
    };
    palette.setColor(QPalette::Text, shownOn(QPalette::Base, QPalette::Text));
    // A closed list draws its choice in this role, on the button's face.
    palette.setColor(QPalette::ButtonText, shownOn(QPalette::Button, QPalette::ButtonText));
    m_editor->setPalette(palette);
}

void DisplayValueItem::SetSelection(std::int32_t start, std::int32_t length) {
    if (!m_lineEdit)
        return;
    const int size = static_cast<int>(m_lineEdit->text().size());
    const int from = std::clamp(start, 0, size);
    m_lineEdit->setSelection(from, length < 0 ? size - from : std::min(length, size - from));
}

void DisplayValueItem::setColumnWidths(int labelWidth, int unitWidth) {
    m_labelWidth = labelWidth;
    m_unitWidth = unitWidth;
    applyColumnWidths();
}

void DisplayValueItem::applyColumnWidths() {
    if (!built())
        return;
    const int labelWidth = m_labelWidth;
    const int unitWidth = m_unitWidth;
    if (labelWidth < 0) {
        m_label->setMinimumWidth(0);
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_label->setFixedWidth(labelWidth);
    }
    if (unitWidth < 0) {
        m_unit->setMinimumWidth(0);
        m_unit->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_unit->setFixedWidth(unitWidth);
    }
}

// As a label measures its plain text, whether it has been made or not; a label given a fixed
// width would answer that width instead, and a column could never become narrower.
int DisplayValueItem::textWidth(const QString& text, bool mnemonic) const {
    const int flags = Qt::AlignLeft | (mnemonic ? Qt::TextShowMnemonic : 0);
    return fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text).width();
}

int DisplayValueItem::labelWidthHint() const {
    // The label shows its access key underlined, without the "&".
    return textWidth(m_labelText, /*mnemonic=*/true);
}

int DisplayValueItem::unitWidthHint() const {
    return m_unitVisible && !m_unitText.isEmpty() ? textWidth(m_unitText, /*mnemonic=*/false) : 0;
}

QWidget* DisplayValueItem::editor() const {
    // Asked for the widget itself (to focus it, or to look at it): the row is made now.
    const_cast<DisplayValueItem*>(this)->build();
    return m_editor;
}

void DisplayValueItem::rebuildEditor() {
    QWidget* old = m_editor;
    m_lineEdit = nullptr;
    m_combo = nullptr;
    m_bits = nullptr;
    if (usesTextField(m_rules.kind, m_readOnly)) {
        m_lineEdit = new QLineEdit(this);
        setUpLineEdit();
        QObject::connect(m_lineEdit, &QLineEdit::textEdited, this,
                         [this](const QString& text) { textEdited(text); });
        m_editor = m_lineEdit;
    } else if (m_rules.kind == kList) {
        m_combo = new QComboBox(this);
        QObject::connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (m_showing)
                return;
            takeEntry({Variant(static_cast<std::int32_t>(index)), kNoError});
        });
        m_editor = m_combo;
    } else {
        m_bits = new QListWidget(this);
        m_bits->setSelectionMode(QAbstractItemView::NoSelection);
        // The style outlines a check box a shade darker than the window; in a dark palette that
        // shade hardly differs from the list's ground, and the boxes would not show. The list
        // gets a window colour whose shade stands out from it.
        if (QPalette palette = m_bits->palette(); platform::ui::Contrast::isDark(palette)) {
            const QColor outline = platform::ui::Contrast::distinctOn(
                palette.color(QPalette::Window).darker(kOutlineShade),
                palette.color(QPalette::Base));
            palette.setColor(QPalette::Window, outline.lighter(kOutlineShade));
            m_bits->setPalette(palette);
        }
        QObject::connect(m_bits, &QListWidget::itemChanged, this, [this] { bitsEdited(); });
        m_editor = m_bits;
    }
    m_editor->setObjectName("value");
    // A list stands apart from the rows above and below it.
    const int gap = m_editor == m_bits ? kListGap : 0;
    layout()->setContentsMargins(0, gap, 0, gap);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_editor->setToolTip(plainToolTip(m_helpText));
    m_label->setBuddy(m_editor);
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (old) {
        const bool hadFocus = old->hasFocus();
        delete row->replaceWidget(old, m_editor); // the old cell is ours to delete
        delete old;
        if (hadFocus)
            m_editor->setFocus();
    } else {
        row->insertWidget(1, m_editor, 1);
    }
    if (m_valueColour.isValid())
        setValueColor(m_valueColour);
    showValue();
    if (old && onEditorReplaced)
        onEditorReplaced();
}

void DisplayValueItem::setUpLineEdit() {
    m_lineEdit->setReadOnly(m_readOnly);
    m_lineEdit->setEchoMode(m_password ? QLineEdit::Password : QLineEdit::Normal);
    m_lineEdit->setAlignment(m_rules.kind == kInteger || m_rules.kind == kNumber
                                 ? Qt::AlignRight | Qt::AlignVCenter
                                 : Qt::AlignLeading | Qt::AlignVCenter);
}

std::int32_t DisplayValueItem::shownIndex() const {
    std::int32_t index = -1;
    if (m_rules.kind == kList)
        ignoreErrors([&] { index = m_value.isEmpty() ? -1 : m_value.toInt32(); });
    return index;
}

QString DisplayValueItem::shownText() const {
    if (m_rules.kind != kList)
        return qt(displayText(m_value, m_rules));
    const std::int32_t index = shownIndex();
    return index >= 0 && index < ListCount() ? entryText(index) : qt(m_unlistedText);
}

QString DisplayValueItem::entryText(std::int32_t index) const {
    if (index < 0 || index >= ListCount())
        return {};
    return qt(m_entries[static_cast<std::size_t>(index)].text);
}

void DisplayValueItem::showValue() {
    if (!built())
        return;
    m_showing = true;
    const std::int32_t index = shownIndex();
    if (m_lineEdit && !m_changed) {
        m_lineEdit->setText(shownText());
        m_lineEdit->setCursorPosition(0);
    } else if (m_combo) {
        m_combo->clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_combo->addItem(qt(m_entries[i].text));
        m_combo->setPlaceholderText(qt(m_unlistedText));
        m_combo->setCurrentIndex(index >= 0 && index < ListCount() ? index : -1);
    } else if (m_bits) {
        m_bits->clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            auto* entry = new QListWidgetItem(qt(m_entries[i].text), m_bits);
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (!m_readOnly)
                flags |= Qt::ItemIsUserCheckable;
            entry->setFlags(flags);
            entry->setCheckState(bitIsOn(m_value, i) ? Qt::Checked : Qt::Unchecked);
        }
        // Every bit in sight: a list of a status byte's bits is short, and a scroll bar beside
        // an empty page would hide some of them for nothing. Only a list longer than any byte's
        // scrolls.
        const int rows = std::clamp(static_cast<int>(m_entries.size()), 1, kLongestBitList);
        const int rowHeight =
            m_bits->count() > 0 ? m_bits->sizeHintForRow(0) : m_bits->fontMetrics().height() + 2;
        m_bits->setFixedHeight(rows * rowHeight + 2 * m_bits->frameWidth() + 2);
    }
    m_showing = false;
}

void DisplayValueItem::takeEntry(const Entry& entry) {
    m_value = entry.value;
    m_inputError = entry.error;
    m_changed = true;
    if (onEdited)
        onEdited();
}

void DisplayValueItem::textEdited(const QString& text) {
    QString typed = text;
    if (m_upperCase && m_rules.kind == kText && typed != typed.toUpper()) {
        const int cursor = m_lineEdit->cursorPosition();
        typed = typed.toUpper();
        m_lineEdit->setText(typed);
        m_lineEdit->setCursorPosition(cursor);
    }
    takeEntry(readEntry(utf8(typed), m_rules));
}

std::string DisplayValueItem::bitDigits() const {
    std::string digits;
    for (int i = m_bits->count() - 1; i >= 0; --i)
        digits += m_bits->item(i)->checkState() == Qt::Checked ? '1' : '0';
    return digits;
}

void DisplayValueItem::bitsEdited() {
    if (m_showing)
        return;
    takeEntry({Variant(bitDigits()), kNoError});
}

} // namespace ctrl
