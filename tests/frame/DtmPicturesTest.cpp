// The DTM's pictures that a killed run left in the temporary folder: which files go, and that
// every file of the user's stays.
#include "frame/DtmPictures.h"

#include "frame/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

/// A white Windows bitmap of `width` x `height` 24-bit pixels, as the DTM draws its trend.
std::string bitmap(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t pixels = (width * 3 + 3) / 4 * 4 * height;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putU32(bytes, 2, 54 + pixels);
    putU32(bytes, 10, 54);
    putU32(bytes, 14, 40);
    putU32(bytes, 18, width);
    putU32(bytes, 22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    putU32(bytes, 34, pixels);
    putU32(bytes, 38, 3780); // 96 dpi
    putU32(bytes, 42, 3780);
    return bytes + std::string(pixels, '\xFF');
}

TEST(DtmPictures, WhatAKilledRunLeftGoesAndNothingOfTheUsers) {
    const auto folder = testsupport::makeTempDir("dtm-pictures");
    const auto picture = bitmap(13, 5);
    const auto left = [&](const std::string& name, const std::string& content) {
        return testsupport::writeFile(folder / name, content);
    };
    // A picture the DTM wrote whole, and one whose write the kill cut short.
    const std::vector<std::filesystem::path> removed = {
        left("TSY0123ABCD.BMP", picture),
        left("TSY89EF4567.BMP", picture.substr(0, 100)),
    };
    std::vector<std::filesystem::path> kept;
    // The picture under a name the DTM does not give.
    for (const char* name : {"TSY0123ABC.BMP", "TSY0123ABCG.BMP", "TSY0123abcd.BMP",
                             "tsy0123ABCD.bmp", "TSY0123ABCD.BMP.orig", "XSY0123ABCD.BMP"})
        kept.push_back(left(name, picture));
    // The DTM's name, and a look-alike that differs in one byte of the picture's signature: any
    // byte of its headers, the resolution's too.
    for (std::size_t at = 0; at < 54; ++at) {
        auto lookAlike = picture;
        lookAlike[at] = static_cast<char>(lookAlike[at] + 1);
        char name[32];
        std::snprintf(name, sizeof name, "TSY%08zX.BMP", at);
        kept.push_back(left(name, lookAlike));
    }
    // More than the header says (the user's, appended to), nothing at all, a header cut short.
    kept.push_back(left("TSYAAAAAAA1.BMP", picture + "more"));
    kept.push_back(left("TSYAAAAAAA2.BMP", ""));
    kept.push_back(left("TSYAAAAAAA3.BMP", picture.substr(0, 53)));
    // A running DTM's picture: it holds it locked.
    const auto running = left("TSYAAAAAAA4.BMP", picture);
    kept.push_back(running);
    const frame::FileHandle held(::open(running.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    // A link of that name, and a picture the user linked elsewhere: neither is the DTM's alone.
    const auto elsewhere =
        testsupport::writeFile(folder.parent_path() / "dtm-pictures-mine.bmp", picture);
    std::filesystem::create_symlink(elsewhere, folder / "TSYAAAAAAA5.BMP");
    kept.push_back(folder / "TSYAAAAAAA5.BMP");
    std::filesystem::create_hard_link(elsewhere, folder / "TSYAAAAAAA6.BMP");
    kept.push_back(folder / "TSYAAAAAAA6.BMP");

    EXPECT_EQ(frame::removeDtmPicturesLeftBehind(folder), removed.size());
    for (const auto& file : removed)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : kept)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
    EXPECT_EQ(frame::readWholeFile(elsewhere), picture);
}

} // namespace
