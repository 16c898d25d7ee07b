/*
 * Checks the menus the host model computes over a small DD put together by each test. A test adds
 * variables, commands, menus or methods, calls initHost and builds a menu by name; the result is
 * flattened into items that are compared in order. Objects may also be added after initHost, since
 * a menu looks them up when it is built. The extended upload menus draw on the process variable
 * and status menus, so their tests also set the standard menu names in the kernel information.
 */
#include "Lib/kernel/modFDTDataModel.h"

#include "tests/Lib/kernel/HostModelFixture.h"
#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hostmodeltest {
namespace {

using platform::hart::DDEditDisplay;
using platform::hart::DDEditDisplayItem;
using platform::hart::DDWriteAsOne;
using platform::hart::DDWriteAsOneItem;
using testsupport::DDVariableBuilder;

/// A menu item as the tests compare it: reference and the two qualifiers the builders set.
struct Item {
    std::string name;
    DDObjectKind kind = DDObjectKind::Variable;
    // Holds qualifier 0, and readOnly below holds qualifier 1. The builders set the first on
    // variables they add themselves, while items carried over from the DD and links to methods or
    // menus lack it.
    bool unread = true;
    bool readOnly = false;
    // Compares the four fields, so a failed test also catches a wrong kind or qualifier, not just
    // a wrong name.
    bool operator==(const Item&) const = default;
    // Lets a failed comparison print readable items: a read-only variable appears as its name,
    // "/", its kind as a number, then " q0 ro".
    friend std::ostream& operator<<(std::ostream& out, const Item& item) {
        return out << item.name << "/" << static_cast<int>(item.kind) << (item.unread ? " q0" : "")
                   << (item.readOnly ? " ro" : "");
    }
};

std::vector<Item> itemsOf(const DDMenu& menu) {
    std::vector<Item> items;
    for (const auto& item : menu.Items())
        items.push_back({item.Reference().Name(), item.Reference().Kind(), item.Qualifier(0),
                         item.Qualifier(1)});
    return items;
}

// The three shapes expected below: ro and rw are variables as the host builds them, bare is an
// item with neither qualifier set.
Item ro(std::string name) { return {std::move(name), DDObjectKind::Variable, true, true}; }
Item rw(std::string name) { return {std::move(name), DDObjectKind::Variable, true, false}; }
Item bare(std::string name, DDObjectKind kind) { return {std::move(name), kind, false, false}; }

DDDataItem ref(const std::string& name) { return DDDataItem(DDObjectRef(name, DDObjectKind::Variable)); }
DDMenuItemList itemList(std::initializer_list<DDMenuItem> items) {
    DDMenuItemList list;
    for (const auto& item : items)
        list.Add(item);
    return list;
}

// A reply item that refers to no variable. The builders have to skip it, as there is nothing to
// show.
DDDataItem constant(int value) { return DDDataItem(Variant(value)); }

class HostMenusTest : public HostModelTest {
protected:
    /// A small DD: static writable and read-only variables, a dynamic one, a local one and one
    /// that cannot be read, the process-value and status commands and a few menus.
    void addSmallDD() {
        // Of these nine, five qualify for an offline upload: tag, serial, damping, units and
        // device_id. The dynamic pv and current, the local scratch and the unreadable password
        // each fail for one reason.
        add(DDVariableBuilder("tag", platform::hart::ddvTAscii).build());
        add(DDVariableBuilder("serial").handling(/*read=*/true, /*write=*/false).build());
        add(DDVariableBuilder("pv").dynamic().build());
        add(DDVariableBuilder("scratch").local().build());
        add(DDVariableBuilder("password").handling(/*read=*/false, /*write=*/true).build());
        add(DDVariableBuilder("damping").build());
        add(DDVariableBuilder("units").build());
        add(DDVariableBuilder("current").dynamic().build());
        add(DDVariableBuilder("device_id").handling(true, false).build());
    }

