// The test variants of the sample DD, selected at run time, and its second DD class: each makes
// the one difference it is there for, which the shipped DD does not show.
#include "tests/support/SampleDD.h"
#include "tests/support/SampleDDSet.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testsupport::SampleDDSet;

/// The sample DD as one variant built it: its objects and what its DD library tells about it.
struct Built {
    // Declared ahead of information, so it is built first. Both are made from the same DD class
    // name and so describe the same DD.
    SampleDDSet dd;
    std::shared_ptr<platform::hart::KernelInformation> information;

    // The variant selected while this runs decides what the members hold, so a test has to select
    // its variant before it constructs a Built.
    Built(const std::string& ddClass)
        : dd(ddClass), information(testsupport::createSampleKernelInformation(ddClass)) {}

    // Looks the name up with the kind left Unset, so the answer is the kind in the DD's own
    // definition and not one the caller assumed. A name the DD lacks gives nullopt, which
    // defines() relies on.
    std::optional<DDObjectKind> kindOf(const std::string& name) const {
        const auto entry = dd.workerDB->ReadObject(DDObjectRef(name, DDObjectKind::Unset));
        if (!entry)
            return std::nullopt;
        return entry->ObjectDefinition().Kind();
    }
    bool defines(const std::string& name) const { return kindOf(name).has_value(); }
    // Keeps the order of the menu, which the download-order case compares. A missing menu gives an
    // empty list, just like a menu without items.
    std::vector<std::string> menuItems(const std::string& menu) const {
        std::vector<std::string> names;
        if (const auto entry = dd.workerDB->ReadObject(DDObjectRef(menu, DDObjectKind::Menu)))
            for (const auto& item : entry->MakeMenu().Items())
                names.push_back(item.Reference().Name());
        return names;
    }
    // Goes by the number in each command's definition. A reference that cannot be read is passed
    // over, so false means that no readable command has this number.
    bool hasCommandNumber(int number) const {
        for (const auto& ref : dd.commands)
            if (const auto entry = dd.workerDB->ReadObject(ref);
                entry && entry->MakeCommand().Number() == number)
                return true;
        return false;
    }
};

// Zero-based index of the first match. A missing name gives names.size(), which is beyond every
// real index, so "a before b" also holds when only b is missing, and the caller has to rule that
// out.
std::ptrdiff_t position(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
}

/// The DD defines the host items the system would otherwise add: its own command 38 (which
/// sends the change counter), data-set refresh method, process-variables menu and expiry time.
bool definesHostItems(const Built& b) {
    const auto command =
        b.dd.workerDB->ReadObject({"reset_configuration_change_flag", DDObjectKind::Command});
    // Turns down a DD without this command before anything is read from the missing entry.
    if (!command || command->MakeCommand().Number() != 38)
        return false;
    const auto& request = command->MakeCommand().Transactions().First()->RequestItems();
    // Items count from 1, so Item(1) is the only one once Count() is 1, and the order of the &&
    // keeps it from being read in an empty list. A missing process-variables menu counts as zero
    // items and fails the size of 4.
    return request.Count() == 1 && request.Item(1).Reference()->Name() == "config_change_counter" &&
           b.kindOf("__TSY__METHOD_REFRESH_DATASET") == DDObjectKind::Method &&
           b.menuItems("__TSY__process_variables").size() == 4 &&
           b.kindOf("__TSY__DynAvailTime") == DDObjectKind::Variable;
}

// One row of the test: flags selects the variant, ddClass the DD to build, and differs has to be
// false for the shipped DD and true for the one built. A condition that holds for both would prove
// nothing, and the test fails on it.
struct VariantCase {
    const char* name;
    const char* flags;
    const char* ddClass;
    std::function<bool(const Built&)> differs;
};

