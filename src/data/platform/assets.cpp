/*
 * Finds the shipped assets folder and reads files from it, either synchronously or as a task run
 * on the worker. When no candidate folder exists, directory() still returns the "assets" folder
 * beside the binary, so a later read fails with an AssetError naming the file.
 */
#include "assets.h"

#include "json_reader.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvel {

QString Assets::directory()
{
    const QString fromEnv = qEnvironmentVariable("ORVEL_ASSETS_DIR");
    // The variable is used only when set and non-empty; a relative value is made absolute.
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {bin + QStringLiteral("/assets"), bin + QStringLiteral("/../share/orvel/assets"),
                                     bin + QStringLiteral("/../assets")}) {
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).absolutePath();
    }
    return QDir(bin + QStringLiteral("/assets")).absolutePath();
}

QString Assets::path(const QString &name)
{
    QString rel = name;
    // mid(7) drops the seven characters of "assets/", so "assets/x.json" and "x.json" map to the
    // same file.
    if (rel.startsWith(QStringLiteral("assets/")))
        rel = rel.mid(7);
    return directory() + QLatin1Char('/') + rel;
}

QByteArray Assets::readNow(const QString &name)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        throw AssetError(("cannot read asset " + name + ": " + file.errorString()).toStdString());
    // One read of the known size: readAll grows its buffer step by step.
    const qint64 size = file.size();
    // Room for the JSON parser's padding, so shipped lists parse in place.
    QByteArray bytes;
    bytes.reserve(size + kJsonPadding);
    bytes.resize(size);
    // A short read also fails, so a truncated array is never returned.
    if (file.read(bytes.data(), size) != size)
        throw AssetError(("cannot read asset " + name + ": " + file.errorString()).toStdString());
    return bytes;
}

QCoro::Task<QByteArray> Assets::read(QString name)
{
    auto read = [name]() { return readNow(name); };
    auto task = runOnWorker(std::move(read));
    QByteArray bytes = co_await std::move(task);
    co_return bytes;
}

} // namespace orvel
