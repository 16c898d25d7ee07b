#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/OfflineEdits.h"

#include "Lib/database/CDDComponents.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDiagnosis.h"

namespace frame {

namespace {

constexpr char kPrefix[] = "fdtframe verify: ";

int run(CommandContext& context);

const FrameCommand kVerify{
    "verify", "verify the values of the DTM's data set against their types",
    "usage: fdtframe verify [--mode N] [--set NAME=VALUE]...\n"
    "  starts a DTM instance (or loads the one kept in FILE, which stays as it is), sets each\n"
    "  variable NAME of its data set to VALUE (without checking it), and has the DTM verify\n"
    "  its data set (IDtmDiagnosis::Verify). Prints one line\n"
    "  \"Variable : NAME - HAS INVALID VALUE\" per variable the DTM reports and then\n"
    "  \"valid\" or \"invalid\". Exit code 0 when the verification ran, whatever its result\n"
    "  --mode  0 every variable of the up/download menu (default), 1 only the device's\n"
    "          writable configuration (no read-only items, dates, times, local or dynamic\n"
    "          variables), 2 none\n"
    "  --set   a value of the data set: a number (\".\" as decimal point), a text, or an\n"
    "          entry of an enumeration given by its text or its number\n",
    run};

int run(CommandContext& context) {
    std::vector<std::string> sets;
    std::string mode = "0";
    bool modeGiven = false;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--mode" && i + 1 < arguments.size() && !modeGiven) {
            mode = arguments[++i];
            modeGiven = true;
            if (mode != "0" && mode != "1" && mode != "2")
                return badArgument(kVerify, context, "the mode is 0, 1 or 2, not '" + mode + "'");
            continue;
        }
        if (arguments[i] != "--set" || i + 1 == arguments.size())
            return badArgument(kVerify, context, "unexpected argument '" + arguments[i] + "'");
        sets.push_back(arguments[++i]);
    }
    std::string bad;
    const auto edits = parseEdits(sets, bad);
    if (!edits)
        return badArgument(kVerify, context, "'" + bad + "' is not of the form NAME=VALUE");
    const DtmSettings settings("\"VerifyMode\"=dword:0000000" + mode +
                               "\r\n\"ShowInvalidVariables\"=dword:00000001\r\n");
    auto& frame = *context.frame;
    // The edits are unchecked: they stay in memory, the stored instance is only read.
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(1);
    try {
        const auto set = dtm.dataSet();
        if (!set)
            throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                          "the DTM has no data set");
        applyOfflineEdits(*set, *edits, "");
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? 2 : 1);
    }
    int exitCode = 1;
    try {
        const auto diagnosis = std::dynamic_pointer_cast<platform::fdt::IDtmDiagnosis>(dtm.dtm());
        if (!diagnosis)
            throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                          "the DTM offers no verification");
        frame.log().clear();
        const bool valid = diagnosis->Verify();
        for (const auto& call : frame.log().callsOf("OnErrorMessage"))
            context.out << call.arguments.at(1) << "\n";
        context.out << (valid ? "valid" : "invalid") << "\n";
        exitCode = 0;
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    return dtm.finish(exitCode);
}

} // namespace

const FrameCommand& verifyCommand() {
    return kVerify;
}

} // namespace frame
