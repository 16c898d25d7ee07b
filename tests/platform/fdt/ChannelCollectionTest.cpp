/*
 * Checks a channel list that keeps its entries in order and knows them by key. Stub channels that
 * differ only in their path are put in with Add and read back by position, counted from 1.
 * Refusals are compared as error numbers, which errorOf takes from the exception.
 */
#include "platform/fdt/ChannelCollection.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IFdtChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using platform::com::ComError;
using platform::fdt::ChannelCollection;
using platform::fdt::IFdtChannel;

// The path alone tells two entries apart; the parameter methods are filled in only so that the
// class can be instantiated.
class NamedChannel : public IFdtChannel {
public:
    explicit NamedChannel(std::string path) : m_path(std::move(path)) {}
    std::string GetChannelPath() override { return m_path; }
    std::string GetChannelParameters(const std::string&, const std::string&) override { return {}; }
    bool SetChannelParameters(const std::string&, const std::string&, const std::string&) override {
        return false;
    }

private:
    std::string m_path;
};

// An exception of another type passes through and fails the test.
platform::com::HRESULT errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComError& e) {
        return e.number();
    }
    return platform::com::S_OK;
}

TEST(ChannelCollection, KeepsChannelsInTheOrderAdded) {
    ChannelCollection channels;
    channels.Add(std::make_shared<NamedChannel>("T1/PV"), "PV");
    channels.Add(std::make_shared<NamedChannel>("T1/UNIT"), "UNIT");

    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(1)->GetChannelPath(), "T1/PV");
    EXPECT_EQ(channels.Item(2)->GetChannelPath(), "T1/UNIT");
}

TEST(ChannelCollection, RefusesASecondChannelUnderAKeyWhateverItsCase) {
    ChannelCollection channels;
    channels.Add(std::make_shared<NamedChannel>("a"), "PV_ID");

    // PV_ID and pv_id are one key. The count below shows that the refused channel left no entry
    // behind.
    EXPECT_EQ(errorOf([&] { channels.Add(std::make_shared<NamedChannel>("b"), "pv_id"); }),
              platform::com::kDuplicateKey);
    EXPECT_EQ(channels.Count(), 1);
}

TEST(ChannelCollection, PositionOutsideTheCollectionIsSubscriptOutOfRange) {
    ChannelCollection channels;
    channels.Add(std::make_shared<NamedChannel>("a"), "A");

    // With one channel held, 1 is the only valid position: 0 and 2 are its direct neighbours.
    for (const std::int32_t position : {0, 2, -1}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(errorOf([&] { channels.Item(position); }), platform::com::kSubscriptOutOfRange);
    }
}

} // namespace
