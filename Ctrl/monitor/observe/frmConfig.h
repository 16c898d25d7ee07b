#pragma once

#include "platform/hart/DDVariable.h"

#include <QColor>
#include <QDialog>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QWidget;

namespace ctrl {

class ctrlObserve;

/// "Configure variables": one tab per bar of an observe view with a valid variable, where the
/// user sets the bar's shown range, visibility and colour, reads the variable's help text and
/// can put either bound back to the variable's default. OK and Apply give the changes to the
/// bars; Cancel closes without giving what was not applied yet. Owned by the view's window and
/// refilled from the view at each opening (Update).
class frmConfig final : public QDialog {
public:
    /// Answers the chosen colour, or an invalid colour when the user cancelled.
    using ColorChooser = std::function<QColor(QWidget* parent)>;

    explicit frmConfig(QWidget* owner);

    /// The view whose bars the dialog edits; nullptr for none.
    void SetParent(ctrlObserve* view) { m_Parent = view; }
    /// Refills the dialog from the view's bars; nothing happens without a view.
    void Update();
    /// Stores the shown tab's fields and gives every tab's values to its bar (a bar no longer in
    /// the view is skipped), then lays the view out again. False, with nothing applied, when a
    /// bound is no number.
    bool SaveData();
    /// Replaces the colour choice (tests).
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }

    // Click handlers.
    void btOk_Click();
    void btApply_Click();
    void btCancel_Click();
    void btColor_Click();
    void btInitMin_Click();
    void btInitMax_Click();

private:
    struct Record {
        double minimum = 0;
        double maximum = 0;
        bool visible = true;
        std::int32_t colour = 0;
        std::string help;
        std::string name;
        std::optional<platform::hart::DDVariable> variable;
    };

    /// Stores the fields into the current tab's record and shows the tab `selected`; false,
    /// with the current tab kept, when a bound is no number.
    bool tabVariable_Click(int selected);
    void showRecord(int tab);
    void UpdateTexts();
    /// The control library's text `id` in the view's language.
    std::string text(std::int32_t id) const;
    /// Lays the dialog out for the texts it shows: each control of a row as wide as its text,
    /// later ones moved along, the frames and the dialog as large as what they hold.
    void fitToTexts();
    std::int32_t buttonColour() const;
    void setButtonColour(std::int32_t colour);
    std::optional<double> numberIn(QLineEdit& field);
    void initBound(bool minimum);
    void enableFields(bool on);

    ctrlObserve* m_Parent = nullptr;
    std::vector<Record> m_records;
    int m_currentTab = 0; // 0-based into m_records
    bool m_switchingTab = false;
    ColorChooser m_chooseColor;
    /// Where each control stands in the design, before its text asks for more room.
    std::vector<std::pair<QWidget*, QRect>> m_designPlaces;

    QTabBar* tabVariable;
    QWidget* Picture1;
    QCheckBox* chkVisible;
    QLabel* lblColor;
    QPushButton* btColor;
    QGroupBox* frmRange;
    QLabel* lblMinimum;
    QLineEdit* txtMinimum;
    QToolButton* btInitMin;
    QLabel* lblMaximum;
    QLineEdit* txtMaximum;
    QToolButton* btInitMax;
    QPlainTextEdit* txtHelp;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btApply;
};

} // namespace ctrl
