#pragma once

#include <string_view>

namespace platform::registry {

/// Orders names without regard to ASCII case, the way registry key and value names compare
/// ("Software" and "SOFTWARE" are one key). Letters outside ASCII compare by their bytes.
/// Transparent, so that sorted containers can be searched with a std::string_view.
struct CaseInsensitiveLess {
    using is_transparent = void;

    static int compare(std::string_view a, std::string_view b) noexcept {
        const auto n = a.size() < b.size() ? a.size() : b.size();
        for (std::string_view::size_type i = 0; i < n; ++i) {
            const unsigned char x = fold(a[i]);
            const unsigned char y = fold(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

    static bool equal(std::string_view a, std::string_view b) noexcept {
        return a.size() == b.size() && compare(a, b) == 0;
    }

    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return compare(a, b) < 0;
    }

private:
    static unsigned char fold(char c) noexcept {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
    }
};

}  // namespace platform::registry
