#pragma once

class QQuickWindow;

namespace orvel {

// Start-up marks for the start-up measurement (bench/startup.py), off unless
// ORVEL_STARTUP_TRACE is set. Each mark is one plain line on stderr with the
// CLOCK_MONOTONIC time in nanoseconds, which the measuring script compares
// with its own clock at spawn:
//   orvel-startup main <ns>          main() entered
//   orvel-startup qml-load <ns>      the QML load begins (the window and its first page)
//   orvel-startup qml-loaded <ns>    the QML load has returned
//   orvel-startup first-frame <ns>   the window's first frame swapped
//   orvel-startup first-list <ns>    the first frame swapped after the first
//                                    catalogue list loaded with rows
namespace StartupTrace {

[[nodiscard]] bool enabled();
// Watches the window's swapped frames; nothing when the trace is off.
void watch(QQuickWindow *window);
// A catalogue list has loaded rows (the first one counts).
void listLoaded();
// Writes "orvel-startup <what> <now in ns>" on stderr (nothing when the trace is off).
void mark(const char *what);

} // namespace StartupTrace

} // namespace orvel
