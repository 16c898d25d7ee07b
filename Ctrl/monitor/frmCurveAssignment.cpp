#include "Ctrl/monitor/frmCurveAssignment.h"

#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace ctrl {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDVariable;
using platform::ui::TwipsRect;

constexpr std::int32_t kCaption = 2200;
constexpr std::int32_t kCurveLabel = 2201;
constexpr std::int32_t kNotAssigned = 2202;
constexpr std::int32_t kOk = 2203;
constexpr std::int32_t kCancel = 2204;

constexpr double kClientWidth = 5925;
constexpr double kClientHeight = 3120;
constexpr double kRowStep = 360;

std::string text(std::int32_t id) {
    return ToolsModule::GetLangText(LoadResString(id), "");
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

/// "label [unit]": the constant unit first, then the unit text; the label alone without either.
std::string listText(const DDVariable& variable) {
    std::string entry = ToolsModule::GetLangText(variable.Label(), "");
    const std::string constant = ToolsModule::GetLangText(variable.ConstantUnit(), "");
    const std::string unit =
        constant.empty() ? ToolsModule::GetLangText(variable.UnitText(), "") : constant;
    if (!unit.empty())
        entry += " [" + unit + "]";
    return entry;
}

/// The variable of a menu item's cached entry; nullopt when it holds none.
std::optional<DDVariable> cachedVariable(const platform::hart::DDMenuItem& item) {
    std::optional<DDVariable> variable;
    if (item.Reference().Kind() != DDObjectKind::Variable || !item.Entry())
        return variable;
    ignoreErrors([&] { variable = item.Entry()->MakeVariable().GetCopy(); });
    return variable;
}

} // namespace

frmCurveAssignment::frmCurveAssignment(QWidget* parent) : QDialog(parent) {
    setObjectName("frmCurveAssignment");
    setFixedSize(platform::ui::Twips::toPixelsX(kClientWidth),
                 platform::ui::Twips::toPixelsY(kClientHeight));
    m_fFrame = new QGroupBox(this);
    m_fFrame->setObjectName("fFrame");
    platform::ui::placeInTwips(*m_fFrame, TwipsRect{120, 0, 5775, 2535});
    for (int i = 0; i < kCurves; ++i) {
        auto* label = new QLabel(m_fFrame);
        label->setObjectName(QString("lblCurve(%1)").arg(i));
        label->setTextFormat(Qt::PlainText);
        platform::ui::placeInTwips(*label, TwipsRect{120, 285 + kRowStep * i, 1215, 255});
        auto* list = new QComboBox(m_fFrame);
        list->setObjectName(QString("cmbCurve(%1)").arg(i));
        platform::ui::placeInTwips(*list, TwipsRect{1440, 240 + kRowStep * i, 4215, 315});
        label->setBuddy(list);
        m_lblCurve[static_cast<std::size_t>(i)] = label;
        m_cmbCurve[static_cast<std::size_t>(i)] = list;
    }
    m_cmdOk = new QPushButton(this);
    m_cmdOk->setObjectName("cmdOk");
    platform::ui::placeInTwips(*m_cmdOk, TwipsRect{3000, 2640, 1335, 375});
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(this);
    m_cmdCancel->setObjectName("cmdCancel");
    platform::ui::placeInTwips(*m_cmdCancel, TwipsRect{4440, 2640, 1335, 375});
    m_cmdCancel->setAutoDefault(false);
    // The lists in curve order, then Cancel before OK.
    for (int i = 1; i < kCurves; ++i)
        setTabOrder(m_cmbCurve[static_cast<std::size_t>(i - 1)],
                    m_cmbCurve[static_cast<std::size_t>(i)]);
    setTabOrder(m_cmbCurve.back(), m_cmdCancel);
    setTabOrder(m_cmdCancel, m_cmdOk);

    connect(m_cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmCurveAssignment::~frmCurveAssignment() = default;

std::size_t frmCurveAssignment::slot(std::int32_t index) const {
    if (index < 0 || index >= kCurves)
        throw ComError(E_INVALIDARG, "", "");
    return static_cast<std::size_t>(index);
}

const std::optional<DDVariable>& frmCurveAssignment::VarField(std::int32_t Index) const {
    return m_VarField[slot(Index)];
}

void frmCurveAssignment::SetVarField(std::int32_t Index, std::optional<DDVariable> value) {
    m_VarField[slot(Index)] = std::move(value);
}

QComboBox& frmCurveAssignment::cmbCurve(int index) const {
    return *m_cmbCurve.at(slot(index));
}

QLabel& frmCurveAssignment::lblCurve(int index) const {
    return *m_lblCurve.at(slot(index));
}

void frmCurveAssignment::Form_Load() {
    setWindowTitle(qText(text(kCaption)));
    m_cmdOk->setText(qText(text(kOk)));
    m_cmdCancel->setText(qText(text(kCancel)));
    const std::string notAssigned = " - " + text(kNotAssigned) + " - ";
    const std::string pattern = text(kCurveLabel);
    for (int i = 0; i < kCurves; ++i) {
        QComboBox& list = *m_cmbCurve[static_cast<std::size_t>(i)];
        list.clear();
        list.addItem(qText(notAssigned), 0);
        m_lblCurve[static_cast<std::size_t>(i)]->setText(
            qText(replaceFirst(pattern, "%1", "&" + std::to_string(i + 1))));
        list.setCurrentIndex(0);
    }
    int count = 0;
    for (std::int32_t j = 1; j <= menu.Items().Count(); ++j) {
        const auto variable = cachedVariable(menu.Items().Item(j));
        if (!variable || !variable->Valid())
            continue;
        ++count;
        const QString entry = qText(listText(*variable));
        for (int c = 0; c < kCurves; ++c) {
            QComboBox& list = *m_cmbCurve[static_cast<std::size_t>(c)];
            list.addItem(entry, j);
            const auto& present = m_VarField[static_cast<std::size_t>(c)];
            if (present && present->Definition().Compare(variable->Definition()))
                list.setCurrentIndex(count);
        }
    }
}

void frmCurveAssignment::ShowModal() {
    Form_Load();
    platform::ui::runModal(*this);
}

void frmCurveAssignment::cmdOk_Click() {
    for (int c = 0; c < kCurves; ++c) {
        const QComboBox& list = *m_cmbCurve[static_cast<std::size_t>(c)];
        auto& field = m_VarField[static_cast<std::size_t>(c)];
        if (list.currentIndex() <= 0) {
            field.reset();
            continue;
        }
        // A slot event: a menu the caller changed meanwhile leaves the curve free.
        field.reset();
        ignoreErrors(
            [&] { field = cachedVariable(menu.Items().Item(list.currentData().toInt())); });
    }
    m_OkPressed = true;
    accept();
}

} // namespace ctrl
