#include "url_launcher.h"


namespace orvel {

namespace {

UrlLauncher::Opener &opener()
{
    // The desktop's opener is installed by the UI (this layer has no desktop);
    // until then nothing can be opened.
    static UrlLauncher::Opener open = [](const QUrl &) { return false; };
    return open;
}

} // namespace

void UrlLauncher::setOpener(Opener open)
{
    opener() = std::move(open);
}

bool UrlLauncher::canLaunch(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail needs a recipient or at least a subject or body to start from.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty() || !url.query().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QCoro::Task<> UrlLauncher::launchURL(QString address)
{
    if (!canLaunch(address) || !opener()(QUrl(address, QUrl::StrictMode)))
        throw LaunchError(("Could not launch " + address).toStdString());
    co_return;
}

} // namespace orvel
