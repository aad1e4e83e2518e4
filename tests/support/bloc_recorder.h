#pragma once

#include "platform/bloc.h"

#include <QStringList>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvel::test {

// Every state a container shows, the initial one first. Stops listening when
// it goes, so a container that outlives the test tells nobody.
class BlocRecorder {
public:
    explicit BlocRecorder(BlocBase &bloc) : m_bloc(bloc.weak_from_this())
    {
        m_states.push_back(bloc.currentState());
        m_observer = bloc.observe([this](const BlocBase::StatePtr &state) { m_states.push_back(state); });
    }
    ~BlocRecorder()
    {
        if (auto bloc = m_bloc.lock())
            bloc->unobserve(m_observer);
    }
    BlocRecorder(const BlocRecorder &) = delete;
    BlocRecorder &operator=(const BlocRecorder &) = delete;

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
    // Waits until the container settles; a container that never does fails the
    // test (the exception ends the test function before it reads half a result).
    void waitSettled(int timeoutMs = 5000) const
    {
        if (!QTest::qWaitFor([this] { return settled(); }, timeoutMs)) {
            QTest::qFail("container did not settle", __FILE__, __LINE__);
            throw std::runtime_error("container did not settle");
        }
    }
    [[nodiscard]] const std::vector<BlocBase::StatePtr> &states() const { return m_states; }

private:
    std::weak_ptr<BlocBase> m_bloc;
    int m_observer = 0;
    std::vector<BlocBase::StatePtr> m_states;
};

} // namespace orvel::test
