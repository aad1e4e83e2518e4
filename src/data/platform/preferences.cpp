#include "preferences.h"

#include "console.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>

namespace orvel {

namespace {

// Texts and integers live in separate groups so a number stored as text is
// never mistaken for an integer and vice versa.
QString textKey(const QString &key) { return QStringLiteral("text/") + key; }
QString intKey(const QString &key) { return QStringLiteral("int/") + key; }

} // namespace

Preferences::Preferences(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}
Preferences::~Preferences() = default;

QString Preferences::defaultPath()
{
    QString dir = qEnvironmentVariable("ORVEL_PREFS_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/orvel");
    return dir + QStringLiteral("/preferences.ini");
}

std::shared_ptr<Preferences> Preferences::open()
{
    return openFile(defaultPath());
}

std::shared_ptr<Preferences> Preferences::openFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    (void)settings->allKeys(); // the file is read on first use; its status only then
    if (settings->status() == QSettings::AccessError)
        throw PreferenceError(("preference store cannot be read: " + path).toStdString());
    // A damaged file (cut short, say) still gives every entry before the damage;
    // the rest falls back to the built-in values, and the next write repairs it.
    if (settings->status() == QSettings::FormatError)
        console(QStringLiteral("preference store is damaged, using what could be read: ") + path);
    return std::shared_ptr<Preferences>(new Preferences(std::move(settings)));
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant v = m_settings->value(textKey(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const QVariant v = m_settings->value(intKey(key));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

void Preferences::setString(const QString &key, const QString &value)
{
    m_settings->setValue(textKey(key), value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    m_settings->setValue(intKey(key), QString::number(value));
}

void Preferences::sync()
{
    m_settings->sync();
}

QString Preferences::path() const
{
    return m_settings->fileName();
}

} // namespace orvel
