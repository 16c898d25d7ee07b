#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace devices::sim {

/// The commands a script rule applies to: every command (the default) or a set of numbers.
/// Extended commands are matched by their full number (512), not by 31.
class CommandFilter {
public:
    CommandFilter() = default;
    CommandFilter(std::initializer_list<int> commands) : m_commands(commands) {
        std::sort(m_commands.begin(), m_commands.end());
    }

    bool matches(int command) const {
        return m_commands.empty() ||
               std::binary_search(m_commands.begin(), m_commands.end(), command);
    }

private:
    std::vector<int> m_commands;
};

} // namespace devices::sim
