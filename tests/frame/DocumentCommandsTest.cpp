// The fdtframe commands that print the DTM's documents: info, channels, status, compare-online.
#include "frame/Commands.h"

#include "platform/xml/Document.h"
#include "tests/support/FdtframeRun.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

testsupport::FdtframeRun fdtframe(const std::vector<std::string>& arguments) {
    return testsupport::runFdtframe(arguments);
}

bool wellFormed(const std::string& document) {
    platform::xml::Document parsed;
    return parsed.loadXML(document);
}

TEST(DocumentCommands, InfoPrintsBothDeviceTypes) {
    const auto run = fdtframe({"info"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("subDeviceType=\"SamplePT7.DDDataModel\""));
    EXPECT_THAT(run.out, HasSubstr("subDeviceType=\"SamplePT7Alt.DDDataModel\""));
    EXPECT_TRUE(wellFormed(run.out));
}

TEST(DocumentCommands, ChannelsPrintsEachPathAndDocument) {
    const auto run = fdtframe({"channels"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("DTM-1/PV_PRIMARY_VARIABLE_ID\n"));
    EXPECT_THAT(run.out, HasSubstr("DTM-1/PV_PRIMARY_VARIABLE_UNIT_ID\n"));
    EXPECT_EQ(run.out, "DTM-1/PV_PRIMARY_VARIABLE_ID\nDTM-1/PV_PRIMARY_VARIABLE_UNIT_ID\n");
    const auto one = fdtframe({"channels", "DTM-1/PV_PRIMARY_VARIABLE_UNIT_ID"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_THAT(one.out, HasSubstr("name=\"PV_PRIMARY_VARIABLE_UNIT\""));
    EXPECT_TRUE(wellFormed(one.out));
    const auto unknown = fdtframe({"channels", "DTM-1/PV_PRIMARY_VARIABLE"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.err, HasSubstr("did you mean DTM-1/PV_PRIMARY_VARIABLE_ID"));
}

TEST(DocumentCommands, StatusConnectsThroughTheFrameAndShowsTheDevicesBits) {
    EXPECT_EQ(fdtframe({"status"}).exitCode, 0);
    // The device reports a malfunction: the answer is "no".
    const auto run = fdtframe({"status", "--malfunction"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("statusFlag=\"error\""));
    EXPECT_THAT(run.out, HasSubstr("name=\"Device malfunction\""));
    EXPECT_TRUE(wellFormed(run.out));
}

TEST(DocumentCommands, CompareOnlineAfterAnUploadIsEqual) {
    const auto run = fdtframe({"compare-online", "--upload"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("<CompareResult statusFlag=\"equal\"/>"));
}

TEST(DocumentCommands, UsageErrorsExitWithTwo) {
    for (const char* name : {"info", "channels", "status", "compare-online"}) {
        SCOPED_TRACE(name);
        const auto run = fdtframe({name, "--nosuch"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(std::string("usage: fdtframe ") + name));
    }
}

} // namespace
