#pragma once

#include <QString>
#include <exception>

namespace orvel {

// Plain diagnostic line on stderr: no levels, no log file.
void console(const QString &line);

// The message of a caught exception, for console lines.
QString describeError(std::exception_ptr error);

} // namespace orvel
