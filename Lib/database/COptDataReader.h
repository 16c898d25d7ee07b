#pragma once

#include "Lib/database/COptCommandData.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDComponents;
class KernelInformation;
} // namespace platform::hart

namespace lib {

/// Reads the optimisation file "OptData.Ini" of a DD once, when its component set is initialised,
/// and hands what it names to the set's parts: the static objects (whose computed attributes
/// never expire) to the worker database, the array commands to the kernel. It never raises:
/// problems are collected in ErrorReport, one line each. Lives only during that one reading.
class COptDataReader {
public:
    /// The static-object list: DD names, each stored under itself as key.
    using NameCollection = platform::com::Collection<std::string>;

    /// Reads the file of the set's DD and hands the two lists over. True when the whole file
    /// was read; False (and nothing handed over) when it could not be opened or read.
    bool ConfigureOptimization(platform::hart::IDDComponents& components);
    /// The problems found, each line ending in CR LF; empty when there were none.
    const std::string& ErrorReport() const noexcept { return m_ErrorReport; }

    /// The file of a DD: the folder named after the DD file (without its extension) inside the DD
    /// folder, and "OptData.Ini" in it.
    static std::filesystem::path OptDataFile(platform::hart::KernelInformation& information);
    /// Reads one optimisation file into the lists; False when it cannot be opened or read.
    bool ReadFile(const std::filesystem::path& file);
    /// Reads optimisation lines from a stream into the lists; False when reading failed.
    bool ReadLines(std::istream& lines);

    const NameCollection& StaticObjects() const noexcept { return *m_staticObjects; }
    const OptCommandList& ArrayCommands() const noexcept { return *m_arrayCommands; }

private:
    enum Section : std::int32_t {
        None = 0,
        StaticObjectsSection = 1,
        ArrayCommandsSection = 2,
        Done = 3
    };

    void ReadLine(std::string_view line);
    void ReadStaticObjects(std::string_view line);
    void ReadArrayCommand(std::string_view line);
    void reportLine(std::string_view problem);
    void handOver(platform::hart::IDDComponents& components);

    Section m_section = None;
    std::int32_t m_lineNumber = 0;
    std::shared_ptr<NameCollection> m_staticObjects = std::make_shared<NameCollection>();
    std::shared_ptr<OptCommandList> m_arrayCommands = std::make_shared<OptCommandList>();
    std::string m_ErrorReport;
};

} // namespace lib
