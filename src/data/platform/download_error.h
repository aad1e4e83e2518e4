#pragma once

#include <QString>
#include <stdexcept>

namespace orvel {

// A download that did not end in a stored file; the text says why.
class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DownloadError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Cancelled by the listener: nothing of it is kept.
class DownloadCancelled : public DownloadError {
public:
    DownloadCancelled() : DownloadError("download cancelled") {}
};

// Stopped by a quit: its staging file is kept so it can go on later.
class DownloadSuspended : public DownloadError {
public:
    DownloadSuspended() : DownloadError("download suspended") {}
};

// The download folder's file system is full; the partial data is removed.
class DiskFullError : public DownloadError {
public:
    DiskFullError() : DownloadError(QStringLiteral("磁盘空间不足")) {}
};

} // namespace orvel
