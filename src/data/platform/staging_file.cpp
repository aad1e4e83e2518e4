/*
 * Manages a download's hidden staging file through raw POSIX calls. create takes the first free
 * numbered name with O_EXCL, and reopen accepts only a regular staging file directly in the
 * folder. append writes straight through the descriptor, finish syncs and closes, and promote
 * renames to the first free final name without replacing anything. Each object owns one
 * descriptor: it can be moved but not copied, and it is closed on destruction while the file
 * stays. Once promote succeeds, m_path is empty, so a later remove deletes nothing.
 */
#include "staging_file.h"

#include "download_error.h"
#include "file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvel {

namespace {

const QString kSuffix = QStringLiteral(".orvel-part");
// Numbers 0 through 9999 are tried, so create and promote give up after 10000 taken names.
constexpr int kMaxNumber = 9999;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames without ever replacing what is at `to` (a file, a folder or a
// symbolic link, dangling or not); false with errno EEXIST when it is taken.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    // RENAME_NOREPLACE checks and renames in one call. EINVAL or ENOSYS means the kernel or file
    // system lacks the flag, so the fallbacks below are tried.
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
    // lstat, not stat, so a dangling symbolic link at the target still counts as taken.
    if (::lstat(dst.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(src.constData(), dst.constData()) == 0;
}

} // namespace

StagingFile::StagingFile(int fd, QString folder, QString path, qint64 size)
    : m_fd(fd), m_folder(std::move(folder)), m_path(std::move(path)), m_size(size)
{
}

// The source's descriptor becomes -1, so its destructor closes nothing.
StagingFile::StagingFile(StagingFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_folder(std::move(other.m_folder)), m_path(std::move(other.m_path)),
      m_size(other.m_size)
{
}

StagingFile &StagingFile::operator=(StagingFile &&other) noexcept
{
    if (this != &other) {
        // This object's own descriptor is closed first, so it is not leaked when replaced.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_folder = std::move(other.m_folder);
        m_path = std::move(other.m_path);
        m_size = other.m_size;
    }
    return *this;
}

StagingFile::~StagingFile()
{
    close();
}

void StagingFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool StagingFile::isStagingName(const QString &fileName)
{
    // At least one character must sit between the leading dot and the suffix. ".x.orvel-part" (13
    // characters) passes; "..orvel-part" (12) does not.
    return fileName.size() > 1 + kSuffix.size() && fileName.startsWith(QLatin1Char('.')) &&
           fileName.endsWith(kSuffix) && !fileName.contains(QLatin1Char('/'));
}

StagingFile StagingFile::create(const QString &folder, const QString &name)
{
    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString path = folder + QStringLiteral("/.") + FileSaver::numberedName(name, n) + kSuffix;
        // O_EXCL: never an existing file, never through a symbolic link.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0)
            return StagingFile(fd, folder, path, 0);
        // Only a taken name moves on to the next number. Any other open failure throws at once.
        if (errno != EEXIST)
            throw DownloadError(QStringLiteral("cannot write in the download folder ") + folder + QStringLiteral(": ") +
                                systemError());
    }
    throw DownloadError(QStringLiteral("no free staging name for ") + name + QStringLiteral(" in ") + folder);
}

std::optional<StagingFile> StagingFile::reopen(const QString &folder, const QString &path)
{
    const QFileInfo info(path);
    // Comparing canonical folders refuses a recorded path that leads elsewhere through a link or
    // "..".
    if (!isStagingName(info.fileName()) || QDir(info.absolutePath()).canonicalPath() != QDir(folder).canonicalPath())
        return std::nullopt;
    const QString inside = QDir(folder).canonicalPath() + QLatin1Char('/') + info.fileName();
    // The file is opened by its name inside the canonical folder, not by the recorded path as
    // given.
    const int fd = ::open(QFile::encodeName(inside).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // The check runs on the descriptor just opened, so anything but a regular file is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // m_size starts at the file's present length, so appends and the size both continue from
    // there.
    return StagingFile(fd, QDir(folder).canonicalPath(), inside, qint64(st.st_size));
}

std::optional<qint64> StagingFile::freeBytes(const QString &folder)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    // f_bavail counts blocks free to unprivileged users, and f_frsize is the block size. For
    // example, 1000 blocks of 4096 bytes give 4096000.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool StagingFile::append(const char *data, qint64 length)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    while (length > 0) {
        // write may take fewer bytes than asked. The loop advances data and length by what was
        // written, and restarts after EINTR.
        const ssize_t n = ::write(m_fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes is taken as a full disk, so the loop cannot spin forever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        length -= n;
        m_size += n;
    }
    return true;
}

bool StagingFile::truncate()
{
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        return false;
    // The size is reset only after ftruncate succeeds. With O_APPEND, the next write lands at
    // offset 0.
    m_size = 0;
    return true;
}

bool StagingFile::finish()
{
    if (m_fd < 0)
        return true;
    // The file gets its name only once its bytes are on the disk.
    const bool synced = ::fsync(m_fd) == 0 || errno == EINVAL;
    // errno is saved because close may overwrite it; the caller sees the sync error.
    const int saved = errno;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced)
        errno = saved;
    return synced && closed;
}

void StagingFile::remove()
{
    close();
    // After promote the path is empty, so the promoted file is never unlinked.
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

QString StagingFile::promote(const QString &name)
{
    close();
    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString target = m_folder + QLatin1Char('/') + FileSaver::numberedName(name, n);
        if (renameNoReplace(m_path, target)) {
            // No longer ours to remove.
            m_path.clear();
            return target;
        }
        // Only a taken target moves on. Any other error throws, keeping m_path, so the staging
        // file can still be removed.
        if (errno != EEXIST)
            throw DownloadError(QStringLiteral("cannot store ") + target + QStringLiteral(": ") + systemError());
    }
    throw DownloadError(QStringLiteral("no free file name for ") + name + QStringLiteral(" in ") + m_folder);
}

} // namespace orvel
