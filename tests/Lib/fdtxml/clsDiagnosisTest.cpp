/*
 * Compares two sample data sets through their compare menus and checks both the result and the
 * message a difference sends to the frame. A test edits stored variables, then init() hands the
 * sets and menus to the diagnosis and connects the frame as its event sink, and then Compare runs.
 * The messages are read back from the frame's log, which keeps growing, so a test that runs
 * several rounds clears it in between.
 */
#include "Lib/fdtxml/clsDiagnosis.h"

#include "Lib/database/CDDComponents.h"
#include "frame/FdtFrame.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/UserLocale.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lib::clsDiagnosis;
using platform::com::Variant;
using namespace platform::hart;

/// Two data sets of the sample DD compared over their offline compare menus; the frame's
/// notices land in the frame stand-in's log.
class clsDiagnosisTest : public testsupport::VirtualTimeTest {
protected:
    // Terminates whichever sets the members hold at the end; a test that replaces a set has to
    // terminate the old one itself.
    ~clsDiagnosisTest() override {
        set1->PrepareTermination();
        set2->PrepareTermination();
    }

    static DDMenu compareMenu(const std::shared_ptr<lib::CDDComponents>& set) {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef("__TSY__OfflineCompareMenu", DDObjectKind::Menu))
            ->MakeMenu();
    }

    // The diagnosis is given "PT-102" while the frame knows the business object as "PT-101". The
    // messages are expected to start with "PT-102", so the tag comes from InitCompare and not from
    // the sink.
    void init() {
        diagnosis.InitCompare("PT-102", set1, set2, compareMenu(set1), compareMenu(set2));
        diagnosis.EventSink(
            std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(business->ParentContainer()));
    }

    /// Changes the stored variable `name` of `set`.
    static void change(const std::shared_ptr<lib::CDDComponents>& set, const std::string& name,
                       const std::function<void(DDVariable&)>& edit) {
        // The entry is a local copy; writing it back is the step that puts the edit into the set.
        auto entry = *set->DDWorkerDB()->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
        edit(entry.MakeVariable());
        set->DDWorkerDB()->WriteObject(entry);
    }

    // Joins the first two arguments of each reported error, the tag and the text, so that one
    // string comparison covers both.
    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        for (const auto& call : frameSide->log().callsOf("OnErrorMessage"))
            result.push_back(call.arguments.at(0) + ": " + call.arguments.at(1));
        return result;
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set1 = testsupport::makeSampleOfflineSet();
    std::shared_ptr<lib::CDDComponents> set2 = testsupport::makeSampleOfflineSet();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        testsupport::addBusinessObjectDouble(*frameSide, "PT-101");
    // Declared last and so destroyed first, before the sets and the frame it was given.
    clsDiagnosis diagnosis;
};

TEST_F(clsDiagnosisTest, EqualDataSetsCompareEqual) {
    init();
    EXPECT_TRUE(diagnosis.Compare());
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(clsDiagnosisTest, ATextFilledToItsFieldIsTheSameText) {
    change(set1, "tag", [](DDVariable& v) { v.SetValue(Variant("PT-7    ")); });
    change(set2, "tag", [](DDVariable& v) { v.SetValue(Variant("PT-7")); });
    init();
    EXPECT_TRUE(diagnosis.Compare());
    // There is no second init() after this change, so the new result shows that Compare looks at
    // the stored values each time it is called.
    change(set2, "tag", [](DDVariable& v) { v.SetValue(Variant("  PT-7")); });
    EXPECT_FALSE(diagnosis.Compare()) << "blanks before the text are part of it";
}

TEST_F(clsDiagnosisTest, FirstDifferenceIsReportedOnce) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string message;
    };
    for (const Case& c : {
             Case{"value",
                  [&] {
                      change(set2, "pv_damping", [](DDVariable& v) { v.SetValue(Variant(2.5f)); });
                  },
                  "PT-102: COMPARE FAILED (VALUE): VARIABLE pv_damping"},
             Case{"validity in set 2",
                  [&] { change(set2, "pv_damping", [](DDVariable& v) { v.SetValid(false); }); },
                  "PT-102: COMPARE FAILED (VALIDITY): VARIABLE pv_damping"},
             Case{"kind before validity and value",
                  [&] {
                      // Kind, validity and value all differ here on the same variable, so the
                      // single message tells which check comes first.
                      change(set2, "pv_damping", [](DDVariable& v) {
                          v.SetValid(false);
                          v.SetValue(Variant(7.0));
                          v.TypeInfo().SetTypeCode(ddvTDouble);
                      });
                  },
                  "PT-102: COMPARE FAILED (KIND): VARIABLE pv_damping"},
         }) {
        SCOPED_TRACE(c.what);
        // Each round needs an unedited second set, and the old one is terminated before its
        // pointer is replaced. The edits capture by reference and therefore act on the new set.
        set2->PrepareTermination();
        set2 = testsupport::makeSampleOfflineSet();
        frameSide->log().clear();
        c.edit();
        // The diagnosis still holds the previous round's set and menu, so it must be initialized
        // again after the swap.
        init();
        EXPECT_FALSE(diagnosis.Compare());
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(clsDiagnosisTest, InvalidInSetOneFailsInTheSecondPass) {
    // This mirrors the earlier validity case: the variable is now invalid in set 1 and valid in
    // set 2, and the same message is expected.
    change(set1, "pv_damping", [](DDVariable& v) { v.SetValid(false); });
    init();
    EXPECT_FALSE(diagnosis.Compare());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"PT-102: COMPARE FAILED (VALIDITY): VARIABLE pv_damping"});
}

TEST_F(clsDiagnosisTest, SkippedVariablesAndReleaseAndOtherMenus) {
    // Invalid on both sides: not compared.
    for (const auto& set : {set1, set2})
        change(set, "pv_damping", [](DDVariable& v) { v.SetValid(false); });
    // The values now differ as well; if the invalid variable were compared at all, the result
    // would be false.
    change(set2, "pv_damping", [](DDVariable& v) { v.SetValue(Variant(9.0f)); });
    init();
    EXPECT_TRUE(diagnosis.Compare());

    // Menus of equal length that list other variables fail without a message.
    DDMenu other = compareMenu(set2);
    // Only the reference of one item changes, so the menus keep the same number of items and
    // differ just in what they list.
    other.Items().Item(1).SetReference(DDObjectRef("device_id", DDObjectKind::Variable));
    diagnosis.InitCompare("PT-102", set1, set2, compareMenu(set1), other);
    EXPECT_FALSE(diagnosis.Compare());
    EXPECT_EQ(messages(), std::vector<std::string>{});

    // After the release the accessors answer with null or an empty tag, and Compare gives false
    // instead of raising an error.
    diagnosis.ReleaseCompare();
    EXPECT_FALSE(diagnosis.Compare());
    EXPECT_EQ(diagnosis.UploadMenu(0), nullptr);
    EXPECT_EQ(diagnosis.ComponentModel(1), nullptr);
    EXPECT_EQ(diagnosis.systemTag(), "");
}

} // namespace
