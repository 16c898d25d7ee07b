#pragma once

#include "platform/com/ComError.h"

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>

namespace testsupport {

/// Matches a callable that raises a ComError with HRESULT / run-time number `number`:
/// `EXPECT_THAT([&] { list.Item(0); }, throwsComError(kSubscriptOutOfRange));`
MATCHER_P(throwsComError, number, "raises ComError " + ::testing::PrintToString(number)) {
    try {
        std::invoke(arg);
    } catch (const platform::com::ComError& error) {
        *result_listener << "raised ComError " << error.number() << " (" << error.description()
                         << ")";
        return error.number() == number;
    }
    *result_listener << "raised nothing";
    return false;
}

/// The description of the ComError that `step` raises; "no failure" when it raises none.
inline std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::com::ComError& error) {
        return error.description();
    }
    return "no failure";
}

} // namespace testsupport
