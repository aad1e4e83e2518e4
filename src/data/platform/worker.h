#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroFuture>
#include <QCoroTask>

namespace orvel {

// Runs a pure function on the global thread pool and hands its result (or its
// exception) back to the awaiting coroutine on the caller's thread. The function
// must own everything it touches: it shares no state with the UI thread.
template <typename F, typename R = std::invoke_result_t<F>>
QCoro::Task<R> runOnWorker(F fn)
{
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    // The outcome travels behind a pointer: a future hands out copies of its
    // result, and copying a large list on the UI thread is the very wait this
    // worker exists to avoid.
    auto future = QtConcurrent::run([fn = std::move(fn)]() mutable {
        auto out = std::make_shared<Outcome>();
        try {
            out->value.emplace(fn());
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    });
    std::shared_ptr<Outcome> out = co_await future;
    if (out->error)
        std::rethrow_exception(out->error);
    co_return std::move(*out->value);
}

} // namespace orvel
