#include "frame/DownloadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"
#include "frame/VerifyCommand.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <string_view>

namespace frame {

namespace {

using platform::com::ComError;

int runDownload(CommandContext& context);
int runWrite(CommandContext& context);

const FrameCommand kDownload{
    "download", "set parameters and download the whole data set to the device",
    "usage: fdtframe download NAME=VALUE...\n"
    "       fdtframe --instance FILE download [NAME=VALUE...]\n"
    "  Sets each parameter NAME to VALUE in the DTM's data set (through its parameter\n"
    "  document) and downloads the whole data set to the simulated device\n"
    "  (IDtmOnlineParameter::DownloadRequest), with the progress on stderr. A new instance\n"
    "  reads the device first, so that only the edits change it; a stored one downloads the\n"
    "  data set it holds; each value of it the download leaves out (one the data set does not\n"
    "  know to be current, or holds none of) is named on stderr with the reason. `write` sends\n"
    "  only the changed values.\n"
    "  VALUE  a number (\".\" as decimal point), a text, an entry of an enumeration by its name\n"
    "         or its number, the bits of a bit enumeration (a number or names separated by\n"
    "         \",\"), a date as yyyy-mm-dd. The edits are made in the order given: a value\n"
    "         after a new unit is in that unit\n"
    "output: each parameter set, NAME = VALUE UNIT, as the data set holds it after the download\n"
    "  and after the instance was saved\n"
    "exit codes: 0 downloaded; 1 the download failed or a check of the DTM or the device refused\n"
    "  a value (stderr names the values the device took and, in the DTM's message, those not\n"
    "  written with the reason, or that the device may have taken a write it left unanswered;\n"
    "  with --instance FILE the edits stay in FILE, marked to be written, but for those the\n"
    "  device took), the data set holds a value its variable cannot take, one a check of the DD\n"
    "  refuses or a change no write can send (the DTM's verification names it with the reason;\n"
    "  nothing is sent), a dialog the DTM showed for an edit was cancelled (nothing is sent),\n"
    "  or the instance could not be saved (nothing is sent to a FILE that cannot take it); 2\n"
    "  usage, or an edit the DTM refuses (an unknown or read-only parameter, a value it cannot\n"
    "  take): nothing is sent; 128 + the signal (130 for SIGINT) when SIGINT, SIGTERM or SIGHUP\n"
    "  came during the transfer, or after it before the save: it ends with the exchange under\n"
    "  way, stderr names what the device took, and FILE holds that as written and the rest\n"
    "  still marked (a second signal ends the run at once; an ignored signal stays ignored)\n",
    runDownload};

const FrameCommand kWrite{
    "write", "set parameters and write only the changed values to the device",
    "usage: fdtframe write NAME=VALUE...\n"
    "       fdtframe --instance FILE write [NAME=VALUE...]\n"
    "  Sets each parameter NAME to VALUE in the DTM's data set (through its parameter\n"
    "  document) and has the DTM write the changes to the simulated device: only the values\n"
    "  the data set marks to be written go out (a download request under the DTM's invoke id\n"
    "  for its changes). What their write commands carry besides them goes out as the data set\n"
    "  holds it; a value a new instance holds only as the DD's default (nobody gave it) goes\n"
    "  out as the device holds it, read first, and the data set keeps what was read. Once the\n"
    "  changes are written, the DTM reads what the DD says the device changed with them (the\n"
    "  range after a new unit). With --instance FILE, the changes made before (`set`,\n"
    "  `import`) go out too; with no change to write, nothing is sent and the write says so.\n"
    "  VALUE  as for download\n"
    "output: each parameter set, NAME = VALUE UNIT, as the data set holds it after the write and\n"
    "  after the instance was saved\n"
    "exit codes: 0 written; 1 the write failed or a check of the DTM or the device refused a\n"
    "  value, the data set holds a value its variable cannot take, one a check of the DD refuses\n"
    "  or a change no write can send, or a dialog for an edit was cancelled (as for download),\n"
    "  or the instance could not be saved; 2 usage, or an edit the DTM refuses (an unknown or\n"
    "  read-only parameter, a value it cannot take): nothing is sent; 128 + the signal when a\n"
    "  signal interrupted the transfer (as for download)\n",
    runWrite};

/// `download` and `write` differ only in what the DTM sends.
int runChange(const FrameCommand& command, DtmInstance::Transfer kind, CommandContext& context) {
    if (context.arguments.empty() && context.instanceFile.empty())
        return badArgument(command, context, "name at least one NAME=VALUE");
    std::string problem;
    const auto edits = parseEdits(context.arguments, problem);
    if (!edits)
        return badArgument(command, context, problem);
    return changeDevice(context.frame, std::make_shared<HartChannel>(context.device), *edits, kind,
                        context.out, context.err, context.instanceFile);
}

int runDownload(CommandContext& context) {
    return runChange(kDownload, DtmInstance::Transfer::Download, context);
}

int runWrite(CommandContext& context) {
    return runChange(kWrite, DtmInstance::Transfer::WriteChanges, context);
}

/// What mends the values the DTM's verification `findings` name ("Variable : NAME - HAS INVALID
/// VALUE"): `set` gives a variable the frame may change another value; a read-only value, a
/// change the verification says cannot be written ("VARIABLE NAME: the change cannot be
/// written: ...") and a value of a variable the DD does not use with the other values ("VARIABLE
/// NAME: the value ...; it is not valid with the other values of the data set"), where an edit
/// would make such a change, only an upload replaces, by the device's value. "`set` mends
/// pv_damping; an upload mends alarm_selection".
std::string mends(const ParameterDocument& document, const std::string& findings) {
    constexpr std::string_view kNamed = "Variable : ";
    constexpr std::string_view kInvalid = " - HAS INVALID VALUE";
    constexpr std::string_view kChange = "the change cannot be written: ";
    constexpr std::string_view kNotUsed = "; it is not valid with the other values of the data set";
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < findings.size();) {
        const auto end = std::min(findings.find('\n', start), findings.size());
        lines.emplace_back(findings.data() + start, end - start);
        start = end + 1;
    }
    std::string settable;
    std::string uploaded;
    for (const auto line : lines) {
        if (!line.starts_with(kNamed) || !line.ends_with(kInvalid))
            continue;
        const auto name = line.substr(kNamed.size(), line.size() - kNamed.size() - kInvalid.size());
        const std::string named = "VARIABLE " + std::string(name) + ": ";
        const std::string change = named + std::string(kChange);
        const bool unwritable =
            std::any_of(lines.begin(), lines.end(), [&](std::string_view other) {
                return other.starts_with(change) ||
                       (other.starts_with(named) && other.ends_with(kNotUsed));
            });
        const auto* variable = document.find(name);
        auto& group = variable && variable->writable && !unwritable ? settable : uploaded;
        group += (group.empty() ? "" : ", ") + std::string(name);
    }
    std::string hint;
    if (!settable.empty())
        hint = "`set` mends " + settable;
    if (!uploaded.empty())
        hint += (hint.empty() ? "" : "; ") + std::string("an upload mends ") + uploaded;
    return hint;
}

/// "the new value of pv_damping", "the new values of pv_damping, message".
std::string editNames(const std::vector<ParameterEdit>& edits) {
    std::vector<std::string_view> seen;
    std::string names;
    for (const auto& edit : edits)
        if (std::find(seen.begin(), seen.end(), edit.name) == seen.end()) {
            seen.push_back(edit.name);
            names += (names.empty() ? "" : ", ") + edit.name;
        }
    return (seen.size() == 1 ? "the new value of " : "the new values of ") + names;
}

} // namespace

