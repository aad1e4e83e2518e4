#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Base of every state a container emits. States are immutable and compared by
// identity: emitting a state equal to the current one still tells observers.
class BlocState {
public:
    virtual ~BlocState() = default;
    [[nodiscard]] virtual QString kind() const = 0;
};

// A state container: holds a current state, accepts events whose handlers start
// at once (never queued, never cancelled), tells observers of every new state,
// and drops emissions once closed. Always made through std::make_shared, since a
// running handler keeps its container alive until it ends.
class BlocBase : public std::enable_shared_from_this<BlocBase> {
public:
    using StatePtr = std::shared_ptr<const BlocState>;
    using Observer = std::function<void(const StatePtr &)>;

    virtual ~BlocBase() = default;
    BlocBase(const BlocBase &) = delete;
    BlocBase &operator=(const BlocBase &) = delete;

    [[nodiscard]] StatePtr currentState() const { return m_state; }
    int observe(Observer observer);
    void unobserve(int id);
    void close() { m_closed = true; }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    // Handlers started and not yet ended; 0 once the container has settled.
    [[nodiscard]] int runningHandlers() const { return m_running; }

protected:
    explicit BlocBase(StatePtr initial) : m_state(std::move(initial)) {}

    void emitState(StatePtr state);

    // Starts a handler now; the container stays alive until the handler ends.
    // Handlers catch their own failures; anything that still escapes one is
    // written to the console here instead of vanishing with the task.
    template <typename Fn>
    void spawn(Fn handler)
    {
        auto keepAlive = shared_from_this();
        ++m_running;
        [](std::shared_ptr<BlocBase> self, Fn fn) -> QCoro::Task<> {
            try {
                auto task = fn();
                co_await std::move(task);
            } catch (...) {
                reportEscaped(*self, std::current_exception());
            }
            --self->m_running;
        }(std::move(keepAlive), std::move(handler));
    }

private:
    static void reportEscaped(const BlocBase &bloc, std::exception_ptr error);

    StatePtr m_state;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserverId = 1;
    bool m_closed = false;
    int m_running = 0;
};

template <typename S>
class Bloc : public BlocBase {
public:
    [[nodiscard]] std::shared_ptr<const S> state() const
    {
        return std::static_pointer_cast<const S>(currentState());
    }

protected:
    explicit Bloc(std::shared_ptr<const S> initial) : BlocBase(std::move(initial)) {}
};

// Declares a payload-free state class named after its kind.
#define ORVEL_SIMPLE_STATE(Name, Base)                                                                   \
    class Name : public Base {                                                                           \
    public:                                                                                              \
        [[nodiscard]] QString kind() const override { return QStringLiteral(#Name); }                    \
    };

} // namespace orvel
