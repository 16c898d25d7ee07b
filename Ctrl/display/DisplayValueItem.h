#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/display/ValueInput.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace ctrl {

/// The value control of a parameter item: its label, the editor of its value kind and its unit
/// in one row. Kinds (ValueInput): 0 text, 2 integer, 4 number, 6 date and 10 time text in a
/// text field, 8 a list of values (one selected), 9 a list of bits (each on or off).
///
/// The value is what the host last wrote, until the user changes it: then it is what the user
/// entered, read by the kind (a number, a date, a list position, a text of "1" and "0" digits
/// whose last digit is the first entry), and the entry's check result is kept (InputCheckError).
/// DD texts are shown as plain text. Owned by its parameter item.
///
/// The widgets are made when the row is first shown (build()), or when its editor is asked for:
/// a long page makes only the rows the user can see. Until then every member keeps and answers
/// what the widgets would show.
class DisplayValueItem final : public QWidget {
public:
    explicit DisplayValueItem(QWidget* parent);
    ~DisplayValueItem() override;

    std::int32_t ValueKind() const { return m_rules.kind; }
    /// Takes another value kind; the value is shown anew. ComError kInvalidProcedureCall (5) for
    /// a number that is no value kind.
    void SetValueKind(std::int32_t kind);

    /// The current value (see the class comment). Writing it shows it, and clears the user's
    /// change and the check result.
    const Variant& Value() const { return m_value; }
    void SetValue(const Variant& value);

    std::string LabelCaption() const;
    /// The label; "&" marks the access key, "&&" shows one "&".
    void SetLabelCaption(std::string_view caption);
    const std::string& HelpText() const { return m_helpText; }
    /// The help shown as tooltip of label and editor.
    void SetHelpText(std::string_view help);
    std::string UnitText() const;
    void SetUnitText(std::string_view unit);
    bool UnitVisible() const { return m_unitVisible; }
    void SetUnitVisible(bool visible);

    const std::string& RangeHint() const { return m_rules.rangeHint; }
    /// Ranges "min..max" joined by ";" that numbers and dates must keep (dates as day serials).
    void SetRangeHint(std::string_view hint);
    const std::string& AllowedCharacters() const { return m_rules.allowedCharacters; }
    void SetAllowedCharacters(std::string_view characters);
    std::int32_t MaxLength() const { return m_rules.maxLength; }
    void SetMaxLength(std::int32_t length);
    bool UpperCase() const { return m_upperCase; }
    /// Letters typed into a text become capitals.
    void SetUpperCase(bool upperCase);
    bool Password() const { return m_password; }
    /// The text is shown as dots and never handed out as ValueText.
    void SetPassword(bool password);
    const std::string& DisplayFormat() const { return m_rules.displayFormat; }
    /// The display pattern of numbers, the time format of a time text.
    void SetDisplayFormat(std::string_view format);

    /// The entries of the lists (kinds 8 and 9), numbered from 0. Raising the count adds empty
    /// entries, lowering it drops the last ones. Entry members raise ComError
    /// kSubscriptOutOfRange (9) outside 0 to count - 1.
    std::int32_t ListCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    void SetListCount(std::int32_t count);
    std::string ListText(std::int32_t index) const;
    void SetListText(std::int32_t index, std::string_view text);
    Variant ListValue(std::int32_t index) const;
    void SetListValue(std::int32_t index, const Variant& value);

    /// What a list of values (kind 8) shows while its value is no entry of it: the value the
    /// host holds, which the list lacks ("77 (not in its list)"), so that the list does not stand
    /// empty as if nothing were held. No entry: the user cannot choose it. Empty: nothing shows.
    const std::string& UnlistedText() const { return m_unlistedText; }
    void SetUnlistedText(std::string_view text);

    /// True while Enter belongs to the editor and must not end the entry: while the host set it,
    /// or while a list's choices are open.
    bool CommitBlocked() const;
    void SetCommitBlocked(bool blocked) { m_commitBlocked = blocked; }

    /// The rule a value must keep, for people to read (the ranges; empty without).
    std::string ValueRule() const;
    /// The result of the check of the user's last entry (ValueInput: 0 none, 2 to 6).
    std::int32_t InputCheckError() const { return m_inputError; }
    /// Whether the user changed the value since it was last written.
    bool ValueChanged() const { return m_changed; }
    /// The host could not take the user's entry: it keeps `error` (ValueInput: 1 to 6) as the
    /// entry's check result until the user changes it again. Ignored while the value is the
    /// host's own or for kNoError.
    void RefuseEntry(std::int32_t error);
    /// The value as the editor shows it: a list's entry text (its UnlistedText() while no entry
    /// is chosen), the texts of the bits that are on joined by ", ", one "*" per character of a
    /// password.
    std::string ValueText() const;

    bool ReadOnly() const { return m_readOnly; }
    /// The user can look at and select the value, not change it.
    void SetReadOnly(bool readOnly);
    /// The colour the value is drawn in.
    void setValueColor(const QColor& colour);
    /// Selects `length` characters of a text field's text from `start` (-1: to its end).
    void SetSelection(std::int32_t start, std::int32_t length);

    /// Makes the label, editor and unit; nothing when they are made already.
    void build();
    /// Whether build() has made the widgets.
    bool built() const { return m_label != nullptr; }
    /// The editor widget of the kind, which takes the keyboard focus; the widgets are made now
    /// when they have not been.
    QWidget* editor() const;
    /// The editor, or nullptr while the widgets are not made.
    QWidget* builtEditor() const { return m_editor; }
    /// Widths of the label and unit columns, so that the items of a page line up; -1 natural.
    void setColumnWidths(int labelWidth, int unitWidth);
    int labelWidthHint() const;
    int unitWidthHint() const;

    /// Told after every change the user makes.
    std::function<void()> onEdited;
    /// Told when the editor widget was replaced (a kind or a read-only switch that a text field
    /// cannot show).
    std::function<void()> onEditorReplaced;

private:
    void rebuildEditor();
    void setUpLineEdit();
    void applyColumnWidths();
    int textWidth(const QString& text, bool mnemonic) const;
    std::int32_t shownIndex() const;
    QString shownText() const;
    void showValue();
    void takeEntry(const ValueInput::Entry& entry);
    void textEdited(const QString& text);
    void bitsEdited();
    QString entryText(std::int32_t index) const;
    std::string bitDigits() const;
    void checkIndex(std::int32_t index) const;

    struct ListEntry {
        std::string text;
        Variant value;
    };

    ValueInput::Rules m_rules;
    Variant m_value;
    std::vector<ListEntry> m_entries;
    std::string m_unlistedText;
    std::string m_helpText;
    QString m_labelText;
    QString m_unitText;
    int m_labelWidth = -1;
    int m_unitWidth = -1;
    std::int32_t m_inputError = ValueInput::kNoError;
    bool m_changed = false;
    bool m_unitVisible = true;
    bool m_upperCase = false;
    bool m_password = false;
    bool m_readOnly = false;
    bool m_commitBlocked = false;
    bool m_showing = false; // the editor is being filled: its change signals are not the user's
    QColor m_valueColour;
    QWidget* m_colouredEditor = nullptr; // the editor m_valueColour was last given to

    QLabel* m_label = nullptr;
    QLabel* m_unit = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QComboBox* m_combo = nullptr;
    QListWidget* m_bits = nullptr;
};

/// `text` as a tooltip that shows exactly these characters, whatever markup they hold.
QString plainToolTip(std::string_view text);

} // namespace ctrl
