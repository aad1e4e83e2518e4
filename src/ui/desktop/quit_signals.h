#pragma once

#include <QCoreApplication>
#include <functional>

namespace orvel {

// SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal) quit the
// application the normal way (through `quit`), so what is saved at quit is saved.
void quitOnTerminationSignals(std::function<void()> quit = &QCoreApplication::quit);

} // namespace orvel
