#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>
#include <string>

namespace orvel::test {

// Writes a fixture file whole, making its folder first; a failure fails the
// calling test.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QVERIFY2(file.write(bytes) == bytes.size(), qPrintable(path));
}

inline void writeFile(const QString &path, const std::string &bytes)
{
    writeFile(path, QByteArray::fromStdString(bytes));
}

inline void writeFile(const QString &path, const char *text)
{
    writeFile(path, QByteArray(text));
}

} // namespace orvel::test
