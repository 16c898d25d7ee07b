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

/// A text with its hashIgnoringCase, worked out once: for lookups whose caller keeps the hash of
/// a name it looks up often, and for indexes that compare the hashes before the texts.
struct FoldedKey {
    explicit FoldedKey(std::string_view text) noexcept : text(text), hash(hashIgnoringCase(text)) {}
    FoldedKey(std::string_view text, std::size_t hash) noexcept : text(text), hash(hash) {}
    std::string_view text;
    std::size_t hash;
};
struct FoldedKeyHash {
    std::size_t operator()(const FoldedKey& key) const noexcept { return key.hash; }
};
struct FoldedKeyEqual {
    bool operator()(const FoldedKey& a, const FoldedKey& b) const noexcept {
        return a.hash == b.hash && equalsIgnoringCase(a.text, b.text);
    }
};

/// Hash and equality for unordered containers keyed by case-insensitive text; transparent, so a
/// lookup with a std::string_view does not build a std::string.
/// A FoldedKey looks up without hashing its text again.
struct IgnoreCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return hashIgnoringCase(text); }
    std::size_t operator()(const FoldedKey& key) const noexcept { return key.hash; }
};
struct IgnoreCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return equalsIgnoringCase(a, b);
    }
    bool operator()(const FoldedKey& a, std::string_view b) const noexcept {
        return equalsIgnoringCase(a.text, b);
    }
    bool operator()(std::string_view a, const FoldedKey& b) const noexcept {
        return equalsIgnoringCase(a, b.text);
    }
};

} // namespace platform::com
