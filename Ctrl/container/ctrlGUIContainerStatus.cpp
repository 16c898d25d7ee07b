// The container's status display: the host items of the device communication turned into the
// status cell's text, icon and progress, the bar's life-signal indicator and transfer statistics,
// and the tabs and bar buttons brought in line with the function and the online state.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "platform/com/CaseFold.h"
#include "platform/fdt/IDtm.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/WorkerDBEntry.h"

#include <QLocale>
#include <QWidget>

namespace ctrl {

namespace {

// The first part is the text without a language tag; after it, tags and texts alternate between
// the bars. TranslateText gets the whole string, so a new language is added as another pair.
constexpr char kDisturbedText[] = "Disturbed|de|Gestört|fr|Déréglée";
/// The bar's indicator shows a disturbed connection in the columns this far to the right.
constexpr std::int32_t kDisturbedIndicatorOffset = 32;

/// `value` as "0.0# ms" with the decimal separator of the user's locale.
std::string transferTime(const Variant& value) {
    QLocale locale;
    // Without this, 1234.5 would show a grouping mark in locales that use one.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value.toDouble(), 'f', 2);
    // Two decimals are formatted and at most one trailing zero is dropped, so one decimal always
    // stays: 12 gives "12.00" and then "12.0 ms", 12.5 gives "12.5 ms", and 12.34 stays "12.34
    // ms". The zero is asked of the locale because its digits need not be ASCII.
    if (text.endsWith(locale.zeroDigit()))
        text.chop(1);
    return text.toStdString() + " ms";
}

} // namespace

// ---- ShowObject -----------------------------------------------------------------------------

void ctrlGUIContainer::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    if (!IsComponentModelUsable())
        return;
    const platform::hart::DDObjectRef& definition = DDObject.ObjectDefinition();
    const std::string& name = definition.Name();
    const bool variable = definition.Kind() == platform::hart::DDObjectKind::Variable;
    const auto& cell = m_SmallBarObject->StatusCell();
    // Only variables can match, whatever the case of their name; an object of another kind skips
    // all the cases below and is just forwarded to the header and the views.
    const auto equals = [&](std::string_view item) {
        return variable && platform::com::equalsIgnoringCase(name, item);
    };

    if (equals("__TSY__LastCommunicationError")) {
        // An empty error text clears the flag again, so the same item both starts and ends the
        // disturbance.
        m_Disturbed = !DDObject.MakeVariable().Value().toString().empty();
        // LifeSignal derives icon and text from m_Disturbed; calling it here shows the change at
        // once instead of at the next signal.
        LifeSignal(lib::kLifeSignalWaitingForCommand, Variant());
    }
    if (equals("__TSY__DTMOnlineState")) {
        // The variable is kept because LifeSignal, showOnlineStateText and UpdateTabsAndBarButtons
        // read the state from it later.
        m_OnlineStateVariable = DDObject.MakeVariable();
        const std::int32_t state = m_OnlineStateVariable->Value().toInt32();
        m_Checking = state == lib::DTMOnlineStateCheckConnection;
        // The text comes first because UpdateTabsAndBarButtons runs LifeSignal, which may replace
        // it with the disturbed text; the tooltip set here then still holds the online state.
        showOnlineStateText();
        UpdateTabsAndBarButtons();
        if (m_SmallBarSite->Visible())
            m_SmallBarObject->Resize();
    }
    if (equals("__TSY__LASTCOMMUNICATIONSTATUS")) {
        const std::int32_t status = DDObject.MakeVariable().Value().toInt32();
        // These two results show the error icon directly. With any other status the online state
        // is fetched and sent through this method again, which brings text, icon and buttons back
        // in line. The header and the views therefore get the online state before they get this
        // item.
        if (status == lib::kChannelNoResponse || status == lib::kChannelNoDevice) {
            cell->SetStatusIcon(csiCommunicationError);
        } else if (auto state =
                       m_ComponentModel->DDKernel()->GetVariable(platform::hart::DDObjectRef(
                           "__TSY__DTMOnlineState", platform::hart::DDObjectKind::Variable))) {
            ShowObject(platform::hart::WorkerDBEntry(*state));
        }
    }
    if (equals("__TSY__ProgressValue"))
        cell->SetValue(DDObject.MakeVariable().Value().toDouble());
    if (equals("__TSY__ProgressTitle")) {
        const Variant& value = DDObject.MakeVariable().Value();
        // An empty title ends the progress display. The text to return to is taken from the
        // tooltip, where showOnlineStateText left the online state.
        if (value.isEmpty() || value.toString().empty()) {
            cell->SetText(m_SmallBarObject->StatusCellHost().ToolTipText());
            m_ProgressTitleShown = false;
        } else {
            cell->SetText(TranslateText(value.toString()));
            // While this is set, each life signal that passes LifeSignal's opening check also
            // advances the cell's progress.
            m_ProgressTitleShown = true;
        }
    }
    if (equals("__TSY__STAT_LAST_TRANS_DURATION")) {
        // A value that cannot be converted leaves the previous time standing, and the tooltip is
        // still rebuilt.
        ignoreErrors([&] { m_LastTransferText = transferTime(DDObject.MakeVariable().Value()); });
        UpdateTransferStatistics();
    } else if (equals("__TSY__STAT_TRANS_DURATION_AVERAGE")) {
        ignoreErrors(
            [&] { m_AverageTransferText = transferTime(DDObject.MakeVariable().Value()); });
        UpdateTransferStatistics();
    }

