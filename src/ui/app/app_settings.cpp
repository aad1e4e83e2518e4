/*
 * Keeps the user's display choices: script, interface language, text scale and two notification
 * switches. Each is stored in Preferences and announced by a change signal for QML. Loudness
 * leveling and history recording pass through to ListeningOptions and LibraryStore when those are
 * set. Script and language can follow the system locale, so the derived displayScript and
 * interfaceLanguage are compared before and after each change, and their signals fire only if they
 * moved. The first instance built becomes the one that instance and create return.
 */
#include "app_settings.h"

#include "app/my_app.h"
#include "library/library_store.h"
#include "platform/console.h"
#include "platform/preferences.h"
#include "playback/listening_options.h"

#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace orvel {

namespace {

// Set by the first instance built and cleared only by that instance's destructor.
AppSettings *g_instance = nullptr;

const QString kScriptKey = QStringLiteral("SCRIPT_CHOICE");
const QString kLanguageKey = QStringLiteral("INTERFACE_LANGUAGE");
const QString kTextScaleKey = QStringLiteral("TEXT_SCALE_PERCENT");
const QString kNotifyEpisodeKey = QStringLiteral("NOTIFY_EPISODE_CHANGE");
const QString kNotifyFollowedKey = QStringLiteral("NOTIFY_FOLLOWED_PROGRAMS");

// Script and ScriptChoice are converted by integer value, so their numbers must match; the build
// fails if they drift apart.
static_assert(int(AppSettings::Script::FollowSystem) == int(ScriptChoice::FollowSystem) &&
              int(AppSettings::Script::Simplified) == int(ScriptChoice::Simplified) &&
              int(AppSettings::Script::Traditional) == int(ScriptChoice::Traditional));

QString languageName(AppSettings::Language language)
{
    switch (language) {
    case AppSettings::Language::SimplifiedChinese:
        return QStringLiteral("zh_CN");
    case AppSettings::Language::TraditionalChinese:
        return QStringLiteral("zh_TW");
    case AppSettings::Language::English:
        return QStringLiteral("en");
    case AppSettings::Language::FollowSystem:
        break;
    }
    // FollowSystem, and any value outside the enum, is stored as "system".
    return QStringLiteral("system");
}

AppSettings::Language languageFromName(const QString &name)
{
    for (auto l : {AppSettings::Language::SimplifiedChinese, AppSettings::Language::TraditionalChinese,
                   AppSettings::Language::English})
        if (name == languageName(l))
            return l;
    // Unknown and empty names, "system" included, fall back to FollowSystem.
    return AppSettings::Language::FollowSystem;
}

// Preference writes never fail a choice: the choice holds for this run.
template <typename Write>
void remember(const char *what, Write write)
{
    try {
        // Preferences is opened for each write. A failure to open or write is logged and
        // swallowed.
        write(*Preferences::open());
    } catch (...) {
        console(QLatin1String(what) + QStringLiteral(" not stored: ") + describeError(std::current_exception()));
    }
}

} // namespace

AppSettings::AppSettings(ListeningOptions *listening, LibraryStore *library, QObject *parent)
    : QObject(parent), m_listening(listening), m_library(library), m_system(QLocale::system())
{
    // A second instance, such as one made by create, does not take over the global.
    if (!g_instance)
        g_instance = this;
    try {
        const auto prefs = Preferences::open();
        m_script = Script(int(scriptChoiceFromName(prefs->getString(kScriptKey).value_or(QString()))));
        m_language = languageFromName(prefs->getString(kLanguageKey).value_or(QString()));
        // A stored scale outside the range is clamped on load: a stored 500 becomes
        // kMaxTextScalePercent.
        if (const auto scale = prefs->getInt(kTextScaleKey))
            m_textScalePercent = int(std::clamp<qint64>(*scale, kMinTextScalePercent, kMaxTextScalePercent));
        // With nothing stored, episode notices default to off and followed-programme notices
        // default to on.
        m_notifyEpisodeChange = prefs->getInt(kNotifyEpisodeKey).value_or(0) != 0;
        m_notifyFollowedPrograms = prefs->getInt(kNotifyFollowedKey).value_or(1) != 0;
    } catch (...) {
        // Settings read before the failure keep their values; the rest keep the member defaults.
        console(QStringLiteral("settings not read: ") + describeError(std::current_exception()));
    }
    if (m_listening)
        connect(m_listening, &ListeningOptions::loudnessLevelingChanged, this, &AppSettings::loudnessLevelingChanged);
    // Any change of the shown script, whether by choice or by system locale, preloads that
    // script's tables again.
    connect(this, &AppSettings::displayScriptChanged, this, &AppSettings::preloadTables);
    preloadTables();
}

AppSettings::~AppSettings()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void AppSettings::preloadTables() const
{
    // A Traditional form's tables take tens of milliseconds to load: on the
    // worker, before the first row on the UI thread asks for them.
    const ScriptConverter shown = converter();
    // The identity converter has nothing to load. shown is captured by value, and the result of
    // run is dropped, so the load is not awaited.
    if (!shown.isIdentity())
        (void)QtConcurrent::run([shown] { shown.load(); });
}

