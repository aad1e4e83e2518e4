/*
 * Downloads one https address into a staging file in the download folder, then renames it under a
 * cleaned file name. FileSaver::save builds a TransferRecord and hands it to resume, which runs
 * run and settles the handle with the stored path or the exception. run checks the address and
 * folder, reopens or creates the staging file, then loops over attempt. Each attempt sends one
 * GET, ranged from the bytes already held, and turns the answer into a Verdict; run then stores
 * the file, throws, empties the file and starts over, or waits as the RetryPolicy says before
 * trying again. The record is mirrored into the handle through publish and heldMoved so it can be
 * kept and resumed later, and a stop request on the handle aborts the running reply and wakes a
 * pending wait.
 */
#include "file_saver.h"

#include "console.h"
#include "network_access.h"
#include "staging_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <QCoroNetworkReply>
#include <QCoroSignal>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace orvel {

namespace {

using Ms = std::chrono::milliseconds;

// Limit of a cleaned name in UTF-8 bytes; a 250-byte name ending ".mp3" keeps 196 bytes of stem
// plus the 4-byte extension.
constexpr qsizetype kMaxNameBytes = 200;
// Longer "extensions" are not kept apart when cutting; the whole name is cut instead.
constexpr qsizetype kMaxExtensionBytes = 16;

// Path separators and line-breaking characters are dropped so a name stays one line and cannot
// point into another folder.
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
    // Walks code points, a surrogate pair counting as one; "aé" with maxBytes 2 gives "a", as "é"
    // needs 2 bytes and 1 + 2 exceeds 2.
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

// Minutes only for whole minutes: 120000 ms gives "2 min", 90000 ms gives "90 s", 500 ms gives
// "500 ms".
QString spoken(Ms duration)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds >= 1)
        return QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 ms").arg(duration.count());
}

// What became of one request.
enum class Verdict { Complete, Retry, Restart, Fatal, DiskFull, Stopped };

// retryAfter is the wait a server asked for, 0 when none; only retryable statuses set it.
struct Outcome {
    Verdict verdict;
    QString reason;
    Ms retryAfter{0};
};

struct ContentRange {
    qint64 first = -1; // -1 in "bytes */N"
    qint64 last = -1;
    qint64 complete = -1; // -1 in "bytes a-b/*"
};

// Plain digits only, so signs, spaces and empty text are refused; at most 18 digits keeps the
// value below the qint64 limit.
std::optional<qint64> number(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// "bytes FIRST-LAST/COMPLETE", "bytes FIRST-LAST/*" or "bytes */COMPLETE".
std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes "))
        return std::nullopt;
    const QByteArray rest = value.mid(6).trimmed();
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    ContentRange r;
    const QByteArray span = rest.left(slash).trimmed();
    const QByteArray complete = rest.mid(slash + 1).trimmed();
    if (complete != "*") {
        const auto n = number(complete);
        if (!n)
            return std::nullopt;
        r.complete = *n;
    }
    if (span == "*")
        return r.complete >= 0 ? std::optional(r) : std::nullopt;
    const qsizetype dash = span.indexOf('-');
    const auto first = number(span.left(dash));
    const auto last = number(span.mid(dash + 1));
    // Refuses a missing or leading dash, an empty side, a reversed span and a last byte at or past
    // the length: "bytes 100-199/200" passes, "bytes 100-200/200" does not.
    if (dash <= 0 || !first || !last || *last < *first || (r.complete >= 0 && *last >= r.complete))
        return std::nullopt;
    r.first = *first;
    r.last = *last;
    return r;
}

// A weak ETag may not be sent as If-Range.
bool strongEtag(const QByteArray &etag)
{
    return !etag.isEmpty() && !etag.startsWith("W/");
}

Ms retryAfter(const QNetworkReply *reply)
{
    // Only the seconds form of Retry-After counts; a date or any other text yields 0, meaning no
    // server-asked wait.
    const auto seconds = number(reply->rawHeader("Retry-After").trimmed());
    return seconds ? Ms(*seconds * 1000) : Ms(0);
}

// Transport failures that trying again does not mend.
bool lasting(QNetworkReply::NetworkError error)
{
    // Failures not listed here (time-outs, refused connections and the like) are retried by
    // attempt.
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return true;
    default:
        return false;
    }
}

