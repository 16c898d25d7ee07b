#include "frame/NearestNames.h"

#include "platform/com/CaseFold.h"

#include <algorithm>

namespace frame {

namespace {

/// The edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string> nearestNames(std::string_view name,
                                      const std::vector<std::string>& known) {
    const auto typed = platform::com::foldCase(name);
    // A third of the name may be wrong, at least two letters: "uplod", "pv_dampnig".
    const std::size_t allowed = std::max<std::size_t>(2, typed.size() / 3);
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const auto& candidate : known) {
        const auto folded = platform::com::foldCase(candidate);
        std::size_t distance = editDistance(typed, folded);
        // A name typed in part ("damping" for "pv_damping") is near too.
        if (typed.size() >= 4 && folded.find(typed) != std::string::npos)
            distance = std::min<std::size_t>(distance, 1);
        if (distance <= allowed)
            near.emplace_back(distance, candidate);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [distance, candidate] : near) {
        if (names.size() == 3)
            break;
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            names.push_back(candidate);
    }
    return names;
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& known) {
    const auto names = nearestNames(name, known);
    if (names.empty())
        return {};
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text + "?)";
}

} // namespace frame
