#include "launch_link.h"

namespace orvel {

std::optional<QString> pageNameFromLink(const QString &link, const CdnBases &bases)
{
    const QString text = link.trimmed();
    QString name;
    if (text.startsWith(QLatin1Char('/'))) {
        name = text;
    } else {
        // Only the web application's own address counts; a look-alike host does not.
        const QString prefix = QStringLiteral("https://") + bases.webAppUrl + QStringLiteral("/#");
        if (bases.webAppUrl.isEmpty() || !text.startsWith(prefix, Qt::CaseSensitive))
            return std::nullopt;
        name = text.mid(prefix.size());
    }
    // "//host" would read as an address, not a page name.
    if (!name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("//")))
        return std::nullopt;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    return name;
}

} // namespace orvel
