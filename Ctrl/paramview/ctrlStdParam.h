#pragma once

#include "Ctrl/PlatformNames.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {
class IGuiContainer;
}

namespace platform::hart {
class IDDComponents;
}

namespace ctrl {

class DisplayItem;
class DisplayItemPart;
class TSYDisplayStack;

/// The parameter view: DD menus and edit displays as pages of a display stack ("StackObj") that
/// fills the view, every variable with its value, state, unit, range and help, and the user's
/// edits and clicks turned back into kernel actions, database writes and device writes.
///
/// A user-interface container creates it by its ProgID as a control of its own, registers it
/// with the GUI bridge of its component set and drives it through IGuiCtrl; the kernel's
/// notifications reach it through the bridge (IDDDTMGUI). The view never keeps the component set:
/// every operation that needs it asks the container (IGuiContainer::GetComponentModel, on the
/// nearest host control that offers it) and lets the guard go at its end, before anything that
/// asks for the set again. While the container refuses, each operation falls back quietly: a
/// refused focus change or edit end puts the focus back on the item being edited, a refused
/// action, button or page refresh does nothing, a refused close keeps the page.
///
/// Members this view does not support raise E_NOTIMPL (0x80004001) without source or
/// description; the others that a view may ignore do nothing.
class ctrlStdParam final : public platform::ui::Control,
                           public lib::IGuiCtrl,
                           public lib::IGuiCtrl2,
                           public lib::QuietGuiControl,
                           public platform::hart::IDDDTMGUIUpdateControl {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlStdParam";

    /// Creates the display stack inside the view's window (as the control "StackObj"); the view
    /// starts enabled, offline, without pages.
    ctrlStdParam();
    ~ctrlStdParam() override;

    /// The view's display stack.
    TSYDisplayStack& stack() const { return *m_StackObj; }

    // ---- IGuiCtrl ----

    /// Makes `vNewValue` the start menu: a new name, or any name while no page is shown, clears
    /// the stack; nothing is started before RefreshAllData. Raises E_NOTIMPL with source "OCX"
    /// and "DD-Object <name> not found" when the worker database has no menu of that name or the
    /// container refuses the component set.
    void SetStartMenu(const std::string& vNewValue) override;
    /// Page 1's caption; without pages the start menu's label in the default language (the
    /// start menu then becomes the page awaited), the name in double quotes when the label
    /// cannot be had, and "" when the container refuses the component set.
    std::string Title() override;
    /// Raises E_NOTIMPL.
    void SetTitle(const std::string& value) override;
    bool Enabled() override { return m_Enabled; }
    /// Stores `value`; the view itself is enabled or disabled by it, except that it is never
    /// disabled while a message-dispatch step runs (a synchronous wait), so that the wait's
    /// window stays usable.
    void SetEnabled(bool value) override;
    /// Online and shown: adds the valid, non-local, readable variables of the top page whose
    /// values are not available.
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    /// Ends the edit, clears the stack and answers false.
    bool QueryClose() override;
    bool IsOnline() override { return m_IsOnline; }
    void SetIsOnline(bool value) override { m_IsOnline = value; }
    lib::enumGuiActions ActionType() override { return m_ActionType; }
    void SetActionType(lib::enumGuiActions value) override { m_ActionType = value; }
    /// Clears the stack and starts the start menu, whose page the kernel then shows.
    void RefreshAllData() override;
    bool SynchronousMode() override { return m_SynchronousMode; }
    void SetSynchronousMode(bool value) override { m_SynchronousMode = value; }

    // ---- IGuiCtrl2 ----

    /// Online and shown: adds every object of the top page.
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;

    // ---- IDDDTMGUI ----

    /// Takes over the LockUpdate state of the set's GUI bridge (failures ignored); the set is
    /// not kept.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    /// Raises E_NOTIMPL.
    std::string LanguageID() override;
    /// Unless LockUpdate: the awaited menu or edit display builds its page; another menu brings
    /// the top page in line with it; a variable or method updates its items. The GUI bridge is
    /// told when what the view observes changed.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Unless LockUpdate: hides the items of a variable or method.
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Raise E_NOTIMPL.
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    /// The value as edited in the item being edited (or whose edit is ending); Null for none.
    Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Raise E_NOTIMPL.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    void HideUserMessage(std::int32_t DisplayId) override;
    /// Ends the running edit (written to the device at once when synchronous and online); while
    /// the container refuses the component set the focus goes back to the item and the edit
    /// goes on.
    void StopCurrentEditing() override;

    // ---- IDDDTMGUIUpdateControl ----

    /// While set, ShowObject and HideObject do nothing.
    bool LockUpdate() override { return m_LockUpdate; }
    void SetLockUpdate(bool Lock) override { m_LockUpdate = Lock; }
    /// RefreshAllData.
    void RefreshView() override;

private:
    class StackEvents;
    friend class StackEvents;

    // The display stack's events.
    void onActionClick(std::int32_t page, std::int32_t item);
    void onItemLayout(std::int32_t page, std::int32_t item);
    void onButtonClick(std::int32_t page, std::int32_t button);
    void onItemGotFocus(std::int32_t page, std::int32_t item);
    void onItemKeyUp(std::int32_t page, std::int32_t item, std::int32_t key, std::int32_t shift);
    void onKeyDown(std::int32_t page, std::int16_t& key, std::int16_t& shift);
    void onItemInformation(std::int32_t page, std::int32_t item);
    void onParameterChange(std::int32_t page, std::int32_t item);
    void onPageActivate(std::int32_t page);
    void onPageClose(std::int32_t page, bool& Cancel);

    void onEnter(std::int32_t page, std::int32_t index, std::int16_t& key);
    void onEscape(std::int16_t& key);

    void onResize() override;
    void onTerminate() override;

    /// The host control that hands out the component set, or nullptr.
    std::shared_ptr<lib::IGuiContainer> container() const;
    /// The container's guard over the component set; nullptr while it refuses (or there is no
    /// container). `trace` makes the container trace a refusal.
    std::shared_ptr<platform::hart::IDDComponents> guard(bool trace = true) const;
    /// Ends the edits of every view of the component set through its GUI bridge, this view's
    /// included. The caller must hold no guard.
    void StopAllEditing() const;
    /// Whether ending the current edit by leaving its item writes it: in a synchronous online
    /// view, when the user changed the item's value in this edit.
    bool writesOnLeaving() const;
    /// Tells the GUI bridge that what the view observes changed; failures are ignored.
    void signalObservedDataChange() const;
    /// Names `item` (nullptr: none) to the container as the control that has the user's
    /// attention.
    void setActiveCtrl(DisplayItem* item) const;
    /// Whether the top page takes part in refresh and observation: online, shown, with a page.
    bool observes() const;
    /// StartItemEdit for item `item` of page `page`, which notes the item when the user
    /// declines its edit.
    void startEdit(platform::hart::IDDComponents& set, std::int32_t page, std::int32_t item,
                   bool write);
    /// Forgets the item of a declined edit; what was typed into it since is dropped, so that it
    /// shows what the data set holds.
    void forgetDeclinedItem();

    platform::ui::Controls m_controls;
    platform::ui::Extender* m_StackHost = nullptr;
    std::shared_ptr<TSYDisplayStack> m_StackObj;
    std::shared_ptr<StackEvents> m_events;

    std::string m_StartMenuName;
    std::string m_PendingPageName;
    bool m_IsOnline = false;
    bool m_SynchronousMode = false;
    lib::enumGuiActions m_ActionType = lib::enumGuiActions(0);
    bool m_LockUpdate = false;
    bool m_Enabled = true;
    QPointer<DisplayItemPart> m_CurrentItem;
    /// The item whose edit the user declined as it was entered (a question before the edit
    /// cancelled), until another item is entered: the focus it gets back as the question closes
    /// starts no edit, and only Enter in it tries the edit again.
    QPointer<DisplayItemPart> m_DeclinedItem;
    std::optional<platform::hart::DDObjectRef> m_LastMenuRef;
    bool m_KeyDownSeen = false;
    bool m_KeyFromItem = false;
    std::int32_t m_KeyItemIndex = 0;
};

} // namespace ctrl