// One download across its attempts.
struct Run {
    // The working record; the handle only sees copies made by publish and heldMoved.
    TransferRecord record;
    QString where; // the address without query or user, for messages
    std::optional<StagingFile> staging;
    std::shared_ptr<DownloadHandle> handle;
    RetryPolicy policy;
    // Time since a byte was last appended; run passes it to the policy so a download with no
    // progress is given up.
    QElapsedTimer sinceBytes;
    std::function<void()> publish;   // the record changed
    std::function<void()> heldMoved; // only `held` changed
};

// One request, from the bytes the staging file holds.
QCoro::Task<Outcome> attempt(Run &run)
{
    // decide runs once, at the first data or after the reply ends, and judges the headers; absorb
    // appends accepted body bytes; once the reply ends, the status and network error pick the
    // verdict unless decide already did.
    TransferRecord &rec = run.record;
    StagingFile &staging = *run.staging;
    QNetworkRequest request(rec.url);
    // Qt's transfer time-out counts from the last byte received, not from the start.
    request.setTransferTimeout(int(run.policy.stallTimeout.count()));
    // Cookies are neither sent nor stored for downloads.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Bytes as sent, so the announced length and ranges can be checked against them.
    request.setRawHeader("Accept-Encoding", "identity");
    // A staging file holding 1000 bytes gives "Range: bytes=1000-".
    const bool ranged = staging.size() > 0;
    if (ranged) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(staging.size()) + '-');
        // A changed file then comes whole (200) instead of a range of the new one.
        const QByteArray validator = !rec.etag.isEmpty() ? rec.etag : rec.lastModified;
        if (!validator.isEmpty())
            request.setRawHeader("If-Range", validator);
    }

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(NetworkAccess::instance().get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *r = reply.get();
    // verdict is set at most once, by stop; after that absorb drains and discards the body.
    std::optional<Outcome> verdict;
    bool decided = false;
    bool accepted = false; // the body is the file's bytes, from staging.size() on
    // Queued, so the caller never resumes inside a signal of the reply.
    const auto abortSoon = [r] {
        QMetaObject::invokeMethod(
            r,
            [r] {
                if (r->isRunning())
                    r->abort();
            },
            Qt::QueuedConnection);
    };
    // Records the verdict before the queued abort, so bytes still arriving are thrown away rather
    // than written.
    const auto stop = [&verdict, abortSoon](Outcome outcome) {
        verdict = std::move(outcome);
        abortSoon();
    };
    // A non-2xx answer returns without setting accepted, so its body is never written and the
    // status is judged after the reply ends.
    const auto decide = [&] {
        decided = true;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return; // an error page is not the file
        const QByteArray etag = r->rawHeader("ETag");
        const QByteArray modified = r->rawHeader("Last-Modified");
        if (status == 206) {
            const auto range = parseContentRange(r->rawHeader("Content-Range"));
            const bool changed = (!rec.etag.isEmpty() && !etag.isEmpty() && etag != rec.etag) ||
                                 (!rec.lastModified.isEmpty() && !modified.isEmpty() && modified != rec.lastModified);
            // Starts over when a range came unasked, cannot be read, begins elsewhere, belongs to
            // a changed file or names another length; with 1000 bytes held, "bytes 0-4999/5000"
            // fails as 0 is not 1000.
            if (!ranged || !range || range->first != staging.size() || changed ||
                (rec.total >= 0 && range->complete >= 0 && range->complete != rec.total)) {
                stop({Verdict::Restart, QStringLiteral("the server's range does not follow on from the %1 bytes held")
                                            .arg(staging.size())});
                return;
            }
            // A length unknown so far is learned from the range and published.
            if (rec.total < 0 && range->complete >= 0) {
                rec.total = range->complete;
                run.publish();
            }
        } else {
            // The whole file: a first answer, a server that ignores ranges, or
            // a file that changed. It starts over; nothing is appended twice.
            if (staging.size() > 0 && !staging.truncate()) {
                stop({Verdict::Fatal, QStringLiteral("cannot write the file: ") + QString::fromLocal8Bit(std::strerror(errno))});
                return;
            }
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            // Without Content-Length the length stays unknown (-1) and the end is judged by the
            // reply alone.
            rec.total = length.isValid() ? length.toLongLong() : -1;
            rec.etag = strongEtag(etag) ? etag : QByteArray();
            rec.lastModified = modified;
            rec.held = 0;
            run.publish();
        }
        accepted = true;
        // Needs only the bytes still to come: a 5000-byte file with 1000 held needs 4000 free;
        // when free space cannot be read, nothing is checked.
        if (rec.total >= 0) {
            const auto free = StagingFile::freeBytes(rec.folder);
            if (free && *free < rec.total - staging.size())
                stop({Verdict::DiskFull, {}});
        }
    };
    // After a verdict or a stop request the body is still read and dropped, so it does not pile up
    // in the reply.
    const auto absorb = [&] {
        if (!r->isOpen())
            return;
        if (verdict || run.handle->isStopping()) {
            r->readAll();
            return;
        }
        if (!decided)
            decide();
        const QByteArray chunk = r->readAll();
        // Bodies of non-2xx answers and empty reads end here without touching the file.
        if (verdict || !accepted || chunk.isEmpty())
            return;
        if (!staging.append(chunk.constData(), chunk.size())) {
            // errno is saved at once, before other calls can change it.
            const int error = errno;
            stop(error == ENOSPC || error == EDQUOT
                     ? Outcome{Verdict::DiskFull, {}}
                     : Outcome{Verdict::Fatal,
                               QStringLiteral("cannot write the file: ") + QString::fromLocal8Bit(std::strerror(error))});
            return;
        }
        run.sinceBytes.restart();
        rec.held = staging.size();
        // Only held is copied to the handle per chunk, without recordChanged; publish is kept for
        // changes of the whole record.
        run.heldMoved();
        // Last: a listener may cancel from here.
        emit run.handle->progress(rec.held, rec.total);
    };
    // The reply is the context, so this link ends with the reply; the abort itself is queued.
    QObject::connect(run.handle.get(), &DownloadHandle::stopRequested, r, abortSoon);
    QObject::connect(r, &QNetworkReply::readyRead, r, absorb);

    if (!r->isFinished())
        co_await r;
    // Nothing more may reach the locals above once this frame moves on.
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    QObject::disconnect(run.handle.get(), &DownloadHandle::stopRequested, r, nullptr);
    // Picks up bytes still unread when the reply ended.
    absorb();
    // A reply with no body still gets judged; an empty 200 file is then accepted with total 0 and
    // ends Complete.
    if (!decided && !verdict)
        decide();

    // A stop request outranks every other verdict, a full disk included.
    if (run.handle->isStopping())
        co_return Outcome{Verdict::Stopped, {}};
    if (verdict)
        co_return *verdict;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = r->error();
    // Status 0 means no HTTP answer came; a cancel or time-out here is treated as a stall.
    if (status == 0) {
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            co_return Outcome{Verdict::Retry,
                              QStringLiteral("nothing received for %1 ms").arg(run.policy.stallTimeout.count())};
        co_return Outcome{lasting(error) ? Verdict::Fatal : Verdict::Retry,
                          QStringLiteral("request failed: ") + run.where + QStringLiteral(": ") + r->errorString()};
    }
    if (status == 416) {
        // Asked from the end of a file already whole (a quit just before its
        // rename): done, when the server names the same length of the same file.
        const auto range = parseContentRange(r->rawHeader("Content-Range"));
        const bool known = !rec.etag.isEmpty() || !rec.lastModified.isEmpty() || rec.total >= 0;
        if (ranged && known && range && range->first < 0 && range->complete == staging.size() &&
            (rec.total < 0 || rec.total == staging.size())) {
            rec.total = staging.size();
            co_return Outcome{Verdict::Complete, {}};
        }
        co_return Outcome{Verdict::Restart, QStringLiteral("request failed: ") + run.where + QStringLiteral(": status 416")};
    }
    // A body broken off is retried from the bytes held; with a total of 5000, 4000 held is
    // retried, while 5200 held means a different file and starts over. An unknown total with no
    // error counts as Complete.
    if (accepted) {
        const QString counted = rec.total >= 0 ? QStringLiteral("%1 of %2 bytes").arg(staging.size()).arg(rec.total)
                                               : QStringLiteral("%1 bytes").arg(staging.size());
        if (error != QNetworkReply::NoError)
            co_return Outcome{Verdict::Retry, QStringLiteral("transfer broken off: ") + run.where + QStringLiteral(": ") +
                                                  r->errorString() + QStringLiteral(" (") + counted + QLatin1Char(')')};
        if (rec.total >= 0 && staging.size() != rec.total)
            co_return Outcome{staging.size() < rec.total ? Verdict::Retry : Verdict::Restart,
                              QStringLiteral("transfer broken off: ") + run.where + QStringLiteral(": ") + counted};
        co_return Outcome{Verdict::Complete, {}};
    }
    const QString reason = QStringLiteral("request failed: ") + run.where + QStringLiteral(": status ") +
                           QString::number(status);
    // A 404 will not heal; a busy or failing server may.
    if (status == 408 || status == 429 || status >= 500)
        co_return Outcome{Verdict::Retry, reason, retryAfter(r)};
    // Every other non-2xx status, such as 403 or 404, ends the download.
    co_return Outcome{Verdict::Fatal, reason};
}

