#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ctrl {

/// The curve assignment dialog: one list per trend curve offering the valid variables of a DD
/// menu ("label [unit]") and " - not assigned - ". The caller sets `menu` and the six curve
/// variables, shows it with ShowModal() and, when OkPressed, reads the variables back. Owned by
/// the caller; measured in twips on the classic 15-twips-a-pixel grid.
class frmCurveAssignment final : public QDialog {
public:
    static constexpr int kCurves = 6;

    explicit frmCurveAssignment(QWidget* parent = nullptr);
    ~frmCurveAssignment() override;

    /// The menu whose variable entries are offered; each entry's cached database entry holds
    /// the variable.
    platform::hart::DDMenu menu;

    /// The variable of curve `Index` + 1; nullopt for a free curve. An index outside 0 to 5
    /// raises ComError E_INVALIDARG (0x80070057) without a description.
    const std::optional<platform::hart::DDVariable>& VarField(std::int32_t Index) const;
    void SetVarField(std::int32_t Index, std::optional<platform::hart::DDVariable> value);
    /// Whether the dialog was closed with OK.
    bool OkPressed() const { return m_OkPressed; }

    /// Fills the texts and the six lists from `menu` and the curve variables, each list showing
    /// its curve's variable (or " - not assigned - " when the menu does not offer it).
    void Form_Load();
    /// Form_Load, then shows the dialog modal until OK or Cancel closes it.
    void ShowModal();

    QComboBox& cmbCurve(int index) const;
    QLabel& lblCurve(int index) const;
    QPushButton& cmdOk() const { return *m_cmdOk; }
    QPushButton& cmdCancel() const { return *m_cmdCancel; }

private:
    void cmdOk_Click();
    std::size_t slot(std::int32_t index) const;

    std::array<std::optional<platform::hart::DDVariable>, kCurves> m_VarField;
    bool m_OkPressed = false;

    QGroupBox* m_fFrame = nullptr;
    std::array<QLabel*, kCurves> m_lblCurve{};
    std::array<QComboBox*, kCurves> m_cmbCurve{};
    QPushButton* m_cmdOk = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace ctrl
