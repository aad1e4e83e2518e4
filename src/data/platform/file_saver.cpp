#include "file_saver.h"

#include "network_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <QCoroNetworkReply>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

namespace {

constexpr qsizetype kMaxNameBytes = 200;
constexpr qsizetype kMaxExtensionBytes = 16;
constexpr int kMaxNumber = 9999;

DownloadError fail(const QString &text)
{
    return DownloadError(text.toStdString());
}

bool removable(QChar c)
{
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Cuts text to at most maxBytes of UTF-8 without splitting a character.
QString cutToBytes(const QString &text, qsizetype maxBytes)
{
    QString out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString ch = pair ? text.mid(i, 2) : text.mid(i, 1);
        const qsizetype n = ch.toUtf8().size();
        if (bytes + n > maxBytes)
            break;
        out += ch;
        bytes += n;
        if (pair)
            ++i;
    }
    return out;
}

// Renames without ever replacing what is at `to` (a file, a folder or a
// symbolic link, dangling or not); false with errno EEXIST when it is taken.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails when the name is taken.
    if (::link(src.constData(), dst.constData()) == 0) {
        ::unlink(src.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // No hard links either (FAT on a USB stick): check, then rename.
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(src.constData(), dst.constData()) == 0;
}

// The temporary file of one download; removed unless it has been renamed.
class PartFile {
public:
    explicit PartFile(const QString &folder)
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QString name = QStringLiteral(".orvel-%1.part")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
            m_file.setFileName(folder + QLatin1Char('/') + name);
            // NewOnly: never an existing file, never through a symbolic link.
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return;
            if (m_file.exists())
                continue;
            break;
        }
        throw fail(QStringLiteral("cannot write in the download folder ") + folder + QStringLiteral(": ") +
                   m_file.errorString());
    }
    ~PartFile()
    {
        if (m_file.isOpen())
            m_file.close();
        if (!m_kept)
            QFile::remove(m_file.fileName());
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    QFile &file() { return m_file; }
    void keep() { m_kept = true; }

private:
    QFile m_file;
    bool m_kept = false;
};

QCoro::Task<QString> saveInto(QUrl url, QString fileName, std::shared_ptr<DownloadHandle> handle, QString folder,
                              std::chrono::milliseconds stallTimeout)
{
    if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        throw fail(QStringLiteral("only https addresses are downloaded: ") + url.toString());
    if (folder.isEmpty())
        folder = FileSaver::downloadFolder();
    if (!QDir().mkpath(folder))
        throw fail(QStringLiteral("cannot make the download folder ") + folder);
    folder = QDir(folder).canonicalPath();
    if (folder.isEmpty())
        throw fail(QStringLiteral("the download folder cannot be used"));
    const QString name = FileSaver::plainFileName(fileName);
    if (handle->isCancelled())
        throw DownloadCancelled();

    PartFile part(folder);
    QNetworkRequest request(url);
    // Qt's transfer time-out counts from the last byte received, not from the start.
    request.setTransferTimeout(int(stallTimeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Bytes as sent, so the announced length can be checked against them.
    request.setRawHeader("Accept-Encoding", "identity");

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(NetworkAccess::instance().get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *r = reply.get();
    qint64 written = 0;
    QString writeError;
    QObject::connect(handle.get(), &DownloadHandle::cancelRequested, r, &QNetworkReply::abort);
    QObject::connect(r, &QNetworkReply::downloadProgress, handle.get(), &DownloadHandle::progress);
    QObject::connect(r, &QNetworkReply::readyRead, r, [&part, &written, &writeError, r] {
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299 || !writeError.isEmpty()) {
            r->readAll(); // an error page or a redirect body is not the file
            return;
        }
        const QByteArray chunk = r->readAll();
        if (part.file().write(chunk) != chunk.size()) {
            writeError = part.file().errorString();
            r->abort();
            return;
        }
        written += chunk.size();
    });

    if (!r->isFinished())
        co_await r;
    // Nothing more may reach the locals above once this frame moves on.
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    QObject::disconnect(handle.get(), &DownloadHandle::cancelRequested, r, nullptr);
    if (r->bytesAvailable() > 0 && writeError.isEmpty()) {
        const QByteArray rest = r->readAll();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status <= 299) {
            if (part.file().write(rest) != rest.size())
                writeError = part.file().errorString();
            else
                written += rest.size();
        }
    }

    const QString where = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    if (handle->isCancelled())
        throw DownloadCancelled();
    if (!writeError.isEmpty())
        throw fail(QStringLiteral("cannot write the file: ") + writeError);
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r->error() != QNetworkReply::NoError && status == 0) {
        const QString reason = r->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("nothing received for %1 ms").arg(stallTimeout.count())
                                   : r->errorString();
        throw fail(QStringLiteral("request failed: ") + where + QStringLiteral(": ") + reason);
    }
    if (status < 200 || status > 299)
        throw fail(QStringLiteral("request failed: ") + where + QStringLiteral(": status ") + QString::number(status));
    if (r->error() != QNetworkReply::NoError)
        throw fail(QStringLiteral("transfer broken off: ") + where + QStringLiteral(": ") + r->errorString());
    const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != written)
        throw fail(QStringLiteral("transfer broken off: ") + where + QStringLiteral(": %1 of %2 bytes")
                                                                       .arg(written)
                                                                       .arg(announced.toLongLong()));
    if (!part.file().flush())
        throw fail(QStringLiteral("cannot write the file: ") + part.file().errorString());
    part.file().close();

    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString target = folder + QLatin1Char('/') + FileSaver::numberedName(name, n);
        if (renameNoReplace(part.file().fileName(), target)) {
            part.keep();
            co_return target;
        }
        if (errno != EEXIST)
            throw fail(QStringLiteral("cannot store ") + target + QStringLiteral(": ") +
                       QString::fromLocal8Bit(std::strerror(errno)));
    }
    throw fail(QStringLiteral("no free file name for ") + name + QStringLiteral(" in ") + folder);
}

} // namespace