// Removes the staging file when the download ends any way but suspended or stored.
struct StagingGuard {
    // A reference, so the guard sees the staging file however run fills the optional.
    std::optional<StagingFile> &staging;
    bool keep = false;
    ~StagingGuard()
    {
        if (!keep && staging)
            staging->remove();
    }
};

} // namespace

// A cancel may follow a suspend still under way and then overrides it; repeated cancels do
// nothing.
void DownloadHandle::cancel()
{
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    emit stopRequested();
}

void DownloadHandle::suspend()
{
    // Ignored while any stop is already pending, a cancel included.
    if (m_finished || isStopping())
        return;
    m_suspending = true;
    emit stopRequested();
}

void DownloadHandle::setPhase(Phase phase)
{
    // started fires only on the step from Queued to Running, not when a retry goes back to
    // Running.
    const bool starting = m_phase == Phase::Queued && phase == Phase::Running;
    m_phase = phase;
    if (starting)
        emit started();
}

// Settles once; the exception type picks the phase and signal, a suspend leaves no error text, and
// finished always comes after the specific signal.
void DownloadHandle::settle(const QString &path, std::exception_ptr error)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!error) {
        m_phase = Phase::Done;
        m_path = path;
        emit done(path);
    } else {
        try {
            std::rethrow_exception(error);
        } catch (const DownloadCancelled &) {
            m_phase = Phase::Cancelled;
            m_error = QStringLiteral("download cancelled");
            emit cancelled();
        } catch (const DownloadSuspended &) {
            m_phase = Phase::Suspended;
            emit suspended();
        } catch (...) {
            m_phase = Phase::Failed;
            m_error = describeError(std::current_exception());
            emit failed(m_error);
        }
    }
    emit finished();
}