const FrameCommand& downloadCommand() {
    return kDownload;
}

const FrameCommand& writeCommand() {
    return kWrite;
}

int changeDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                 const std::vector<ParameterEdit>& edits, DtmInstance::Transfer kind,
                 std::ostream& out, std::ostream& err, const std::filesystem::path& instanceFile) {
    const std::string prefix =
        kind == DtmInstance::Transfer::WriteChanges ? "fdtframe write: " : "fdtframe download: ";
    // The DTM's verification looks at what the device takes: the writable configuration, each
    // variable it finds invalid named.
    const DtmSettings settings("\"VerifyMode\"=dword:00000001\r\n"
                               "\"ShowInvalidVariables\"=dword:00000001\r\n");
    // Also without edits of its own, what the device takes changes the instance (its marks and
    // its record of the device): a file that cannot take it is refused before anything is sent.
    DtmInstance dtm(frame, err, prefix, instanceFile);
    // The instance gets the channel, on which the DTM connects by itself, only once the names
    // of the edits are known to be the DD's, and a stored one once its data set has passed every
    // check: a misspelt name or a data set refused reaches no device.
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    try {
        std::vector<std::string> names;
        for (const auto& edit : edits)
            names.push_back(edit.name);
        checkVariableNames(dtm, names);
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? kExitUsage : kExitFailed);
    }
    if (!dtm.loaded() && !dtm.setCommunication(communication))
        return dtm.finish(kExitFailed);
    // A new instance's data set holds the DD's defaults, and a download writes every value the
    // data set knows: read the device first, so that what goes back is the device's own
    // configuration with the user's edits. The edits are checked against the document the
    // upload fills, which names the variables a new data set holds no value of yet; the upload
    // only reads, so nothing is written before the check.
    if (kind == DtmInstance::Transfer::Download && !dtm.loaded()) {
        if (!dtm.transfer(DtmInstance::Transfer::Upload))
            return dtm.finish(dtm.transferFailure(), dtm.transferFailure());
    }
    // Every edit is checked before anything is written to the device.
    try {
        applyEdits(dtm, edits);
        if (!edits.empty())
            dtm.markChanged();
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? kExitUsage : kExitFailed);
    }
    // Each edit as the data set holds it, printed once the instance is saved and released.
    const auto done = [&] {
        std::string lines;
        try {
            lines = editedLines(dtm, edits);
        } catch (const ComError& error) {
            dtm.report(error.description());
            return dtm.finish(kExitFailed);
        }
        const int exitCode = dtm.finish(kExitDone);
        if (exitCode == kExitDone)
            out << lines;
        return exitCode;
    };
    // The edits go into the instance file before anything is written: a check that refuses the
    // data set, or a transfer that fails, is cancelled or interrupted, leaves them there, still
    // to be written, as the report says.
    const auto keepEdits = [&] { return edits.empty() || dtm.keepEdits(editNames(edits)); };
    // A value its variable cannot take (stored so by a hand or another tool), one a check of the
    // DD refuses, or a change no write command can send would reach the device changed, or be
    // refused there after others were written: nothing is sent then, and the file stays
    // loadable, so that `set` or an upload can mend it.
    try {
        std::string findings;
        if (!verifyDataSet(dtm, *frame, findings)) {
            const auto hint = mends(dtm.parameters(), findings);
            if (!findings.empty() && findings.back() == '\n')
                findings.pop_back();
            keepEdits();
            dtm.report("the data set holds values that cannot go to the device as they are, and "
                       "nothing was sent" +
                       (hint.empty() ? std::string() : " (" + hint + ")") +
                       (findings.empty() ? std::string() : ":\n" + findings));
            return dtm.finish(kExitFailed);
        }
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    // A write with no change to write would only ask the user to take the loop off automatic
    // control and connect to the device for nothing.
    try {
        if (kind == DtmInstance::Transfer::WriteChanges && dtm.variablesToBeWritten().empty()) {
            dtm.report("nothing to write: the data set holds no change still to be written to "
                       "the device, and nothing was sent");
            return done();
        }
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    if (dtm.loaded() && !dtm.setCommunication(communication))
        return dtm.finish(kExitFailed);
    if (!keepEdits())
        return dtm.finish(kExitFailed);

    if (!dtm.transfer(kind))
        return dtm.finish(dtm.transferFailure(), dtm.transferFailure());
    return done();
}

} // namespace frame