    if (m_HeaderControl)
        trapped([&] {
            interfaceOf<platform::hart::IDDDTMGUI>(*m_HeaderControl)->ShowObject(DDObject);
        });
    // Each view has its own trap, so one that fails does not keep the item from those after it.
    for (platform::ui::Extender* site : m_Views)
        trapped([&] { interfaceOf<platform::hart::IDDDTMGUI>(*site)->ShowObject(DDObject); });
}

void ctrlGUIContainer::showOnlineStateText() {
    const auto& cell = m_SmallBarObject->StatusCell();
    // m_OnlineStateVariable must be set before this is called, as it is read without a check.
    const auto tools = PlinthCtlCompat::ThreadTools();
    // An offline function has no connection to miss, so it shows the standard offline text rather
    // than the variable's own text for "no connection".
    if (m_OnlineStateVariable->Value().toInt32() == lib::DTMOnlineStateNoConnection &&
        !m_OnlineFunction)
        cell->SetText(
            TranslateText(tools->AccessStandardString(lib::idVarOnlineModeOffline).toString()));
    else
        cell->SetText(TranslateText(tools->GetVariableDisplayString(*m_OnlineStateVariable)));
    // ShowObject reads this tooltip back when a progress title ends, so it must hold the plain
    // online state.
    m_SmallBarObject->StatusCellHost().SetToolTipText(cell->text());
}

void ctrlGUIContainer::UpdateTransferStatistics() {
    // A time that has not arrived yet is empty, which gives for example "Last: 12.5 ms, Average:
    // none".
    const auto orNone = [](const std::string& text) { return text.empty() ? "none" : text; };
    m_SmallBarObject->SetIndicatorToolTip("Last: " + orNone(m_LastTransferText) +
                                          ", Average: " + orNone(m_AverageTransferText));
}

// ---- LifeSignal -----------------------------------------------------------------------------