QString FileSaver::downloadFolder()
{
    // The ORVEL_DOWNLOAD_DIR variable overrides the system download folder; the home folder is the
    // last fallback.
    const QString configured = qEnvironmentVariable("ORVEL_DOWNLOAD_DIR");
    if (!configured.isEmpty())
        return configured;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

// "../a/b.mp3" loses its slashes and then "..", giving "ab.mp3"; "..." comes down to "." and so
// becomes "audio.mp3".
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
        // dot > 0, so a leading dot as in ".hidden" is not taken for an extension.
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

// "song.mp3" with 2 gives "song (2).mp3"; ".hidden" with 1 gives ".hidden (1)".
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

// keep is matched by file name only; the result counts files actually removed.
int FileSaver::removeStaleStaging(const QString &folder, const QStringList &keep)
{
    QStringList kept;
    for (const QString &path : keep)
        kept << QFileInfo(path).fileName();
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (StagingFile::isStagingName(name) && !kept.contains(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

QCoro::Task<QString> FileSaver::run(TransferRecord record, std::shared_ptr<DownloadHandle> handle, RetryPolicy policy)
{
    const QUrl url = record.url;
    // Checked before any folder or file is made, so a refused address leaves nothing behind.
    if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        throw DownloadError(QStringLiteral("only https addresses are downloaded: ") + url.toString());
    QString folder = record.folder.isEmpty() ? downloadFolder() : record.folder;
    if (!QDir().mkpath(folder))
        throw DownloadError(QStringLiteral("cannot make the download folder ") + folder);
    // An empty canonical path means the folder cannot be used, and the download is refused.
    folder = QDir(folder).canonicalPath();
    if (folder.isEmpty())
        throw DownloadError(QStringLiteral("the download folder cannot be used"));
    const QString name = plainFileName(record.name);
    // A cancel or suspend that came before starting ends here, before any staging file exists.
    if (handle->isCancelled())
        throw DownloadCancelled();
    if (handle->isStopping())
        throw DownloadSuspended();

    Run run{std::move(record), url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), std::nullopt, handle, policy,
            {}, {}, {}};
    TransferRecord &rec = run.record;
    // When the kept staging file cannot be reopened, a new one is made and the old length and
    // validators are dropped, as no bytes back them.
    if (!rec.stagingPath.isEmpty())
        run.staging = StagingFile::reopen(folder, rec.stagingPath);
    if (!run.staging) {
        run.staging.emplace(StagingFile::create(folder, name));
        rec.total = -1;
        rec.etag.clear();
        rec.lastModified.clear();
    } else if (rec.total >= 0 && run.staging->size() > rec.total && !run.staging->truncate()) {
        run.staging->remove();
        throw DownloadError(QStringLiteral("cannot write the file: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    StagingGuard guard{run.staging};
    rec.folder = folder;
    rec.name = name;
    rec.stagingPath = run.staging->path();
    rec.held = run.staging->size();
    // publish copies the whole record to the handle and signals it; heldMoved copies only the byte
    // count.
    run.publish = [&run] {
        run.handle->m_record = run.record;
        emit run.handle->recordChanged();
    };
    run.heldMoved = [&run] { run.handle->m_record.held = run.record.held; };
    run.publish();
    handle->setPhase(DownloadHandle::Phase::Running);
    // A resumed download shows its held bytes at once.
    if (rec.held > 0)
        emit handle->progress(rec.held, rec.total);
    run.sinceBytes.start();

    int failures = 0;
    for (;;) {
        // Size before the attempt, to tell whether it brought bytes.
        const qint64 before = run.staging->size();
        auto task = attempt(run);
        const Outcome outcome = co_await std::move(task);
        switch (outcome.verdict) {
        case Verdict::Complete: {
            if (!run.staging->finish())
                throw DownloadError(QStringLiteral("cannot write the file: ") +
                                    QString::fromLocal8Bit(std::strerror(errno)));
            co_return run.staging->promote(name);
        }
        case Verdict::DiskFull:
            throw DiskFullError();
        case Verdict::Fatal:
            throw DownloadError(outcome.reason);
        case Verdict::Stopped:
            break;
        case Verdict::Restart:
            if (!run.staging->truncate())
                throw DownloadError(QStringLiteral("cannot write the file: ") +
                                    QString::fromLocal8Bit(std::strerror(errno)));
            rec.held = 0;
            rec.total = -1;
            rec.etag.clear();
            rec.lastModified.clear();
            run.publish();
            break;
        case Verdict::Retry:
            break;
        }
        if (outcome.verdict == Verdict::Stopped || handle->isStopping())
            break;
        // Bytes came: the waits start again from the shortest.
        if (run.staging->size() > before)
            failures = 0;
        // With 3 failures and an attempt that added bytes, the count drops to 0 and then becomes
        // 1.
        ++failures;
        // The policy gets the failure count and the time since the last byte; no wait means give
        // up.
        auto wait = policy.nextWait(failures, Ms(run.sinceBytes.elapsed()));
        if (!wait)
            throw DownloadError(QStringLiteral("gave up after ") + spoken(policy.giveUpAfter) +
                                QStringLiteral(" without progress: ") + outcome.reason);
        // A longer server-asked wait wins, but never beyond policy.longestWait.
        if (outcome.retryAfter > *wait)
            wait = std::min(outcome.retryAfter, policy.longestWait);
        console(QStringLiteral("download dropped (") + outcome.reason + QStringLiteral("); trying again in ") +
                spoken(*wait));
        handle->setPhase(DownloadHandle::Phase::Retrying);
        emit handle->retrying(failures, wait->count(), outcome.reason);
        if (!handle->isStopping()) {
            // Wakes on the handle's stop request or when the wait runs out.
            auto sleep = qCoro(handle.get(), &DownloadHandle::stopRequested, *wait);
            co_await std::move(sleep);
        }
        if (handle->isStopping())
            break;
        handle->setPhase(DownloadHandle::Phase::Running);
    }
    // A cancel wins over a suspend when both were asked.
    if (handle->isCancelled())
        throw DownloadCancelled();
    // Suspended: the staging file stays for FileSaver::resume.
    guard.keep = true;
    throw DownloadSuspended();
}

QCoro::Task<QString> FileSaver::resume(TransferRecord record, std::shared_ptr<DownloadHandle> handle,
                                       RetryPolicy policy)
{
    if (!handle)
        handle = std::make_shared<DownloadHandle>();
    if (handle->m_record.url.isEmpty())
        handle->m_record = record;
    try {
        auto task = run(std::move(record), handle, policy);
        QString path = co_await std::move(task);
        handle->settle(path, nullptr);
        co_return path;
    } catch (...) {
        handle->settle({}, std::current_exception());
        throw;
    }
}

QCoro::Task<QString> FileSaver::save(QUrl url, QString fileName, std::shared_ptr<DownloadHandle> handle, QString folder,
                                     RetryPolicy policy)
{
    TransferRecord record;
    record.url = std::move(url);
    record.name = plainFileName(fileName);
    record.folder = std::move(folder);
    return resume(std::move(record), std::move(handle), policy);
}

} // namespace orvel
