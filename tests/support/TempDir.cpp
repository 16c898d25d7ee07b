#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testsupport {

std::filesystem::path makeTempDir(const std::string& name) {
    // The process id keeps apart the folders of suites that run at the same time: a widget suite
    // runs twice at once (in two looks), and several builds may run their suites side by side.
    std::string scope = "tsy" + std::to_string(::getpid());
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        scope += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (auto& c : scope)
        if (c == '/')
            c = '_';
    // A dot, a space and a non-ASCII letter, as users' folders hold them: every test that goes
    // through files thereby shows that no name is cut inside a folder.
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / "tsy tests.d" / "\xC3\xBC" / scope / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
