/*
 * Turns page names into pages. define appends path-handler pairs in order. resolve splits a name
 * at its first "?", parses the query into lists of values by name, and calls the first handler
 * whose path matches exactly, else the not-found handler.
 */
#include "router.h"


namespace orvel {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" becomes a space, then each valid "%XX" becomes its byte; a "%" that does
// not start a valid escape stays as it is.
QString decodeComponent(const QString &text)
{
    // Works on UTF-8 bytes, so "%C3%A9" decodes to two bytes that fromUtf8 reads back as one
    // character.
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

void Router::define(const QString &path, RouteHandler handler)
{
    // A repeated path is kept too; resolve uses the first one defined.
    m_routes.emplace_back(path, std::move(handler));
}

QStringList Router::paths() const
{
    QStringList out;
    for (const auto &route : m_routes)
        out << route.first;
    return out;
}

RouteParams Router::parseQuery(const QString &query)
{
    RouteParams params;
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Repeated names collect all their values: "a=1&a=2" gives a = ["1", "2"], and "flag" with
        // no "=" adds one empty value.
        const QString name = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));
        params[name].append(value);
    }
    return params;
}

RoutePage Router::resolve(const QString &name) const
{
    const qsizetype q = name.indexOf(QLatin1Char('?'));
    const QString path = q < 0 ? name : name.left(q);
    const RouteParams params = q < 0 ? RouteParams() : parseQuery(name.mid(q + 1));
    for (const auto &route : m_routes) {
        if (route.first == path)
            return route.second(params);
    }
    // Without a not-found handler the result is Page::None, whose opens() is false.
    return m_notFound ? m_notFound(params) : RoutePage{};
}

} // namespace orvel
