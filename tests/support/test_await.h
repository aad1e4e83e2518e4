#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>

#include <QCoroTask>

namespace orvel::test {

// Runs a task to its end in a nested event loop and rethrows its exception
// (QCoro's own waitFor never returns when the task throws).
template <typename T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [](QCoro::Task<T> t, QEventLoop &l, bool &d, std::exception_ptr &e, auto &r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                r.emplace(true);
            } else {
                r.emplace(co_await t);
            }
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    };
    runner(std::move(task), loop, done, error, result);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace orvel::test
