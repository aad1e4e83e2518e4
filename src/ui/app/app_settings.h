#pragma once

#include "text/script.h"
#include "text/script_converter.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvel {

class LibraryStore;
class ListeningOptions;

// "设置": the listener's choices, each taking effect at once (its signal) and
// kept in the preference store; the loudness leveling is the listening
// options' and the history recording the library's own setting, shown here.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "简繁": 跟随系统 / 简体 / 繁體.
    Q_PROPERTY(orvel::AppSettings::Script script READ script WRITE setScript NOTIFY scriptChanged)
    // Whether catalogue text is shown in Traditional characters (the choice on this system).
    Q_PROPERTY(bool traditional READ traditional NOTIFY displayScriptChanged)
    // "语言": 跟随系统 / 简体中文 / 繁體中文 / English.
    Q_PROPERTY(orvel::AppSettings::Language language READ language WRITE setLanguage NOTIFY languageChanged)
    // The interface language the choice gives on this system: "zh_CN" (the
    // source texts), "zh_TW" or "en".
    Q_PROPERTY(QString interfaceLanguage READ interfaceLanguage NOTIFY interfaceLanguageChanged)
    // Every text and row height, 0.85 to 2.0 (the Bible's own size is on top).
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(double minTextScale READ minTextScale CONSTANT)
    Q_PROPERTY(double maxTextScale READ maxTextScale CONSTANT)
    // "音量均衡".
    Q_PROPERTY(bool loudnessLeveling READ loudnessLeveling WRITE setLoudnessLeveling NOTIFY loudnessLevelingChanged)
    // A notification when the queue moves to another episode (off at first).
    Q_PROPERTY(bool notifyEpisodeChange READ notifyEpisodeChange WRITE setNotifyEpisodeChange
                   NOTIFY notifyEpisodeChangeChanged)
    // A notification for each new programme of what the listener follows (on at first).
    Q_PROPERTY(bool notifyFollowedPrograms READ notifyFollowedPrograms WRITE setNotifyFollowedPrograms
                   NOTIFY notifyFollowedProgramsChanged)
    // "记录收听历史": the library's setting; false and unchangeable without a library.
    Q_PROPERTY(bool historyRecording READ historyRecording WRITE setHistoryRecording NOTIFY historyRecordingChanged)
    Q_PROPERTY(bool historyAvailable READ historyAvailable NOTIFY historyRecordingChanged)
public:
    enum class Script { FollowSystem, Simplified, Traditional };
    Q_ENUM(Script)
    enum class Language { FollowSystem, SimplifiedChinese, TraditionalChinese, English };
    Q_ENUM(Language)

    static constexpr int kMinTextScalePercent = 85;
    static constexpr int kMaxTextScalePercent = 200;

    // `listening` and `library` may be null (no leveling, no history switch).
    AppSettings(ListeningOptions *listening, LibraryStore *library, QObject *parent = nullptr);
    ~AppSettings() override;

    // The application's one instance (made by main), for QML's singleton.
    static AppSettings *instance();
    static AppSettings *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] Script script() const { return m_script; }
    void setScript(Script script);
    [[nodiscard]] DisplayScript displayScript() const;
    [[nodiscard]] bool traditional() const { return displayScript() != DisplayScript::Simplified; }
    // Catalogue text as the listener reads it: a converter to copy to the worker.
    [[nodiscard]] ScriptConverter converter() const { return ScriptConverter(displayScript()); }
    // One catalogue text as the listener reads it (titles in toasts and notifications).
    Q_INVOKABLE QString displayText(const QString &text) const;

    [[nodiscard]] Language language() const { return m_language; }
    void setLanguage(Language language);
    [[nodiscard]] QString interfaceLanguage() const;

    [[nodiscard]] double textScale() const { return m_textScalePercent / 100.0; }
    // Clamped to the range, in whole percent.
    void setTextScale(double scale);
    [[nodiscard]] static double minTextScale() { return kMinTextScalePercent / 100.0; }
    [[nodiscard]] static double maxTextScale() { return kMaxTextScalePercent / 100.0; }
    // Ctrl+= / Ctrl+- / Ctrl+0: to the next tenth up or down, or back to 1.
    Q_INVOKABLE void largerText();
    Q_INVOKABLE void smallerText();
    Q_INVOKABLE void resetTextScale();

    [[nodiscard]] bool loudnessLeveling() const;
    void setLoudnessLeveling(bool on);

    [[nodiscard]] bool notifyEpisodeChange() const { return m_notifyEpisodeChange; }
    void setNotifyEpisodeChange(bool on);
    [[nodiscard]] bool notifyFollowedPrograms() const { return m_notifyFollowedPrograms; }
    void setNotifyFollowedPrograms(bool on);

    [[nodiscard]] bool historyAvailable() const;
    [[nodiscard]] bool historyRecording() const;
    void setHistoryRecording(bool on);

    // The library, once it is open (it may open after the first frame).
    void setLibrary(LibraryStore *library);

    // The system's locale, which "跟随系统" follows (QLocale::system() unless set).
    void setSystemLocale(const QLocale &locale);

signals:
    void scriptChanged();
    void displayScriptChanged();
    void languageChanged();
    void interfaceLanguageChanged();
    void textScaleChanged();
    void loudnessLevelingChanged();
    void notifyEpisodeChangeChanged();
    void notifyFollowedProgramsChanged();
    void historyRecordingChanged();

private:
    void setTextScalePercent(int percent);
    void preloadTables() const;

    QPointer<ListeningOptions> m_listening;
    LibraryStore *m_library;
    QLocale m_system;
    Script m_script = Script::FollowSystem;
    Language m_language = Language::FollowSystem;
    int m_textScalePercent = 100;
    bool m_notifyEpisodeChange = false;
    bool m_notifyFollowedPrograms = true;
};

} // namespace orvel