const VariantCase kCases[] = {
    {"no hooks", "no_hooks", testsupport::kSampleDDClass,
     [](const Built& b) {
         // True only when all six hooks are gone. For the shipped DD, where false is expected, it
         // shows no more than that at least one of them is defined.
         for (const char* hook :
              {"__TSY__post_upload", "__TSY__validate_device_method", "__TSY__UploadCommands",
               "__TSY__abort_process", "__TSY__OnlineCompareMenu", "__TSY__init_unit_table"})
             if (b.defines(hook))
                 return false;
         return true;
     }},
    {"no command 48", "no_cmd48", testsupport::kSampleDDClass,
     [](const Built& b) {
         return !b.hasCommandNumber(48) && !b.defines("read_additional_transmitter_status");
     }},
    {"menu 5 names its control", "menu5_bracket", testsupport::kSampleDDClass,
     [](const Built& b) {
         return b.information->MenuName(5) == "trend_menu [TSYHKV_H__301Ctrl.ctrlStdTrend]";
     }},
    {"no menu names", "empty_menus", testsupport::kSampleDDClass,
     [](const Built& b) {
         for (std::int32_t n = 1; n <= 12; ++n)
             if (!b.information->MenuName(n).empty())
                 return false;
         return true;
     }},
    {"range before its unit", "bad_download_order", testsupport::kSampleDDClass,
     [](const Built& b) {
         const auto items = b.menuItems("download_variables");
         // The second comparison makes sure that pressure_unit is in the list at all. With
         // upper_range_value alone the positions are 0 and 1, so the first comparison holds, and
         // only 1 < 1 fails.
         return position(items, "upper_range_value") < position(items, "pressure_unit") &&
                position(items, "pressure_unit") < static_cast<std::ptrdiff_t>(items.size());
     }},
    {"upload commands as a variable", "upload_cmds_as_variable", testsupport::kSampleDDClass,
     [](const Built& b) { return b.kindOf("__TSY__UploadCommands") == DDObjectKind::Variable; }},
    {"faulty edit displays", "bad_edit_display", testsupport::kSampleDDClass,
     [](const Built& b) { return b.kindOf("bad_edit_item_display") == DDObjectKind::EditDisplay; }},
    {"own host items", "override_host", testsupport::kSampleDDClass, definesHostItems},
    {"second DD class", "", testsupport::kSampleAltDDClass,
     [](const Built& b) {
         const std::filesystem::path folder = b.information->DDFolder();
         return definesHostItems(b) && b.information->DDFileName() == "SamplePT7Alt.fms" &&
                std::filesystem::exists(folder / "SamplePT7Alt.fms") &&
                std::filesystem::exists(folder / "SamplePT7Alt" / "OptData.Ini");
     }},
    {"second DD class with a variant", "no_cmd48", testsupport::kSampleAltDDClass,
     [](const Built& b) { return definesHostItems(b) && !b.hasCommandNumber(48); }},
};

TEST(SampleDDVariants, EachMakesItsDifferenceWhichTheShippedDDDoesNotShow) {
    const Built shipped(testsupport::kSampleDDClass);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.differs(shipped));
        // Has to stand before built: it selects the variant the constructor picks up, and as it is
        // destroyed after built, the selection lasts for as long as the objects are read.
        const testsupport::ScopedSampleDDVariant variant(c.flags);
        const Built built(c.ddClass);
        EXPECT_TRUE(c.differs(built));
    }
    // The selection ends with its scope: a new data model is the shipped DD again.
    EXPECT_TRUE(Built(testsupport::kSampleDDClass).hasCommandNumber(48));
}

TEST(SampleDDVariants, SecondDDClassHasADDSubKeyOfItsOwn) {
    const testsupport::SampleDDRegistry registry;
    const auto key = platform::registry::Registry::current()->keyFromPath(
        "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301");
    // Stops the test on a missing key, which the loop would otherwise dereference.
    ASSERT_TRUE(key);
    std::vector<std::string> described;
    for (const auto& sub : key->SubKeys())
        if (sub->Values().find("Description"))
            described.push_back(sub->Name());
    // Compares order and number as well: a third subkey with a Description, or the two in reverse,
    // fails. Subkeys without that value are ignored.
    EXPECT_EQ(described,
              (std::vector<std::string>{"SamplePT7.DDDataModel", "SamplePT7Alt.DDDataModel"}));
}

} // namespace
