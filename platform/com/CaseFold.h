#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::com {

/// Case-insensitive text keys, as the runtime compares collection keys and registry names.
/// Texts are UTF-8. Letters fold to lower case for ASCII, Latin-1, Latin Extended-A, Greek and
/// Cyrillic; every other code point (and any byte that is not valid UTF-8) compares as it is,
/// so a damaged text never matches a different one by accident.

/// The text with every letter folded to lower case.
std::string foldCase(std::string_view text);

/// True when the two texts are equal without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

/// Orders without regard to case (by folded code points): negative, 0 or positive.
int compareIgnoringCase(std::string_view a, std::string_view b) noexcept;

/// A hash that agrees with equalsIgnoringCase.
std::size_t hashIgnoringCase(std::string_view text) noexcept;

/// Hash and equality for unordered containers keyed by case-insensitive text; transparent, so a
/// lookup with a std::string_view does not build a std::string.
struct IgnoreCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return hashIgnoringCase(text); }
};
struct IgnoreCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return equalsIgnoringCase(a, b);
    }
};

} // namespace platform::com
