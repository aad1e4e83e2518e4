#pragma once

namespace orvel {

// SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal) quit the
// application the normal way, so what is saved at quit is saved.
void quitOnTerminationSignals();

} // namespace orvel
