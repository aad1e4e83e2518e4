#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens addresses outside the application. Only http, https and mailto are
// ever handed on: anything else could start arbitrary handlers on the desktop.
class UrlLauncher {
public:
    using Opener = std::function<bool(const QUrl &)>;

    [[nodiscard]] static bool canLaunch(const QString &address);
    // Throws LaunchError("Could not launch " + address) when it cannot open it.
    static QCoro::Task<> launchURL(QString address);

    // Sets the opener: the app root installs the desktop's; tests record instead.
    static void setOpener(Opener opener);
};

} // namespace orvel
