#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace orvel::test {

// A real mp3 of `seconds` of tone (sox + lame), for tests of the real player.
inline QByteArray makeMp3(double seconds, int frequency = 440)
{
    QTemporaryDir dir;
    const QString wav = dir.path() + "/t.wav";
    const QString mp3 = dir.path() + "/t.mp3";
    QProcess sox;
    sox.start("sox", {"-n", "-r", "22050", "-c", "1", wav, "synth", QString::number(seconds), "sine",
                      QString::number(frequency)});
    sox.waitForFinished(30000);
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "64", wav, mp3});
    lame.waitForFinished(30000);
    QFile f(mp3);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace orvel::test
