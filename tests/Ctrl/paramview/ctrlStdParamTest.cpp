#include "Ctrl/paramview/ctrlStdParam.h"

#include "Ctrl/ActiveCtrlHolder.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/paramview/EntryTag.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "tests/Ctrl/paramview/ParamViewTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/VirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ctrl;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::throwsComError;

/// The sample DD's offline data set.
class OfflineSet : public testsupport::VirtualTimeTest {
protected:
    ~OfflineSet() override { set->PrepareTermination(); }

    platform::hart::DDVariable stored(const std::string& name) const {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef(name, DDObjectKind::Variable))
            ->MakeVariable();
    }

    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
};

class ParamViewTest : public paramviewtest::ParamViewFixture<OfflineSet> {};

TEST_F(ParamViewTest, TheStartMenuBecomesPageOneAndSubMenusOpenAndCloseAbove) {
    start(set, "offline_root_menu", /*online=*/false);
    ASSERT_EQ(stack().PageCount(), 1);
    EXPECT_EQ(page(1).Caption(), "Parameters");
    EXPECT_EQ(view->Title(), "Parameters");
    EXPECT_THAT(keys(1), ElementsAre("basic_setup_menu^I0001", "detailed_setup_menu^I0002",
                                     "security_menu^I0003", "review_menu^I0004"));

    click("basic_setup_menu");
    ASSERT_EQ(stack().PageCount(), 2);
    EXPECT_EQ(top().Caption(), "Basic setup");
    EXPECT_EQ(page(1).TitleStyle(), 1);
    EXPECT_THAT(keys(2), ElementsAre("tag_edit_display^I0001", "pressure_unit^I0002",
                                     "range_edit_display^I0003", "pv_damping^I0004",
                                     "transfer_function^I0005"));
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    EXPECT_EQ(parameter("transfer_function").ParamState() & 1, 1);

    // Escape leaves the sub-menu; on page 1 it closes nothing.
    parameter("pv_damping").SetFocus();
    settle();
    press(Qt::Key_Escape);
    EXPECT_EQ(stack().PageCount(), 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_THAT(container->errors, IsEmpty());
}

TEST_F(ParamViewTest, OfflineEnterStoresTheValueInTheDataSetWithoutWritingIt) {
    start(set, "signal_condition_menu", /*online=*/false);
    edit("upper_range_value", "500");
    const platform::hart::DDVariable upper = stored("upper_range_value");
    EXPECT_EQ(upper.Value().toDouble(), 500);
    EXPECT_TRUE(upper.ToBeWritten());
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "500.000");
    EXPECT_FALSE(parameter("upper_range_value").ValueChanged());
    // The edit goes on in the item, which the container was told of.
    EXPECT_EQ(QApplication::focusWidget(), parameter("upper_range_value").ValueItem().editor());
    ASSERT_FALSE(container->activeCtrlHistory.empty());
    const auto active =
        std::dynamic_pointer_cast<ActiveControlRef>(container->activeCtrlHistory.back());
    ASSERT_TRUE(active);
    EXPECT_EQ(active->control(), &parameter("upper_range_value"));
    // A write to a device would have failed on the offline set and been reported.
    EXPECT_THAT(container->errors, IsEmpty());
}

TEST_F(ParamViewTest, EscapeAfterAnEditShowsTheStoredValueAndTheEditGoesOn) {
    start(set, "basic_setup_menu", /*online=*/false);
    edit("pv_damping", "9", /*key=*/0);
    EXPECT_TRUE(parameter("pv_damping").ValueChanged());
    press(Qt::Key_Escape);
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    EXPECT_FALSE(parameter("pv_damping").ValueChanged());
    EXPECT_FLOAT_EQ(stored("pv_damping").Value().toFloat(), 0.4f);
    // A focus change now ends the edit with nothing to take.
    parameter("pressure_unit").SetFocus();
    settle();
    EXPECT_FALSE(stored("pv_damping").ToBeWritten());
}

} // namespace