void ctrlGUIContainer::LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) {
    if (!m_ComponentModel || !IsComponentModelUsable())
        return;
    std::int32_t offset = 0;
    const auto& cell = m_SmallBarObject->StatusCell();
    const auto setIcon = [&](std::int32_t icon) {
        // This runs with every life signal, so an icon that is already shown is not set again.
        if (cell->StatusIcon() != icon)
            cell->SetStatusIcon(icon);
    };
    // The order decides: a disturbance counts only while connected, and a connection check only
    // while not connected. The last two cases change the icon alone and leave the text as it is.
    if (m_Connected && m_Disturbed) {
        offset = kDisturbedIndicatorOffset;
        setIcon(csiCommunicationError);
        cell->SetText(TranslateText(kDisturbedText));
    } else if (m_Connected) {
        setIcon(csiConnected);
        // Without the variable there is no state to name, and the text stays.
        if (m_OnlineStateVariable)
            cell->SetText(TranslateText(
                PlinthCtlCompat::ThreadTools()->GetVariableDisplayString(*m_OnlineStateVariable)));
    } else if (m_Checking) {
        setIcon(csiConnected);
    } else {
        setIcon(csiNotConnected);
    }

    // A control that fails a life signal misses only this one.
    if (m_HeaderControl)
        ignoreErrors([&] {
            interfaceOf<platform::hart::IDDDTMGUI>(*m_HeaderControl)
                ->LifeSignal(LifeSignalCode, SignalObject);
        });
    for (platform::ui::Extender* site : m_Views)
        ignoreErrors([&] {
            interfaceOf<platform::hart::IDDDTMGUI>(*site)->LifeSignal(LifeSignalCode, SignalObject);
        });

    // The header and the views get every code; the bar's indicator moves only for codes from
    // kLifeSignalDatabaseProgress to kLifeSignalTransactionFinished, both included, and only when
    // the small bar is in use. The offset is 0 unless the connection is disturbed.
    if (LifeSignalCode >= lib::kLifeSignalDatabaseProgress &&
        LifeSignalCode <= lib::kLifeSignalTransactionFinished && m_BottomBarStyle == lib::bbsSmall)
        m_SmallBarObject->LifeSignal(LifeSignalCode, offset);
    if (m_ProgressTitleShown)
        cell->AutoProgress();
}

// ---- tabs and bar buttons -------------------------------------------------------------------

