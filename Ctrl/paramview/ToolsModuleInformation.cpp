// The display engine's item information: the formatted tooltip that tells the user what an item
// of a parameter page shows, its state and its DD help.
#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/display/DisplayColors.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/ItemValue.h"
#include "Lib/common/DDConstants.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/hart/DDVariable.h"

namespace ctrl::ToolsModule {

namespace {

using platform::hart::DDObjectKind;

constexpr const char* kLineBreak = "\r\n";
// The tooltip's own style: below the item, gone at the next key or click, at most page high.
constexpr std::int32_t kInformationStyle =
    DisplayTooltip::kClosesOnInput | DisplayTooltip::kPageHigh;
constexpr std::int32_t kIndent = 240;      // twips
constexpr std::int32_t kTableIndent = 480; // twips

std::string standardText(lib::enumDDResourceIDs id) {
    return GetLangText(ThreadTools()->AccessStandardString(id).toString(), "");
}

// Adds the value and status lines to a tip whose font and indent the caller has set. The tip keeps
// its style from one AddText to the next, so italic and colour are put back at the end; otherwise
// the description that follows would take them over.
void addStateLines(DisplayTooltip& tip, const DisplayItemPart& item,
                   const std::optional<platform::hart::WorkerDBEntry>& entry) {
    tip.AddText(standardText(lib::idSTitleValue) + ": " + item.ValueText());
    tip.AddText(kLineBreak + standardText(lib::idSTitleStatus) + ": ");
    tip.SetItalic(true);
    tip.SetColor(item.ValueForeColor());
    // The tooltip of an item in its normal state only says where to click.
    const std::string& state = item.Icon2ToolTip();
    tip.AddText(state == standardText(lib::idInfo) ? standardText(lib::idSTextNormal) : state);
    tip.SetItalic(false);
    tip.SetColor(DisplayColors::kWindowText);
    // Without an entry, or with one that is not a variable, the status line ends after the state.
    if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable) {
        const platform::hart::DDVariable& variable = entry->MakeVariable();
        if (!variable.ErrorText().empty()) {
            // The code decides how the text reads: a non-zero code gives it a red line of its own
            // under the error heading, while code 0 makes it a green remark in brackets behind the
            // state, on the same line.
            if (variable.ErrorCode() != 0) {
                tip.AddText(kLineBreak + standardText(lib::idSError) + ": ");
                tip.SetItalic(true);
                tip.SetColor(OleColor::kRed);
                tip.AddText(GetLangText(variable.ErrorText(), ""));
            } else {
                tip.SetItalic(true);
                tip.SetColor(OleColor::kGreen);
                tip.AddText(" (" + GetLangText(variable.ErrorText(), "") + ")");
            }
        }
    }
    tip.SetItalic(false);
    tip.SetColor(DisplayColors::kWindowText);
    tip.AddText(kLineBreak);
}

// Adds one table row. With numbered set and a value of 3 it starts with "3" and a tab; otherwise
// the tab still comes first, so the descriptions line up in the same column either way. The help
// follows on a line that also starts with a tab, to stand under the description.
void addRow(DisplayTooltip& tip, bool numbered, std::int32_t value, const std::string& description,
            const std::string& help) {
    tip.AddText((numbered ? std::to_string(value) : std::string()) + "\t" +
                ItemValue::ddText(description));
    if (!help.empty()) {
        tip.SetItalic(true);
        tip.AddText(std::string(kLineBreak) + "\t" + ItemValue::ddText(help));
        tip.SetItalic(false);
    }
    tip.AddText(kLineBreak);
}

// Adds rows for enumerated and bit-enumerated variables that have a list, and nothing for other
// types. It reads the entry's object at once, so the caller must have checked HasObject.
void addValueTable(DisplayTooltip& tip, const platform::hart::WorkerDBEntry& entry, bool numbered) {
    if (entry.UntypedObject().Definition().Kind() != DDObjectKind::Variable)
        return;
    const auto& type = entry.MakeVariable().TypeInfo();
    if (type.TypeCode() == platform::hart::ddvTBitEnumerated && type.BitEnumList()) {
        for (const auto& bit : *type.BitEnumList())
            addRow(tip, numbered, bit.BitMask(), bit.Description(), bit.Help());
    } else if (type.TypeCode() == platform::hart::ddvTEnumerated && type.EnumList()) {
        for (const auto& member : *type.EnumList())
            addRow(tip, numbered, member.Value(), member.Description(), member.Help());
    }
}

} // namespace

// Builds the tip from top to bottom, and the order of the setters matters because a style applies
// to the text added after it. Errors in the title, the state lines and the description's heading
// reach the caller; the later steps are guarded, so a failure there leaves what was already added.
void ShowItemInformation(TSYDisplayStack& stack, std::int32_t page, std::int32_t item) {
    DisplayContainer& container = stack.Page(page);
    DisplayItem& shown = container.Items().Item(item);
    const std::optional<platform::hart::WorkerDBEntry> entry = EntryTag::copyOf(shown.Tag());
    const bool hasObject = entry && entry->HasObject();
    // Null for an item that is not a parameter, which then gets the action title and no state
    // lines.
    auto* parameter = dynamic_cast<DisplayItemPart*>(&shown);

    DisplayTooltip& tip = container.DisplayToolTip(item, kInformationStyle);
    tip.SetStart(0);
    tip.SetFontName("Arial");
    tip.SetFontSize(10);
    tip.SetBold(true);
    tip.AddText(standardText(parameter ? lib::idSTitleParameter : lib::idSTitleAction) + " '" +
                (hasObject ? GetLangText(entry->UntypedObject().Label(), "") : std::string()) +
                "'");
    tip.SetBold(false);
    tip.AddText(kLineBreak);
    tip.SetListMarks(true);
    tip.SetIndent(kIndent);
    if (parameter)
        addStateLines(tip, *parameter, entry);
    tip.AddText(standardText(lib::idSTitleDescription) + ":" + kLineBreak);
    tip.SetFontSize(8);
    tip.SetFirstLineIndent(kIndent);

    // The description's lines are each worth showing on their own.
    ignoreErrors([&] { tip.SetListMarks(false); });
    ignoreErrors([&] {
        // Getting the help text is inside the guard too, so a failure there costs the description
        // but the table is still tried.
        const std::string help = hasObject ? ItemValue::ddText(entry->UntypedObject().Help()) : "";
        if (!help.empty())
            tip.AddText(help + kLineBreak);
    });
    ignoreErrors([&] { tip.SetFirstLineIndent(kIndent); });
    ignoreErrors([&] { tip.SetIndent(kTableIndent); });

    // What the table and the reference line could not add ends the information there.
    ignoreErrors([&] {
        // This switch controls the numbers in the table's first column as well as the reference
        // line; the descriptions appear without it.
        const bool showDD = lib::DDConstants::GetShowDDInformation();
        if (hasObject)
            addValueTable(tip, *entry, showDD);
        if (showDD && hasObject) {
            tip.SetFirstLineIndent(0);
            tip.SetIndent(0);
            tip.AddText(kLineBreak);
            tip.AddText("DD Ref: " + entry->ObjectDefinition().Name());
        }
    });
}

void UpdateItemToolTips(TSYDisplayStack& stack, std::int32_t page, std::int32_t item) {
    SetStatusIconToolTips(stack.Page(page).Items().Item(item));
}

} // namespace ctrl::ToolsModule
