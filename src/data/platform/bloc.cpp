/*
 * Implements BlocBase's observer list and state emission; observers get increasing ids starting at
 * 1.
 */
#include "bloc.h"

#include "console.h"

#include <algorithm>

namespace orvel {

int BlocBase::observe(Observer observer)
{
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void BlocBase::unobserve(int id)
{
    std::erase_if(m_observers, [id](const auto &entry) { return entry.first == id; });
}

void BlocBase::emitState(StatePtr state)
{
    // After close, states are neither stored nor sent, so currentState keeps the last one emitted.
    if (m_closed)
        return;
    m_state = std::move(state);
    // Copy: an observer may unsubscribe (or close the container) while being told.
    const auto observers = m_observers;
    // Every observer gets this same state, even if one of them emits another in the meantime.
    const StatePtr current = m_state;
    for (const auto &entry : observers)
        entry.second(current);
}

void BlocBase::reportEscaped(const BlocBase &bloc, std::exception_ptr error)
{
    console(QStringLiteral("a handler failed past its container (state ") + bloc.currentState()->kind() +
            QStringLiteral("): ") + describeError(error));
}

} // namespace orvel
