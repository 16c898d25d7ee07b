#include "platform/xml/ContentAutomaton.h"

namespace platform::xml {

ContentAutomaton::ContentAutomaton(const Particle& model) {
    m_end = add();
    m_start = build(model, m_end);
}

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
            const auto entry = build(child, out);
            m_states[choice].free.push_back(entry);
        }
        return choice;
    }
    case ParticleOrder::Many: {
        // Any of the children, in any order and number.
        const auto hub = add();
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

ContentAutomaton::Run::Run(const ContentAutomaton& automaton, std::string_view ownNamespace)
    : m_automaton(automaton), m_ownNamespace(ownNamespace), m_seen(automaton.m_states.size(), 0) {
    m_pending.push_back(automaton.m_start);
    settle();
}

void ContentAutomaton::Run::settle() {
    // Each state once per step, also where free moves make a loop.
    m_active.clear();
    while (!m_pending.empty()) {
        const auto at = m_pending.back();
        m_pending.pop_back();
        if (m_seen[at] == m_step)
            continue;
        m_seen[at] = m_step;
        const auto& state = m_automaton.m_states[at];
        if (state.element || at == m_automaton.m_end)
            m_active.push_back(at);
        m_pending.insert(m_pending.end(), state.free.begin(), state.free.end());
    }
}

bool ContentAutomaton::Run::take(std::string_view namespaceURI, std::string_view localName) {
    for (const auto at : m_active) {
        const auto& state = m_automaton.m_states[at];
        const auto* wanted = state.element;
        if (wanted && wanted->localName == localName &&
            (wanted->namespaceURI == namespaceURI ||
             (namespaceURI.empty() && wanted->namespaceURI == m_ownNamespace)))
            m_pending.push_back(state.taken);
    }
    if (m_pending.empty())
        return false;
    ++m_step;
    settle();
    return true;
}

bool ContentAutomaton::Run::complete() const {
    for (const auto at : m_active)
        if (at == m_automaton.m_end)
            return true;
    return false;
}

} // namespace platform::xml
