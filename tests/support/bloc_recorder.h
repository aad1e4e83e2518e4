#pragma once

#include "platform/bloc.h"

#include <QStringList>
#include <vector>

namespace orvel::test {

// Every state a container shows, the initial one first.
class BlocRecorder {
public:
    explicit BlocRecorder(BlocBase &bloc)
    {
        m_states.push_back(bloc.currentState());
        bloc.observe([this](const BlocBase::StatePtr &state) { m_states.push_back(state); });
    }
    [[nodiscard]] QStringList kinds() const
    {
        QStringList out;
        for (const auto &s : m_states)
            out << s->kind();
        return out;
    }
    // The last state ends a request (Loaded or Error).
    [[nodiscard]] bool settled() const
    {
        const QString last = m_states.back()->kind();
        return last.endsWith("Loaded") || last.endsWith("Error");
    }
    [[nodiscard]] const std::vector<BlocBase::StatePtr> &states() const { return m_states; }

private:
    std::vector<BlocBase::StatePtr> m_states;
};

} // namespace orvel::test
