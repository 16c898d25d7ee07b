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
///
/// Compiled once with its schema and shared by every document validated against it: the
/// automaton never changes, and what a run of it needs lives in the run's Scratch.
class ContentAutomaton {
public:
    explicit ContentAutomaton(const Particle& model);

    /// The room runs take: one Scratch serves any number of runs, of any automata, one after
    /// the other, so that reading the children of an element takes no memory of its own.
    /// Only runs read and write its members.
    struct Scratch {
        std::vector<std::uint32_t> active;  ///< states reached by the children taken
        std::vector<std::uint32_t> pending; ///< states still to follow
        std::vector<std::uint32_t> targets; ///< where the states that take a child lead
        std::vector<std::uint32_t> seen;    ///< per state: the step that reached it last
        std::uint32_t step = 0;
    };

    /// Reads the children one by one; `ownNamespace` is the namespace that children with an
    /// empty namespace belong to. A run uses its Scratch until the next run starts on it.
    class Run {
    public:
        /// Takes the next child (`namespaceURI` empty for the parent's own namespace); false
        /// when no path through the model takes it, and the run is over.
        bool take(std::string_view namespaceURI, std::string_view localName);
        /// True when the children taken so far make a whole content.
        bool complete() const;

    private:
        friend class ContentAutomaton;
        Run(const ContentAutomaton& automaton, std::string_view ownNamespace, Scratch& scratch);
        /// Follows the free moves from the states pending: the states that take a child, and
        /// the end, become the active ones.
        void settle();

        /// The states that `targets` lead to (the precomputed ones of a single target, else
        /// those settle() finds), which become the active ones.
        void reach(const std::uint32_t* targets, std::size_t count);

        const ContentAutomaton& m_automaton;
        std::string_view m_ownNamespace;
        Scratch& m_scratch;
        /// The states reached by the children taken: the automaton's own list of one state's
        /// reach, or the scratch's.
        const std::uint32_t* m_active = nullptr;
        std::size_t m_activeCount = 0;
    };

    Run start(std::string_view ownNamespace, Scratch& scratch) const {
        return Run(*this, ownNamespace, scratch);
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct State {
        const SchemaName* element = nullptr; ///< the child this state takes; nullptr: none
        std::uint32_t taken = kNone;         ///< where a child taken leads
        std::vector<std::uint32_t> free;     ///< where it leads without a child
    };

    /// Where the reach of a state stands in m_reached; kNone as offset: not worked out in
    /// advance, as for states that lead to more than kMostReached others.
    struct Reach {
        std::uint32_t offset = kNone;
        std::uint32_t count = 0;
    };
    /// Up to how many states the reach of one state is worked out in advance, and how many
    /// states finding it may visit: bounds on what a model of many particles costs to compile.
    static constexpr std::size_t kMostReached = 32;
    static constexpr std::size_t kMostVisited = 256;

    std::uint32_t add();
    /// Works out in advance the reach of the start and of every state a child leads to.
    void precomputeReach();
    /// The state from which `particle` (with its occurrence) is read, ending in `out`.
    std::uint32_t build(const Particle& particle, std::uint32_t out);
    /// As build(), for one occurrence.
    std::uint32_t buildOnce(const Particle& particle, std::uint32_t out);

    std::vector<State> m_states;
    /// Per state, its reach when worked out in advance (the states that take a child, and the
    /// end, that free moves lead to from it).
    std::vector<Reach> m_reach;
    std::vector<std::uint32_t> m_reached;
    std::uint32_t m_start = kNone;
    std::uint32_t m_end = kNone;
};

} // namespace platform::xml