    DDMenu build(std::string_view name) { return computedMenu(std::string(name)); }
};

// The DD's entries are kept as a pair or not at all. With three of them the first two stay, with
// one or none just the host's three settings are left.
TEST_F(HostMenusTest, ConnectionMenuKeepsTwoDDItemsAndAddsTheRefreshSettings) {
    initHost();
    const std::vector<Item> hostItems = {rw("__TSY__DynAvailTime"), rw("__TSY__StaticAvailTime"),
                                         rw("__TSY__RefreshOnConnect")};

    DDMenuItem first(var("poll_address"));
    // Marked read-only in the DD, yet expected as rw below: the host sets the qualifiers itself
    // and does not carry them over.
    first.SetQualifier(1, true);
    DDMenuItem second(var("tag"));
    // The third item is there to be dropped.
    ddModel->menuItems["__TSY__connection_menu"] = itemList({first, second, DDMenuItem(var("third"))});
    std::vector<Item> expected = {rw("poll_address"), rw("tag")};
    expected.insert(expected.end(), hostItems.begin(), hostItems.end());
    EXPECT_EQ(itemsOf(build("__TSY__connection_menu")), expected);

    ddModel->menuItems["__TSY__connection_menu"] = itemList({first});
    EXPECT_EQ(itemsOf(build("__TSY__connection_menu")), hostItems);

    ddModel->menuItems.clear();
    const DDMenu menu = build("__TSY__connection_menu");
    EXPECT_EQ(itemsOf(menu), hostItems);
    EXPECT_EQ(menu.Label(), "");
}

// The order is that in which the variables were added. Variables that cannot be written are listed
// read-only, and the host's own variables, which initHost put into the same database, must not
// appear.
TEST_F(HostMenusTest, UploadMenuListsReadableStaticDeviceVariables) {
    addSmallDD();
    initHost();
    const DDMenu menu = build("__TSY__upload_variables");
    EXPECT_EQ(english(menu.Label()), "Offline Parameters");
    EXPECT_EQ(itemsOf(menu), (std::vector<Item>{rw("tag"), ro("serial"), rw("damping"),
                                                rw("units"), ro("device_id")}));
    EXPECT_EQ(menu.Definition(), menuRef("__TSY__upload_variables"));
}

// Positions count from one. Of the eleven reply items, 3, 5, 7, 9 and 11 are the values, and the
// even ones from 4 on are their units.
TEST_F(HostMenusTest, ProcessVariablesAreTheOddReplyItemsFromThree) {
    initHost();
    addCommand("read_dynamic_variables_and_pv_current",
               {ref("response_code"), ref("device_status"), ref("current"), ref("pv_unit"),
                ref("pv"), ref("sv_unit"), ref("sv"), ref("tv_unit"), ref("tv"), ref("qv_unit"),
                ref("qv")});
    const DDMenu menu = build("__TSY__process_variables");
    EXPECT_EQ(english(menu.Label()), "Process variables");
    EXPECT_EQ(itemsOf(menu),
              (std::vector<Item>{ro("current"), ro("pv"), ro("sv"), ro("tv"), ro("qv")}));
}

TEST_F(HostMenusTest, ProcessVariablesStayEmptyWithoutAUsableReply) {
    initHost();
    // No command at all: the lookup fails and the menu has its label only.
    EXPECT_TRUE(build("__TSY__process_variables").Items().IsEmpty());
    EXPECT_EQ(english(build("__TSY__process_variables").Label()), "Process variables");

    // Two items end before position three, so a command that exists may still give an empty menu.
    addCommand("read_dynamic_variables_and_pv_current",
               {ref("response_code"), ref("device_status")});
    EXPECT_TRUE(build("__TSY__process_variables").Items().IsEmpty());
}

// Positions count from one again: the response code at 1 is left out, the list starts at 2, and
// the constant at 3 is skipped without ending the walk.
TEST_F(HostMenusTest, TransmitterStatusTakesReferencesFromTwoOn) {
    initHost();
    addCommand("read_additional_transmitter_status",
               {ref("response_code"), ref("device_status"), constant(0), ref("ext_status"),
                ref("op_mode")});
    const DDMenu menu = build("__TSY__transmitter_status");
    EXPECT_EQ(english(menu.Label()), "Transmitter Status");
    EXPECT_EQ(itemsOf(menu),
              (std::vector<Item>{ro("device_status"), ro("ext_status"), ro("op_mode")}));
}

// The second item of the identification reply comes first, then the methods the database holds,
// then the transmitter status menu if it has items. The second optional method is not added here,
// so it is missing from the result.
TEST_F(HostMenusTest, StatusDisplayOffersIdentificationOptionalMethodsAndTransmitterStatus) {
    initHost();
    addCommand("read_unique_identifier", {ref("response_code"), ref("device_status")});
    addCommand("read_additional_transmitter_status",
               {ref("response_code"), ref("ext_status")});
    add(DDMethod(DDObjectRef("__TSY__ResetCCFMethod", DDObjectKind::Method)));
    const DDMenu menu = build("__TSY__status_display");
    EXPECT_EQ(english(menu.Label()), "Status");
    EXPECT_EQ(itemsOf(menu), (std::vector<Item>{
                                 ro("device_status"),
                                 bare("__TSY__ResetCCFMethod", DDObjectKind::Method),
                                 bare("__TSY__transmitter_status", DDObjectKind::Menu)}));
}

// Shows two conditions at work: the identification command decides whether there is a menu at all,
// and the content of the transmitter status decides whether it is offered.
TEST_F(HostMenusTest, StatusDisplayWithoutIdentificationOrTransmitterStatusItems) {
    initHost();
    add(DDMethod(DDObjectRef("__TSY__ResetCCFMethod", DDObjectKind::Method)));
    add(DDMethod(DDObjectRef("__TSY__EEPROMCtrlMethod", DDObjectKind::Method)));
    // Without "read_unique_identifier" nothing at all, not even the methods the DD has.
    EXPECT_TRUE(build("__TSY__status_display").Items().IsEmpty());

    // A status reply of constants only leaves the transmitter status empty, and the status
    // display then does not offer it.
    addCommand("read_unique_identifier", {ref("response_code"), ref("device_status")});
    addCommand("read_additional_transmitter_status",
               {ref("response_code"), constant(0), constant(1)});
    EXPECT_EQ(itemsOf(build("__TSY__status_display")),
              (std::vector<Item>{ro("device_status"),
                                 bare("__TSY__ResetCCFMethod", DDObjectKind::Method),
                                 bare("__TSY__EEPROMCtrlMethod", DDObjectKind::Method)}));
}

// Adds what the extended upload menus gather from: the DD's own list, a nested online menu, an
// observe menu and the two reply commands. The menu names are left to each test, since they decide
// which of these sources are used.
class ExtendedUploadTest : public HostMenusTest {
protected:
    ExtendedUploadTest() {
        addSmallDD();
        // The DD's own upload list: its qualifiers are kept as they are.
        DDMenu own(menuRef("upload_variables"));
        // Left with both qualifiers unset, which is how it must come out again; serial below has
        // the second one set for the same reason.
        DDMenuItem tag(var("tag"));
        DDMenuItem serial(var("serial"));
        serial.SetQualifier(1, true);
        own.Items().Add(tag);
        own.Items().Add(serial);
        own.Items().Add(DDMenuItem(DDObjectRef("device_reset", DDObjectKind::Method)));
        add(own);
        // The online parameter menu with a sub-menu, an edit display and a write-as-one.
        addMenu("online_menu", {var("tag"), var("damping"), menuRef("sub_menu"),
                                DDObjectRef("range_display", DDObjectKind::EditDisplay),
                                var("scratch"), var("password")});
        // Refers back to online_menu, so a walk that does not remember visited menus would not
        // end.
        addMenu("sub_menu", {var("units"), menuRef("online_menu")});
        // Reaches variables in two ways: pv as a displayed item, and upper and lower through the
        // write-as-one among the edited items.
        DDEditDisplay display(DDObjectRef("range_display", DDObjectKind::EditDisplay));
        display.DisplayItems().Add(DDEditDisplayItem(var("pv")));
        display.EditItems().Add(
            DDEditDisplayItem(DDObjectRef("range_pair", DDObjectKind::WriteAsOne)));
        add(display);
        DDWriteAsOne pair(DDObjectRef("range_pair", DDObjectKind::WriteAsOne));
        pair.Items().Add(DDWriteAsOneItem(var("upper")));
        pair.Items().Add(DDWriteAsOneItem(var("lower")));
        add(pair);
        add(DDVariableBuilder("upper").build());
        add(DDVariableBuilder("lower").build());
        // Holds damping alone. In the dynamic list damping must be missing, which shows that this
        // menu's own items are not used.
        addMenu("observe_menu", {var("damping")});
        // Gives current and pv as process variables; units stands at position 4 and is passed over
        // as a unit.
        addCommand("read_dynamic_variables_and_pv_current",
                   {ref("response_code"), ref("device_status"), ref("current"), ref("units"),
                    ref("pv")});
        // Its second item makes device_id the first entry of the status display.
        addCommand("read_unique_identifier", {ref("response_code"), ref("device_id")});
        initHost();
    }
};

TEST_F(ExtendedUploadTest, ExtTakesTheDDListThenTheNamedMenusEachVariableOnce) {
    // The part in brackets is cut off before the menu is looked up. No menu named "diag" exists; a
    // name under 6 is enough to bring in the host's status display.
    information->menuNames = {{3, "online_menu [OnlineGui]"}, {4, "observe_menu"}, {6, "diag"}};
    const DDMenu menu = build("__TSY__upload_variables_ext");
    EXPECT_EQ(english(menu.Label()), "Offline Parameters");
    // Variables met again are skipped: tag is in the DD's list already, damping and units are not
    // repeated, and pv comes from the edit display, so the process variables add just current.
    EXPECT_EQ(itemsOf(menu),
              (std::vector<Item>{
                  {"tag", DDObjectKind::Variable, false, false},
                  {"serial", DDObjectKind::Variable, false, true},
                  {"device_reset", DDObjectKind::Method, false, false},
                  // online parameters, depth first, read-only, without local or unreadable ones
                  ro("damping"), ro("units"), ro("pv"), ro("upper"), ro("lower"),
                  // the host's process variables in place of the DD's observe menu
                  ro("current"),
                  // the host's status display in place of the DD's diagnosis menu
                  ro("device_id")}));
}

// Without the online walk, damping, units, upper and lower are gone, and pv now comes from the
// process variables, after current.
TEST_F(ExtendedUploadTest, DynLeavesOutTheOnlineParameterMenu) {
    information->menuNames = {{3, "online_menu"}, {4, "observe_menu"}, {6, "diag"}};
    EXPECT_EQ(itemsOf(build("__TSY__upload_variables_dyn")),
              (std::vector<Item>{{"tag", DDObjectKind::Variable, false, false},
                                 {"serial", DDObjectKind::Variable, false, true},
                                 {"device_reset", DDObjectKind::Method, false, false},
                                 ro("current"), ro("pv"), ro("device_id")}));
}

TEST_F(ExtendedUploadTest, UnnamedStandardMenusAddNothing) {
    // Nothing is left once the bracketed part is cut off, so this counts as no name and the DD's
    // own three items remain.
    information->menuNames = {{3, " [OnlyAGuiClass]"}};
    EXPECT_EQ(build("__TSY__upload_variables_ext").Items().Count(), 3);
    // A name the database does not hold as a menu adds nothing either.
    information->menuNames = {{3, "no_such_menu"}, {6, "diag"}};
    // The unknown menu is passed over without stopping the walk: the three own items plus
    // device_id make four.
    EXPECT_EQ(itemsOf(build("__TSY__upload_variables_ext")).back(), ro("device_id"));
    EXPECT_EQ(build("__TSY__upload_variables_ext").Items().Count(), 4);
}

TEST_F(ExtendedUploadTest, MenusThatIncludeEachOtherAreWalkedOnce) {
    // online_menu includes sub_menu, which includes online_menu again.
    information->menuNames = {{3, "online_menu"}};
    // Three items of the DD's list plus damping, units, pv, upper and lower.
    EXPECT_EQ(build("__TSY__upload_variables_ext").Items().Count(), 3 + 5);
    // One request shows that the second visit is cut short before the menu is fetched again, not
    // just filtered out of the result.
    EXPECT_EQ(kernel->requests["sub_menu"], 1);
}

// A DD that defines this menu itself keeps it: the host leaves its items and qualifiers alone, and
// the reply command is not consulted. The extended upload then takes damping as read-only and
// drops the local scratch, and current does not appear.
TEST_F(HostMenusTest, ExtTakesTheItemsOfADDOwnProcessVariablesMenu) {
    addSmallDD();
    addMenu("__TSY__process_variables", {var("damping"), var("scratch")});
    addCommand("read_dynamic_variables_and_pv_current",
               {ref("response_code"), ref("device_status"), ref("current")});
    initHost();
    information->menuNames = {{4, "observe"}};
    EXPECT_EQ(itemsOf(build("__TSY__process_variables")),
              (std::vector<Item>{bare("damping", DDObjectKind::Variable),
                                 bare("scratch", DDObjectKind::Variable)}));
    EXPECT_EQ(itemsOf(build("__TSY__upload_variables_ext")), (std::vector<Item>{ro("damping")}));
}

} // namespace
} // namespace hostmodeltest
