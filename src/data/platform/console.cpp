/*
 * Writes diagnostic lines to stderr as UTF-8 and turns a caught exception into its message.
 */
#include "console.h"

#include <cstdio>

namespace orvel {

void console(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace orvel

namespace orvel {

QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Exceptions not derived from std::exception carry no message, hence the fixed text.
        return QStringLiteral("unknown failure");
    }
}

} // namespace orvel
