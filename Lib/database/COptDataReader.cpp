#include "Lib/database/COptDataReader.h"

#include "Lib/common/STRING_UTIL.h"
#include "Lib/database/ArrayCommandsTarget.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/com/CaseFold.h"
#include "platform/com/WholeFile.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/KernelInformation.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace lib {

namespace {

constexpr std::string_view kSource = "COptDataReader";
constexpr std::string_view kLineEnd = "\r\n";

/// The transaction number of an array-command line: the leading number of the text, rounded
/// half to even; -1 when it does not fit 32 bits.
std::int32_t transactionNumber(std::string_view text) {
    const double number = platform::com::roundHalfEven(platform::com::leadingNumber(text));
    if (!std::isfinite(number) || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(number);
}

} // namespace

std::filesystem::path COptDataReader::OptDataFile(platform::hart::KernelInformation& information) {
    // Only the file's extension is cut: a dot in a folder name must not shorten the path.
    const std::filesystem::path file(information.DDFileName());
    return std::filesystem::path(information.DDFolder()) / file.stem() / "OptData.Ini";
}

bool COptDataReader::ConfigureOptimization(platform::hart::IDDComponents& components) {
    bool read = false;
    trapErrors(
        [&] {
            const auto information = components.KernelInformation();
            if (!information)
                throw ComError(E_POINTER, std::string(kSource),
                               "the component set has no kernel information");
            read = ReadFile(OptDataFile(*information));
        },
        [&](const ComError& error) {
            m_ErrorReport += error.source() + " - " + error.description() + std::string(kLineEnd);
        });
    if (!read)
        return false;
    m_section = Done;
    handOver(components);
    return true;
}

bool COptDataReader::ReadFile(const std::filesystem::path& file) {
    const auto text = platform::com::readWholeFileIfAny(file);
    if (!text) {
        m_ErrorReport += std::string(kSource) + " - cannot open the file " + file.string() +
                         std::string(kLineEnd);
        return false;
    }
    std::istringstream stream(*text);
    return ReadLines(stream);
}

bool COptDataReader::ReadLines(std::istream& lines) {
    m_section = None;
    std::string line;
    while (true) {
        if (!std::getline(lines, line)) {
            if (lines.bad()) {
                m_ErrorReport += std::string(kSource) + "#cannot read line " +
                                 std::to_string(m_lineNumber + 1) + std::string(kLineEnd);
                return false;
            }
            return true;
        }
        ++m_lineNumber;
        std::string_view text(line);
        if (m_lineNumber == 1 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        // Files saved on Windows end their lines in CR LF.
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        try {
            ReadLine(text);
        } catch (const std::exception&) {
            const ComError error = currentError();
            m_ErrorReport += error.source() + " - " + error.description() + std::string(kLineEnd);
            return false;
        }
    }
}

void COptDataReader::ReadLine(std::string_view line) {
    line = trimBlanksAndTabs(line);
    if (line.empty() || line.front() == ';')
        return;
    if (line.front() == '[') {
        if (line.size() < 3)
            return;
        const std::string_view name = trimBlanksAndTabs(line.substr(1, line.size() - 2));
        if (platform::com::equalsIgnoringCase(name, "STATICOBJECTS"))
            m_section = StaticObjectsSection;
        else if (platform::com::equalsIgnoringCase(name, "ARRAYCOMMANDS"))
            m_section = ArrayCommandsSection;
        else
            m_section = None;
        return;
    }
    if (m_section == StaticObjectsSection)
        ReadStaticObjects(line);
    else if (m_section == ArrayCommandsSection)
        ReadArrayCommand(line);
}

void COptDataReader::ReadStaticObjects(std::string_view line) {
    // Every piece up to a "," is a name, the last one included; an empty piece counts too.
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t comma = std::min(line.find(',', start), line.size());
        const std::string name(trimBlanksAndTabs(line.substr(start, comma - start)));
        trapErrors([&] { m_staticObjects->add(name, name); },
                   [&](const ComError& error) {
                       m_ErrorReport += "Line " + std::to_string(m_lineNumber) + ":" +
                                        error.description() + std::string(kLineEnd);
                   });
        start = comma + 1;
    }
}

void COptDataReader::ReadArrayCommand(std::string_view line) {
    const std::size_t hash = line.find('#');
    const std::size_t colon = line.find(':');
    const std::size_t comma = line.find(',');
    // A "," before the ":" leaves no array name to cut: the line is as malformed as one that
    // lacks a separator, and must not cost the entries of the other lines.
    if (hash == std::string_view::npos || colon == std::string_view::npos ||
        comma == std::string_view::npos || comma < colon) {
        reportLine(": wrong format");
        return;
    }
    const std::string command(trimBlanksAndTabs(line.substr(0, hash)));
    const std::int32_t transaction =
        colon > hash ? transactionNumber(trimBlanksAndTabs(line.substr(hash + 1, colon - hash - 1)))
                     : -1;
    const std::string array(trimBlanksAndTabs(line.substr(colon + 1, comma - colon - 1)));
    const std::string indexVariable(trimBlanksAndTabs(line.substr(comma + 1)));

    // A transaction number beyond 16 bits names no transaction of any command.
    if (command.empty() || array.empty() || indexVariable.empty() || transaction < 0 ||
        transaction > std::numeric_limits<std::int16_t>::max()) {
        reportLine(": attribute missing");
        return;
    }
    auto entry = std::make_shared<COptCommandData>();
    entry->Initialize(command, transaction, array, indexVariable);
    m_arrayCommands->add(std::move(entry));
}

void COptDataReader::reportLine(std::string_view problem) {
    m_ErrorReport +=
        "Line " + std::to_string(m_lineNumber) + std::string(problem) + std::string(kLineEnd);
}

void COptDataReader::handOver(platform::hart::IDDComponents& components) {
    if (const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(components.DDWorkerDB()))
        workerDB->SetStaticObjectsList(m_staticObjects);
    else
        m_ErrorReport += "Wrong private object. Static objects list could not be stored." +
                         std::string(kLineEnd);

    if (const auto kernel = std::dynamic_pointer_cast<ArrayCommandsTarget>(components.DDKernel()))
        kernel->SetArrayCommands(m_arrayCommands);
    else
        m_ErrorReport += "Wrong private object. Array commands list could not be stored." +
                         std::string(kLineEnd);
}

} // namespace lib
