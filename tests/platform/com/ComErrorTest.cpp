/*
 * Checks how a ComError carries its number, source and description, and how two wrappers treat a
 * step that throws: ignoreErrors turns the throw into a false result, trapErrors hands the error
 * to a handler.
 */
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform::com;

TEST(ComError, CarriesNumberSourceAndDescription) {
    const ComError e(E_INVALIDARG, "CDDStdWorkerDB.SetRefresh", "not a variable");
    EXPECT_EQ(e.number(), static_cast<HRESULT>(0x80070057u));
    EXPECT_EQ(e.source(), "CDDStdWorkerDB.SetRefresh");
    EXPECT_EQ(e.description(), "not a variable");
    EXPECT_NE(std::string(e.what()).find("80070057"), std::string::npos);
}

TEST(ComError, BareRunTimeNumberGetsTheStandardDescription) {
    EXPECT_EQ(ComError(kOverflow).description(), "Overflow");
    EXPECT_EQ(ComError(kTypeMismatch).description(), "Type mismatch");
}

TEST(ComError, IgnoreErrorsSwallowsEachStepsFailure) {
    int ran = 0;
    EXPECT_FALSE(ignoreErrors([&] {
        ++ran;
        throw ComError(E_FAIL);
    }));
    EXPECT_FALSE(ignoreErrors([&] {
        ++ran;
        throw std::runtime_error("x");
    }));
    // A step that finishes gives true. The count reaches 3 only if both throws above were
    // swallowed and the test went on.
    EXPECT_TRUE(ignoreErrors([&] { ++ran; }));
    EXPECT_EQ(ran, 3);
}

TEST(ComError, ForeignExceptionsBecomeEFail) {
    // Starts at 0, so the check also fails when the handler is not called.
    HRESULT seen = 0;
    trapErrors([] { throw std::runtime_error("disk full"); },
               [&](const ComError& e) { seen = e.number(); });
    EXPECT_EQ(seen, E_FAIL);
}