void ctrlGUIContainer::UpdateTabsAndBarButtons() {
    // While the controls are locked nothing changes here, not even m_Connected.
    if (!m_ComponentModel || !IsComponentModelUsable() || m_LockControls)
        return;
    // The first update may come before any online state item. If fetching fails, the variable
    // stays unset and counts as not connected below.
    if (!m_OnlineStateVariable)
        trapped([&] { FetchOnlineStateVariable(); });

    bool changed = false;
    trapped([&] {
        const bool connected = m_OnlineStateVariable && m_OnlineStateVariable->Value().toInt32() ==
                                                            lib::DTMOnlineStateConnected;
        // The comparison must come before m_Connected is overwritten; the result is needed at the
        // end of the method.
        changed = connected != m_Connected;
        m_Connected = connected;
    });
    // LifeSignal reads m_Connected, so it has to follow the assignment above.
    trapped([&] { LifeSignal(lib::kLifeSignalDatabaseProgress, Variant()); });

    SmallBarControl& bar = *m_SmallBarObject;
    trapped([&] {
        for (const auto button : {buttonDownload, buttonUpload, buttonWrite}) {
            bar.SetButtonVisible(button, false);
            // This is only a preset: the selected view in m_Views narrows it further down to the
            // actions it supports.
            bar.SetButtonEnabled(button, m_Connected);
        }
    });
    trapped([&] {
        const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
        const bool privateDialogs = provider && provider->PrivateDialogsEnabled();
        bar.SetButtonEnabled(buttonHelp,
                             (!m_ExternalHelpFile.empty() || m_HelpAvailable) && privateDialogs);
    });
    trapped([&] { bar.SetButtonEnabled(buttonSetDefault, !m_OnlineFunction); });
    trapped([&] {
        // A function that forbids printing leaves the button visible but disabled; it is hidden
        // only when printing is not available at all.
        bar.SetButtonEnabled(buttonPrint, m_PrintAvailable && !m_FunctionPrintDisabled);
        bar.SetButtonVisible(buttonPrint, m_PrintAvailable);
    });
    trapped([&] {
        const auto show = [&](enumBarButtons button, bool on) {
            bar.SetButtonVisible(button, on);
            bar.SetButtonEnabled(button, on);
        };
        if (!m_OnlineFunction) {
            show(buttonSetDefault, !m_HideDefaultButton);
            // This leaves the lambda, not the method: the tabs and views below are still updated.
            return;
        }
        show(buttonSetDefault, false);
        if (!m_OnlineStateVariable) {
            show(buttonReconnect, false);
            show(buttonRefresh, false);
            return;
        }
        // Connected offers Refresh, and a state accepted by OffersReconnect offers Reconnect. Any
        // other state matches neither case and leaves both buttons as they were.
        const std::int32_t state = m_OnlineStateVariable->Value().toInt32();
        if (state == lib::DTMOnlineStateConnected) {
            show(buttonReconnect, false);
            show(buttonRefresh, true);
            bar.SetButtonVisible(buttonHelp, true);
        } else if (lib::OffersReconnect(state)) {
            show(buttonReconnect, true);
            show(buttonRefresh, false);
        }
    });

    // An offline function always shows its views, an online one only once connected. Until then
    // tabs and views are hidden and picOnlineState is shown instead.
    const bool shown = m_Connected || !m_OnlineFunction;
    std::string selected;
    if (tabSelection->count() > 0) {
        // When no tab is selected, the first one counts as selected.
        selected = tabSelection->SelectedKey().value_or(tabSelection->Key(0));
        // A single view needs no tab strip, so it appears from the second tab on.
        trapped([&] { tabSelection->setVisible(tabSelection->count() > 1 && shown); });
    }
    // The online-state page fills the panel; the panel itself shows the function is waiting for
    // its device.
    trapped([&] {
        if (m_OnlineFunction && !m_Connected) {
            picOnlineState->show();
            if (const auto provider =
                    std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject))
                OpenOnlineStatePage(*provider);
        } else {
            picOnlineState->hide();
            CloseOnlineStatePage();
        }
    });

    for (int i = 0; i < tabSelection->count(); ++i) {
        const std::string key = tabSelection->Key(i);
        const bool isSelected = platform::com::equalsIgnoringCase(key, selected);
        if (platform::ui::Extender* const* site = m_Views.find(key)) {
            trapped([&] {
                const auto view = interfaceOf<lib::IGuiCtrl>(**site);
                // Every view learns the connection state, but only the selected one goes on to set
                // the transfer buttons.
                view->SetIsOnline(m_Connected);
                if (!isSelected)
                    return;
                const bool online = view->IsOnline() && m_Connected;
                const auto actions = view->ActionType();
                // Each button needs the connection, the view's own online state and its action
                // bit. A view with only gatUpload thus enables Upload and disables Download and
                // Write.
                bar.SetButtonEnabled(buttonDownload, online && (actions & lib::gatDownload));
                bar.SetButtonEnabled(buttonUpload, online && (actions & lib::gatUpload));
                bar.SetButtonEnabled(buttonWrite, online && (actions & lib::gatWriteIncremental));
            });
            // The separate trap sets the visibility even when the view failed in the step above.
            trapped([&] { (*site)->SetVisible(isSelected && shown); });
        } else if (platform::ui::Extender* const* sdkSite = m_SdkViews.find(key)) {
            trapped([&] { (*sdkSite)->SetVisible(isSelected && shown); });
        }
    }

    // The manager is told last, when the buttons and views already carry the new state, and only
    // when the connection was made or lost.
    if (changed && m_ComponentModel)
        ignoreErrors([&] {
            if (const auto manager =
                    std::dynamic_pointer_cast<lib::IGuiManager>(m_ComponentModel->DDGUI()))
                manager->ObservedDataChangeEvent();
        });
}

} // namespace ctrl
