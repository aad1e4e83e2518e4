/*
 * Redirects file descriptor 2 into a temporary file from construction until finish(), which
 * restores it and returns what was written.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace orvel::test {

// Collects what the code under test writes to stderr (its console lines).
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        // Flushing first keeps earlier buffered output on the real stderr.
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    ~StderrCapture()
    {
        // finish() sets m_saved to -1, so the destructor restores stderr only when finish() was
        // not already called.
        if (m_saved >= 0)
            finish();
    }
    QString finish()
    {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace orvel::test
