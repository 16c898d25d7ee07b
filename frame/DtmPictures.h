#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace frame {

/// True for the name the DTM gives the pictures it draws for the documentation of its trend in
/// the temporary folder: "TSY", eight hexadecimal digits in capitals and ".BMP".
bool isDtmPictureName(std::string_view name);

/// True when the file open as `descriptor`, `size` bytes long, starts as every picture the DTM
/// draws for its documentation does: a Windows bitmap of 24-bit pixels, uncompressed, its header
/// whole and each of its fields as the DTM writes it (the header's and the pixels' sizes agreeing
/// with its width and height, the file's size with them, the resolution of 96 dots an inch); the
/// file may end early, as the write of a run killed meanwhile leaves it, never late.
bool holdsDtmPictureSignature(int descriptor, std::uintmax_t size);

/// Removes from `folder` (the temporary folder the DTM writes into) the pictures of the DTM that
/// a run killed before its end left there: files of the DTM's name (isDtmPictureName()) that hold
/// its picture's whole signature (holdsDtmPictureSignature()) and that no process holds locked,
/// as the DTM holds each picture of its own while it lives (see removeIfLeftBehind()). Anything
/// else stays, the user's own files of that name too. Answers how many it removed; never throws.
std::size_t removeDtmPicturesLeftBehind(const std::filesystem::path& folder);

} // namespace frame
