#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

/// Upper-case hexadecimal text of `bytes`, two digits per byte, joined by `separator`
/// ("FE E3 A7" with " ", "FEE3A7" with "").
std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator = "");

/// The bytes of a hexadecimal text; blanks between digits are allowed, in either case.
/// Throws ComError E_INVALIDARG for any other character and for an odd number of digits,
/// naming the offending text.
std::vector<std::uint8_t> parseHex(std::string_view text);

} // namespace frame
