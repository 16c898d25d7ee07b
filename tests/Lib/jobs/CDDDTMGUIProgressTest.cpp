// How the progress of an upload reaches the views registered with the online set's GUI bridge.
#include "Lib/jobs/CDDDTMGUI.h"

#include "tests/Lib/jobs/GuiBridgeFixture.h"
#include "tests/support/SampleOnlineSet.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::com::Variant;

/// A registered control of kind `Base` that keeps every value of "__TSY__ProgressValue" it is
/// shown, in order.
template <class Base> class ProgressLog : public Base {
public:
    std::vector<double> values;

    void ShowObject(const platform::hart::WorkerDBEntry& object) override {
        if (object.ObjectDefinition().Name() == "__TSY__ProgressValue")
            values.push_back(object.MakeVariable().Value().toDouble());
        Base::ShowObject(object);
    }
};

class CDDDTMGUIProgress : public testsupport::SampleOnlineSetTest {
protected:
    std::shared_ptr<ProgressLog<guibridgetest::Container>> container =
        std::make_shared<ProgressLog<guibridgetest::Container>>();
    std::shared_ptr<ProgressLog<guibridgetest::Control>> control =
        std::make_shared<ProgressLog<guibridgetest::Control>>();
};

TEST_F(CDDDTMGUIProgress, ContainerHearsEachChangeOnceOtherControlsEveryShow) {
    ASSERT_TRUE(connect());
    gui()->RegisterCtrl(container);
    gui()->RegisterCtrl(control);

    set->Upload(std::nullopt);
    gui()->UnregisterCtrl(nullptr);

    // The container's change filter passes each change once, with the new value: the resting
    // -1 the first write found, the climbing progress, the -1 of the end.
    const auto& changes = container->values;
    ASSERT_GE(changes.size(), 7u);
    EXPECT_EQ(changes.front(), -1.0);
    EXPECT_EQ(changes.back(), -1.0);
    const auto lastClimb = changes.end() - 1;
    EXPECT_EQ(std::adjacent_find(changes.begin() + 1, lastClimb, std::greater_equal<>()),
              lastClimb);
    EXPECT_GT(changes[1], 0.0);
    EXPECT_LE(changes[changes.size() - 2], 100.0);

    // A control that is no container hears every show of a kernel write of a local variable:
    // the variable computed anew with the value it holds, the value written into the data set,
    // and the stored entry once the write is done.
    const auto writes = changes.size() - 1;
    ASSERT_EQ(control->values.size(), 3 * writes);
    for (std::size_t i = 0; i < writes; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(control->values[3 * i], changes[i]);
        EXPECT_EQ(control->values[3 * i + 1], changes[i + 1]);
        EXPECT_EQ(control->values[3 * i + 2], changes[i + 1]);
    }
}

} // namespace
