/*
 * Holds what one share dialog shows and settles it by ticket. begin clears the content and marks
 * it busy. present or fail from the share coroutines then fill or clear it, and each step emits
 * changed. The clipboard and mail actions read m_content as it stands. target() hands a QPointer
 * to the coroutines, so a pending share can finish after the sheet is gone.
 */
#include "share_sheet.h"

#include "blocs/abp_mark_bloc.h"
#include "quick/abp_mark_bloc_object.h"
#include "platform/console.h"
#include "platform/url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace orvel {

ShareSheet::ShareSheet(QObject *parent) : QObject(parent) {}

ShareSheet::~ShareSheet() = default;

QString ShareSheet::qrSource() const
{
    if (m_content.link.isEmpty())
        return QString();
    return QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(m_content.link));
}

void ShareSheet::setMarks(AbpMarkBlocObject *marks)
{
    // An unchanged pointer returns early, so marksChanged fires only on a real change.
    if (m_marks == marks)
        return;
    m_marks = marks;
    emit marksChanged();
}

void ShareSheet::copyLink()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_content.link);
}

void ShareSheet::copyAll()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_content.text);
}

QString ShareSheet::mailAddress(const ShareContent &content)
{
    QString body = content.text;
    // Normalising to LF first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\nc" ends as
    // "a\r\nb\r\nc".
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringLiteral("mailto:?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(content.subject)) +
           QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

void ShareSheet::sendMail()
{
    // The address is taken by value, so the coroutine, which is never awaited, owns it after
    // sendMail returns. A launch failure only reaches the console.
    [](QString address) -> QCoro::Task<> {
        try {
            auto launch = UrlLauncher::launchURL(address);
            co_await std::move(launch);
        } catch (...) {
            console(describeError(std::current_exception()));
        }
    }(mailAddress(m_content));
}

ShareTarget ShareSheet::target()
{
    // The lambda captures the QPointer instead of this, so a toast requested after the sheet is
    // destroyed is dropped.
    QPointer<ShareSheet> self(this);
    return {self, [self](const QString &text, int durationMs) {
                if (self)
                    emit self->toastRequested(text, durationMs);
            }};
}

void ShareSheet::shareApp()
{
    shareAppTinyUrl(target());
}

void ShareSheet::sharePage(const QString &title, const QString &description, const QString &pageUrl)
{
    ShareRequest request;
    request.title = title;
    request.description = description;
    request.isPageLink = true;
    request.pageUrl = pageUrl;
    share(std::move(request));
}

void ShareSheet::share(ShareRequest request, std::shared_ptr<AbpMarkBloc> marks)
{
    // An explicit marks wins. Otherwise the marks property is used, and a null or destroyed
    // property leaves the song without a share mark.
    if (!marks && m_marks)
        marks = m_marks->markBloc();
    showMenuSelection(std::move(request), std::move(marks), target());
}

int ShareSheet::begin()
{
    // Tickets count up per sheet: two begins return 1, then 2, and a late present(1, ...) is then
    // ignored.
    ++m_ticket;
    m_content = {};
    m_busy = true;
    emit changed();
    return m_ticket;
}

void ShareSheet::present(int ticket, const ShareContent &content)
{
    if (ticket != m_ticket)
        return;
    m_content = content;
    m_busy = false;
    emit changed();
}

void ShareSheet::fail(int ticket, const QString &message)
{
    if (ticket != m_ticket)
        return;
    m_content = {};
    m_busy = false;
    emit changed();
    emit failed(message);
}

} // namespace orvel
