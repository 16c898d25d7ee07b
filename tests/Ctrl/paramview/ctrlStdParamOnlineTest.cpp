#include "Ctrl/paramview/ctrlStdParam.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "tests/Ctrl/paramview/ParamViewTest.h"
#include "tests/support/SampleOnlineSet.h"
#include "tests/support/qt/TestImages.h"

#include <QtGlobal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace ctrl;
using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

/// The view on the sample DD's online data set, connected to the simulated device.
class OnlineParamViewTest
    : public paramviewtest::ParamViewFixture<testsupport::SampleOnlineSetTest> {
protected:
    // The device image matches the device, as the business object marks it.
    OnlineParamViewTest() { workerDB()->SetIsSynchronized(true); }

    /// Lets the GUI bridge's refresh run for `span` of virtual time.
    void refreshFor(std::chrono::milliseconds span) {
        runFor(span);
        settle();
    }
    std::ptrdiff_t position(int command) {
        const auto sent = commandsSent();
        return std::find(sent.begin(), sent.end(), command) - sent.begin();
    }
};

TEST_F(OnlineParamViewTest, PagesFillFromTheDeviceAndEnterWritesToIt) {
    ASSERT_TRUE(connect());
    start(set, "root_menu", /*online=*/true);
    ASSERT_EQ(stack().PageCount(), 1);
    EXPECT_THAT(keys(1), ElementsAre("process_variables_menu^I0001", "diag_service_menu^I0002",
                                     "basic_setup_menu^I0003", "detailed_setup_menu^I0004",
                                     "review_menu^I0005", "__TSY__METHOD_REFRESH_DATASET^I0006"));

    click("detailed_setup_menu");
    click("signal_condition_menu");
    ASSERT_EQ(stack().PageCount(), 3);
    EXPECT_EQ(top().Caption(), "Signal condition");
    // Opened without reading: the GUI bridge's refresh reads what the page shows.
    constexpr std::int32_t kHasToBeEdited = 0x8;
    EXPECT_EQ(parameter("upper_range_value").ParamState() & kHasToBeEdited, kHasToBeEdited);
    device().state().upperRangeValue = 1200.0;
    refreshFor(5s);
    EXPECT_EQ(parameter("upper_range_value").ParamState() & kHasToBeEdited, 0);
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "1200.000");
    EXPECT_EQ(parameter("upper_range_value").ValueItem().UnitText(), "kPa");
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    testsupport::renderWidget(*host, "paramview-online-signal-condition");

    device().clearLog();
    edit("upper_range_value", "800");
    EXPECT_THAT(commandsSent(), Contains(35));
    EXPECT_DOUBLE_EQ(device().state().upperRangeValue, 800.0);
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "800.000");
    EXPECT_FALSE(stored("upper_range_value").ToBeWritten());
    EXPECT_THAT(container->errors, IsEmpty());

    press(Qt::Key_Escape);
    EXPECT_EQ(stack().PageCount(), 2);
}

/// A page's process value shows as soon as its first read is back, not only at the read after
/// its availability time.
TEST_F(OnlineParamViewTest, ADynamicValueShowsWithItsFirstRead) {
    ASSERT_TRUE(connect());
    start(set, "sensor_trim_menu", /*online=*/true);
    EXPECT_EQ(parameter("pressure_value").ValueText(), "") << "not read yet";
    refreshFor(1500ms);
    EXPECT_TRUE(stored("pressure_value").Available());
    EXPECT_NE(parameter("pressure_value").ValueText(), "");
}