void DownloadHandle::cancel()
{
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    emit cancelRequested();
}

QString FileSaver::downloadFolder()
{
    const QString configured = qEnvironmentVariable("ORVEL_DOWNLOAD_DIR");
    if (!configured.isEmpty())
        return configured;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

QString FileSaver::plainFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (!removable(c))
            out += c;
    }
    while (out.contains(QStringLiteral("..")))
        out.remove(QStringLiteral(".."));
    out = out.trimmed();
    if (out.toUtf8().size() > kMaxNameBytes) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 ? out.mid(dot) : QString();
        if (!extension.isEmpty() && extension.toUtf8().size() <= kMaxExtensionBytes)
            out = cutToBytes(out.left(dot), kMaxNameBytes - extension.toUtf8().size()).trimmed() + extension;
        else
            out = cutToBytes(out, kMaxNameBytes).trimmed();
    }
    if (out.isEmpty() || out == QLatin1String("."))
        return QStringLiteral("audio.mp3");
    return out;
}

QString FileSaver::numberedName(const QString &name, int n)
{
    if (n <= 0)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString number = QStringLiteral(" (%1)").arg(n);
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

QCoro::Task<QString> FileSaver::save(QUrl url, QString fileName, std::shared_ptr<DownloadHandle> handle, QString folder,
                                     std::chrono::milliseconds stallTimeout)
{
    if (!handle)
        handle = std::make_shared<DownloadHandle>();
    try {
        auto task = saveInto(std::move(url), std::move(fileName), handle, std::move(folder), stallTimeout);
        QString path = co_await std::move(task);
        handle->m_finished = true;
        emit handle->done(path);
        co_return path;
    } catch (const DownloadCancelled &) {
        handle->m_finished = true;
        emit handle->cancelled();
        throw;
    } catch (const std::exception &e) {
        handle->m_finished = true;
        emit handle->failed(QString::fromUtf8(e.what()));
        throw;
    }
}

} // namespace orvel
