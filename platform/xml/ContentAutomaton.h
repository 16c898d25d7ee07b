#pragma once

#include "platform/xml/XdrSchema.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::xml {

/// A content model compiled into a nondeterministic automaton: a state for each element the
/// model names, which takes one child, and free moves for sequences, choices, options and
/// repetitions. A list of children is read in one pass, each child against the states reached
/// before it, so that the work grows with the children times the size of the model, never
/// with the square of the children however the model nests its repetitions.
class ContentAutomaton {
public:
    explicit ContentAutomaton(const Particle& model);

    /// Reads the children one by one; `ownNamespace` is the namespace that children with an
    /// empty namespace belong to.
    class Run {
    public:
        /// Takes the next child (`namespaceURI` empty for the parent's own namespace); false
        /// when no path through the model takes it, and the run is over.
        bool take(std::string_view namespaceURI, std::string_view localName);
        /// True when the children taken so far make a whole content.
        bool complete() const;

    private:
        friend class ContentAutomaton;
        Run(const ContentAutomaton& automaton, std::string_view ownNamespace);
        /// Follows the free moves from the states pending: the states that take a child, and
        /// the end, become the active ones.
        void settle();

        const ContentAutomaton& m_automaton;
        std::string_view m_ownNamespace;
        std::vector<std::uint32_t> m_active;  ///< states reached by the children taken
        std::vector<std::uint32_t> m_pending; ///< states still to follow
        std::vector<std::uint32_t> m_seen;    ///< per state: the step that reached it last
        std::uint32_t m_step = 1;
    };

    Run start(std::string_view ownNamespace) const { return Run(*this, ownNamespace); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct State {
        const SchemaName* element = nullptr; ///< the child this state takes; nullptr: none
        std::uint32_t taken = kNone;         ///< where a child taken leads
        std::vector<std::uint32_t> free;     ///< where it leads without a child
    };

    std::uint32_t add();
    /// The state from which `particle` (with its occurrence) is read, ending in `out`.
    std::uint32_t build(const Particle& particle, std::uint32_t out);
    /// As build(), for one occurrence.
    std::uint32_t buildOnce(const Particle& particle, std::uint32_t out);

    std::vector<State> m_states;
    std::uint32_t m_start = kNone;
    std::uint32_t m_end = kNone;
};

} // namespace platform::xml