/// The warnings Qt is told while it lives.
class WarningsHeard {
public:
    WarningsHeard() { m_previous = qInstallMessageHandler(&WarningsHeard::hear); }
    ~WarningsHeard() {
        qInstallMessageHandler(m_previous);
        heard().clear();
    }
    static std::vector<std::string>& heard() {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static void hear(QtMsgType, const QMessageLogContext&, const QString& message) {
        heard().push_back(message.toStdString());
    }
    QtMessageHandler m_previous = nullptr;
};

/// Enter writes the value being edited also when no item holds the focus, as after a method's
/// question closed and left no window active; no key handler fails on the way.
TEST_F(OnlineParamViewTest, EnterWritesTheEditedValueWhenNoItemHoldsTheFocus) {
    ASSERT_TRUE(connect());
    start(set, "signal_condition_menu", /*online=*/true);
    refreshFor(5s);
    device().clearLog();
    const WarningsHeard warnings;
    edit("upper_range_value", "900", /*key=*/0);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    testsupport::pressKey(*parameter("upper_range_value").ValueItem().editor(), Qt::Key_Return);
    settle();
    EXPECT_THAT(commandsSent(), Contains(35));
    EXPECT_DOUBLE_EQ(device().state().upperRangeValue, 900.0);
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "900.000");
    EXPECT_THAT(WarningsHeard::heard(), IsEmpty());
}

TEST_F(OnlineParamViewTest, AVariableIsWrittenAfterTheVariablesItRefersTo) {
    ASSERT_TRUE(connect());
    start(set, "signal_condition_menu", /*online=*/true);
    refreshFor(5s);
    // The unit was changed where it was not written, and waits to be written.
    workerDB()->WriteValue(variableRef("pressure_unit"), Variant(std::int32_t{7}));
    ASSERT_TRUE(stored("pressure_unit").ToBeWritten());
    device().clearLog();

    edit("upper_range_value", "8");
    const auto sent = commandsSent();
    ASSERT_THAT(sent, Contains(44));
    ASSERT_THAT(sent, Contains(35));
    EXPECT_LT(position(44), position(35));
    EXPECT_EQ(device().state().pressureUnit, 7);
    EXPECT_FALSE(stored("pressure_unit").ToBeWritten());
}

TEST_F(OnlineParamViewTest, OkOnAnEditDisplayWritesItsGroupToTheDevice) {
    ASSERT_TRUE(connect());
    start(set, "basic_setup_menu", /*online=*/true);
    click("range_edit_display");
    ASSERT_EQ(stack().PageCount(), 2);
    refreshFor(5s);
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "1000.000");

    edit("upper_range_value", "900", /*key=*/0);
    EXPECT_FALSE(parameter("pv_damping").Enabled());
    edit("lower_range_value", "100", /*key=*/0);
    EXPECT_TRUE(parameter("pv_damping").Enabled());
    device().clearLog();
    top().Buttons().Item(1).click();
    settle();
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_THAT(commandsSent(), Contains(35));
    EXPECT_DOUBLE_EQ(device().state().upperRangeValue, 900.0);
    EXPECT_DOUBLE_EQ(device().state().lowerRangeValue, 100.0);
    EXPECT_FALSE(stored("upper_range_value").ToBeWritten());
    EXPECT_FALSE(stored("lower_range_value").ToBeWritten());
}

TEST_F(OnlineParamViewTest, TheRefreshAsksForTheTopPagesUnreadVariablesOnly) {
    ASSERT_TRUE(connect());
    start(set, "signal_condition_menu", /*online=*/true);
    platform::hart::DDObjectList refresh;
    view->CollectRefreshData(refresh);
    std::vector<std::string> names;
    for (const auto& reference : refresh)
        names.push_back(reference.Name());
    // Not the menu, and not what another page shows.
    EXPECT_THAT(names, ElementsAre("upper_range_value", "lower_range_value", "pv_damping",
                                   "alarm_selection"));
    platform::hart::DDObjectList observed;
    view->CollectObservedData(observed);
    EXPECT_EQ(observed.Count(), 5);

    refreshFor(5s);
    platform::hart::DDObjectList afterwards;
    view->CollectRefreshData(afterwards);
    EXPECT_EQ(afterwards.Count(), 0);

    // Offline, or hidden, the view asks for nothing.
    workerDB()->SetVariableAvailable(variableRef("pv_damping"), false);
    view->window()->hide();
    view->CollectRefreshData(afterwards);
    view->CollectObservedData(afterwards);
    view->window()->show();
    view->SetIsOnline(false);
    view->CollectRefreshData(afterwards);
    view->CollectObservedData(afterwards);
    EXPECT_EQ(afterwards.Count(), 0);
}

} // namespace
