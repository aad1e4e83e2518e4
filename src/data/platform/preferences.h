#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace orvel {

class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Persistent key-value store for texts and integers (INI through QSettings).
// Writes are visible to later reads at once and reach the disk in the background.
// The folder is the platform's config location unless ORVEL_PREFS_DIR moves it.
class Preferences {
public:
    // Opens the application's store. Throws PreferenceError when the file
    // exists but cannot be read or parsed.
    static std::shared_ptr<Preferences> open();
    // Opens a store at an explicit file path (tests, tools).
    static std::shared_ptr<Preferences> openFile(const QString &path);
    static QString defaultPath();

    ~Preferences();

    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void sync();
    [[nodiscard]] QString path() const;

private:
    explicit Preferences(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace orvel
