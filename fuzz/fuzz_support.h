#pragma once

// Shared by the libFuzzer targets: each target feeds the bytes to the decoders
// that outside hosts or hand-edited files reach, accepts the failures those
// decoders declare, and lets anything else (a crash, a sanitizer report, an
// undeclared exception) end the run.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace orvel::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    // A real copy: decoders may keep views into it, and simdjson reads past the
    // end only into padding it adds itself.
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline std::string_view view(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

// A fixed clock keeps every run reproducible.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0));
}

template <typename... Allowed>
struct Allow;

template <>
struct Allow<> {
    template <typename F>
    static void run(F &work) { work(); }
};

template <typename First, typename... Rest>
struct Allow<First, Rest...> {
    template <typename F>
    static void run(F &work)
    {
        try {
            Allow<Rest...>::run(work);
        } catch (const First &) {
        }
    }
};

// Runs `work`, letting only the listed exception types pass.
template <typename... Allowed, typename F>
void allowing(F &&work)
{
    Allow<Allowed...>::run(work);
}

[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace orvel::fuzz
