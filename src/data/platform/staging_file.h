#pragma once

#include <QString>
#include <optional>

namespace orvel {

// The hidden file that holds a download's bytes until all of them are there:
// ".<name>.orvel-part" directly in the download folder. It outlives a quit so
// the download can go on at the next start; only a complete file is given its
// name. Writes go straight to the file descriptor, so a full disk is seen at
// the write that meets it (no buffer hides it until later).
class StagingFile {
public:
    // A new staging file for `name` in `folder` (canonical): ".<name>.orvel-part",
    // or ".<name> (1).orvel-part" … while that is taken. Never opens an
    // existing file or goes through a symbolic link. Throws DownloadError.
    [[nodiscard]] static StagingFile create(const QString &folder, const QString &name);

    // The staging file a kept record names, opened to append; nullopt when it
    // is gone, is not a regular file, or is not a staging file directly in
    // `folder` (a record never leads anywhere else).
    [[nodiscard]] static std::optional<StagingFile> reopen(const QString &folder, const QString &path);

    // ".<anything>.orvel-part"
    [[nodiscard]] static bool isStagingName(const QString &fileName);

    // The bytes free for an unprivileged writer on the file system of `folder`,
    // or nullopt when that cannot be told.
    [[nodiscard]] static std::optional<qint64> freeBytes(const QString &folder);

    StagingFile(StagingFile &&other) noexcept;
    StagingFile &operator=(StagingFile &&other) noexcept;
    StagingFile(const StagingFile &) = delete;
    StagingFile &operator=(const StagingFile &) = delete;
    // Closes; the file stays.
    ~StagingFile();

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] qint64 size() const { return m_size; }

    // Appends all of data; false (errno set: ENOSPC, EDQUOT, EIO …) when it
    // could not, in which case the file may hold part of it.
    [[nodiscard]] bool append(const char *data, qint64 length);
    // Back to empty; false with errno set.
    [[nodiscard]] bool truncate();
    // Writes what the system holds to the disk and closes; false with errno set.
    [[nodiscard]] bool finish();
    // Closes and deletes the file.
    void remove();

    // Closes and renames the file to `name` in its folder, or to "name (1)",
    // "name (2)" … when taken, never replacing anything. Returns the new path.
    // Throws DownloadError.
    QString promote(const QString &name);

private:
    StagingFile(int fd, QString folder, QString path, qint64 size);
    void close();

    int m_fd = -1;
    QString m_folder;
    QString m_path;
    qint64 m_size = 0;
};

} // namespace orvel
