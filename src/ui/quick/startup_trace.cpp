/*
 * Writes start-up timing lines when the environment variable is set. Three atomic flags ensure
 * that the first frame, and the first frame after a list load, are each marked once from the
 * render thread.
 */
#include "startup_trace.h"

#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace orvel::StartupTrace {

namespace {

std::atomic<bool> g_frameSeen{false};
std::atomic<bool> g_listPending{false};
std::atomic<bool> g_listDone{false};

} // namespace

bool enabled()
{
    // Read once, on the first call; later changes to the environment are ignored.
    static const bool on = !qEnvironmentVariableIsEmpty("ORVEL_STARTUP_TRACE");
    return on;
}

void mark(const char *what)
{
    if (!enabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "orvel-startup %s %lld\n", what,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

void watch(QQuickWindow *window)
{
    if (!enabled() || !window)
        return;
    // Swapped on the render thread: marked there, at the moment it happens.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (!g_frameSeen.exchange(true))
                mark("first-frame");
            if (g_listPending.exchange(false))
                mark("first-list");
        },
        Qt::DirectConnection);
}

void listLoaded()
{
    if (!enabled() || g_listDone.exchange(true))
        return;
    // This only arms the flag; the next swapped frame writes first-list and clears it.
    g_listPending = true;
}

} // namespace orvel::StartupTrace
