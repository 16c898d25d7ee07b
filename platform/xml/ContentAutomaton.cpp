/*
 * Compiles a content model into numbered states and reads lists of children against them. build()
 * works from the end backwards: it gets the state that follows a particle and returns the one from
 * which the particle is read. precomputeReach() then stores where free moves lead from the states
 * a run can enter, and Run::take() steps from one set of active states to the next. Run::reach()
 * uses the stored lists where it can and falls back to settle() on the scratch buffers.
 */
#include "platform/xml/ContentAutomaton.h"

#include <algorithm>

namespace platform::xml {

// The states point at the names inside `model`, so the model must outlive the automaton and stay
// in place. The end comes first because build() needs a target, and the reach last because it
// needs all the states.
ContentAutomaton::ContentAutomaton(const Particle& model) {
    m_end = add();
    m_start = build(model, m_end);
    precomputeReach();
}

void ContentAutomaton::precomputeReach() {
    m_reach.assign(m_states.size(), Reach{});
    // Marked with the state being worked out, so the marks need no clearing between one search and
    // the next.
    std::vector<std::uint32_t> seen(m_states.size(), kNone);
    std::vector<std::uint32_t> pending;
    std::vector<std::uint32_t> reached;
    std::vector<bool> tried(m_states.size(), false);
    const auto workOut = [&](std::uint32_t from) {
        // Several elements may lead to the same state; its list is stored once.
        if (tried[from])
            return;
        tried[from] = true;
        // As Run::settle() follows the free moves, stopping where the reach grows too large.
        pending.assign(1, from);
        reached.clear();
        std::size_t visited = 0;
        while (!pending.empty()) {
            const auto at = pending.back();
            pending.pop_back();
            if (seen[at] == from)
                continue;
            seen[at] = from;
            const auto& state = m_states[at];
            if (state.element || at == m_end)
                reached.push_back(at);
            // Giving up leaves the offset at kNone, which sends Run::reach() to settle() for this
            // state. Nothing has been added to m_reached yet.
            if (++visited > kMostVisited || reached.size() > kMostReached)
                return;
            pending.insert(pending.end(), state.free.begin(), state.free.end());
        }
        m_reach[from] = {static_cast<std::uint32_t>(m_reached.size()),
                         static_cast<std::uint32_t>(reached.size())};
        m_reached.insert(m_reached.end(), reached.begin(), reached.end());
    };
    // A run asks for the reach of a single state only for the start or for where an element leads,
    // so other states need no list.
    workOut(m_start);
    for (const auto& state : m_states)
        if (state.element)
            workOut(state.taken);
}

// Adding may move m_states, so callers hold indexes and not references across add() and build().
std::uint32_t ContentAutomaton::add() {
    m_states.emplace_back();
    return static_cast<std::uint32_t>(m_states.size() - 1);
}

std::uint32_t ContentAutomaton::build(const Particle& particle, std::uint32_t out) {
    std::uint32_t entry = kNone;
    if (particle.repeatable) {
        // After each occurrence: another one, or on.
        const auto again = add();
        entry = buildOnce(particle, again);
        m_states[again].free = {entry, out};
    } else {
        entry = buildOnce(particle, out);
    }
    if (!particle.optional)
        return entry;
    // For an optional and repeatable particle the skip state leads into the loop or past it, which
    // allows zero occurrences.
    const auto skip = add();
    m_states[skip].free = {entry, out};
    return skip;
}

std::uint32_t ContentAutomaton::buildOnce(const Particle& particle, std::uint32_t out) {
    if (particle.kind == Particle::Kind::Element) {
        const auto state = add();
        m_states[state].element = &particle.element;
        m_states[state].taken = out;
        return state;
    }
    switch (particle.order) {
    case ParticleOrder::Seq: {
        auto next = out;
        // Last child first: for a, b before `out`, b is built to end in `out` and a to end in b.
        // An empty sequence yields `out` itself.
        for (auto child = particle.children.rbegin(); child != particle.children.rend(); ++child)
            next = build(*child, next);
        return next;
    }
    case ParticleOrder::One: {
        // An empty choice takes nothing.
        const auto choice = add();
        if (particle.children.empty())
            m_states[choice].free.push_back(out);
        for (const auto& child : particle.children) {
            // Built before m_states is indexed, because building may move the states.
            const auto entry = build(child, out);
            m_states[choice].free.push_back(entry);
        }
        return choice;
    }
    case ParticleOrder::Many: {
        // Any of the children, in any order and number.
        const auto hub = add();
        // Leaving is possible at once, so the group also matches no child at all; every child
        // leads back to the hub.
        m_states[hub].free.push_back(out);
        for (const auto& child : particle.children) {
            const auto entry = build(child, hub);
            m_states[hub].free.push_back(entry);
        }
        return hub;
    }
    }
    return out;
}

ContentAutomaton::Run::Run(const ContentAutomaton& automaton, std::string_view ownNamespace,
                           Scratch& scratch)
    : m_automaton(automaton), m_ownNamespace(ownNamespace), m_scratch(scratch) {
    reach(&automaton.m_start, 1);
}

void ContentAutomaton::Run::reach(const std::uint32_t* targets, std::size_t count) {
    if (count == 1) {
        if (const auto& known = m_automaton.m_reach[*targets]; known.offset != kNone) {
            // Points straight into the automaton, whose lists stay put after construction, so the
            // common step copies nothing.
            m_active = m_automaton.m_reached.data() + known.offset;
            m_activeCount = known.count;
            return;
        }
    }
    auto& pending = m_scratch.pending;
    // `targets` may be the scratch's own list; settle() does not touch that one.
    pending.assign(targets, targets + count);
    settle();
    // Fetched after settle(), which may have moved the buffer while filling it.
    m_active = m_scratch.active.data();
    m_activeCount = m_scratch.active.size();
}

void ContentAutomaton::Run::settle() {
    auto& active = m_scratch.active;
    auto& pending = m_scratch.pending;
    auto& seen = m_scratch.seen;
    auto& step = m_scratch.step;
    // The marks only grow, as the scratch may have served a larger or smaller automaton before.
    if (seen.size() < m_automaton.m_states.size())
        seen.resize(m_automaton.m_states.size(), 0);
    // A step number no state holds yet: the marks of earlier steps, of this run or of any run
    // before it on the same scratch, count as unseen.
    if (++step == 0) {
        // After the counter wraps, old marks could equal new step numbers. Zero stays reserved for
        // "never reached".
        std::fill(seen.begin(), seen.end(), 0);
        step = 1;
    }
    // Each state once per step, also where free moves make a loop.
    active.clear();
    while (!pending.empty()) {
        const auto at = pending.back();
        pending.pop_back();
        if (seen[at] == step)
            continue;
        seen[at] = step;
        const auto& state = m_automaton.m_states[at];
        if (state.element || at == m_automaton.m_end)
            active.push_back(at);
        pending.insert(pending.end(), state.free.begin(), state.free.end());
    }
}

bool ContentAutomaton::Run::take(std::string_view namespaceURI, std::string_view localName) {
    // The states that take the child lead on: most models take a child in one way only.
    std::uint32_t first = kNone;
    auto& targets = m_scratch.targets;
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_activeCount; ++i) {
        const auto& state = m_automaton.m_states[m_active[i]];
        const auto* wanted = state.element;
        // An empty namespace matches a name that has none or one in the run's own namespace; any
        // other must match exactly.
        if (!wanted || wanted->localName != localName ||
            (wanted->namespaceURI != namespaceURI &&
             (!namespaceURI.empty() || wanted->namespaceURI != m_ownNamespace)))
            continue;
        // The list is filled only from the second match on. Duplicate targets do no harm, as
        // settle() visits a state once per step.
        if (count == 0) {
            first = state.taken;
        } else {
            if (count == 1)
                targets.assign(1, first);
            targets.push_back(state.taken);
        }
        ++count;
    }
    if (count == 0)
        return false;
    if (count == 1)
        reach(&first, 1);
    else
        reach(targets.data(), targets.size());
    return true;
}

bool ContentAutomaton::Run::complete() const {
    // The end is active when free moves alone lead to it from the last child taken.
    for (std::size_t i = 0; i < m_activeCount; ++i)
        if (m_active[i] == m_automaton.m_end)
            return true;
    return false;
}

} // namespace platform::xml