AppSettings *AppSettings::instance()
{
    return g_instance;
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *engine)
{
    // Without the application's own (a Quick test): one over the root's options.
    AppSettings *settings = g_instance;
    if (!settings)
        settings = new AppSettings(MyApp::instance() ? MyApp::instance()->listening() : nullptr, nullptr, engine);
    engine->setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

void AppSettings::setSystemLocale(const QLocale &locale)
{
    // The derived values are taken before the locale changes, so each signal fires only if the new
    // locale changes its value.
    const DisplayScript script = displayScript();
    const QString interface = interfaceLanguage();
    m_system = locale;
    if (displayScript() != script)
        emit displayScriptChanged();
    if (interfaceLanguage() != interface)
        emit interfaceLanguageChanged();
}

void AppSettings::setScript(Script script)
{
    if (script == m_script)
        return;
    const DisplayScript before = displayScript();
    m_script = script;
    // The write comes before the signals, and a failed write still lets the choice take effect for
    // this run.
    remember("script choice",
             [&](Preferences &p) { p.setString(kScriptKey, scriptChoiceName(ScriptChoice(int(script)))); });
    emit scriptChanged();
    // scriptChanged always fires here. displayScriptChanged fires only when the resolved script
    // differs from before.
    if (displayScript() != before)
        emit displayScriptChanged();
}

DisplayScript AppSettings::displayScript() const
{
    return displayScriptFor(ScriptChoice(int(m_script)), m_system);
}

QString AppSettings::displayText(const QString &text) const
{
    // Uses the currently resolved script's converter, so it follows system locale changes too.
    return converter().convert(text);
}

void AppSettings::setLanguage(Language language)
{
    if (language == m_language)
        return;
    const QString before = interfaceLanguage();
    m_language = language;
    remember("interface language", [&](Preferences &p) { p.setString(kLanguageKey, languageName(language)); });
    emit languageChanged();
    if (interfaceLanguage() != before)
        emit interfaceLanguageChanged();
}

QString AppSettings::interfaceLanguage() const
{
    if (m_language != Language::FollowSystem)
        return languageName(m_language);
    // Following the system: Chinese in its script, English for English; any
    // other system keeps the interface's own Simplified texts, as before.
    if (m_system.language() == QLocale::Chinese)
        return readsTraditional(m_system) ? languageName(Language::TraditionalChinese)
                                          : languageName(Language::SimplifiedChinese);
    if (m_system.language() == QLocale::English)
        return languageName(Language::English);
    // A system in any other language, French for example, gets "zh_CN".
    return languageName(Language::SimplifiedChinese);
}

void AppSettings::setTextScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    // The scale is a factor: 1.25 is clamped, multiplied by 100 and rounded to 125 percent. NaN
    // and infinities are dropped before the clamp.
    setTextScalePercent(int(std::lround(std::clamp(scale, minTextScale(), maxTextScale()) * 100.0)));
}

void AppSettings::setTextScalePercent(int percent)
{
    percent = std::clamp(percent, kMinTextScalePercent, kMaxTextScalePercent);
    if (percent == m_textScalePercent)
        return;
    m_textScalePercent = percent;
    remember("text scale", [&](Preferences &p) { p.setInt(kTextScaleKey, percent); });
    emit textScaleChanged();
}

void AppSettings::largerText()
{
    // Steps up to the next multiple of ten: 125 becomes 130, and 130 becomes 140.
    setTextScalePercent((m_textScalePercent / 10 + 1) * 10);
}

void AppSettings::smallerText()
{
    // Steps down to the previous multiple of ten: both 125 and 130 become 120.
    setTextScalePercent((m_textScalePercent + 9) / 10 * 10 - 10);
}

void AppSettings::resetTextScale()
{
    setTextScalePercent(100);
}

bool AppSettings::loudnessLeveling() const
{
    // Without listening options this reads false, and setLoudnessLeveling does nothing.
    return m_listening && m_listening->loudnessLeveling();
}

void AppSettings::setLoudnessLeveling(bool on)
{
    if (m_listening)
        m_listening->setLoudnessLeveling(on);
}

void AppSettings::setNotifyEpisodeChange(bool on)
{
    if (on == m_notifyEpisodeChange)
        return;
    m_notifyEpisodeChange = on;
    remember("notification choice", [&](Preferences &p) { p.setInt(kNotifyEpisodeKey, on ? 1 : 0); });
    emit notifyEpisodeChangeChanged();
}

void AppSettings::setNotifyFollowedPrograms(bool on)
{
    if (on == m_notifyFollowedPrograms)
        return;
    m_notifyFollowedPrograms = on;
    remember("notification choice", [&](Preferences &p) { p.setInt(kNotifyFollowedKey, on ? 1 : 0); });
    emit notifyFollowedProgramsChanged();
}

void AppSettings::setLibrary(LibraryStore *library)
{
    m_library = library;
    // historyRecording reads through the library, so a new library may change it; the signal fires
    // without a comparison.
    emit historyRecordingChanged();
}

bool AppSettings::historyAvailable() const
{
    // History needs a library that is present and open.
    return m_library && m_library->isOpen();
}

bool AppSettings::historyRecording() const
{
    return historyAvailable() && m_library->historyRecording();
}

void AppSettings::setHistoryRecording(bool on)
{
    if (!historyAvailable() || on == m_library->historyRecording())
        return;
    // The signal fires only when the library reports that the change took.
    if (m_library->setHistoryRecording(on))
        emit historyRecordingChanged();
}

} // namespace orvel
