#include "script.h"

namespace orvel {

bool readsTraditional(const QLocale &locale)
{
    // Qt fills in the script a locale name leaves out: zh_TW, zh_HK and zh_MO
    // are written in Traditional characters, zh_CN and zh_SG in Simplified,
    // and zh_Hans_HK says Simplified in Hong Kong.
    return locale.language() == QLocale::Chinese && locale.script() == QLocale::TraditionalHanScript;
}

DisplayScript traditionalFormFor(const QLocale &locale)
{
    switch (locale.territory()) {
    case QLocale::Taiwan:
        return DisplayScript::Taiwan;
    case QLocale::HongKong:
    case QLocale::Macao:
        return DisplayScript::HongKong;
    default:
        return DisplayScript::Traditional;
    }
}

DisplayScript displayScriptFor(ScriptChoice choice, const QLocale &locale)
{
    switch (choice) {
    case ScriptChoice::Simplified:
        return DisplayScript::Simplified;
    case ScriptChoice::Traditional:
        return traditionalFormFor(locale);
    case ScriptChoice::FollowSystem:
        break;
    }
    return readsTraditional(locale) ? traditionalFormFor(locale) : DisplayScript::Simplified;
}

QString scriptChoiceName(ScriptChoice choice)
{
    switch (choice) {
    case ScriptChoice::Simplified:
        return QStringLiteral("simplified");
    case ScriptChoice::Traditional:
        return QStringLiteral("traditional");
    case ScriptChoice::FollowSystem:
        break;
    }
    return QStringLiteral("system");
}

ScriptChoice scriptChoiceFromName(const QString &name)
{
    if (name == QLatin1String("simplified"))
        return ScriptChoice::Simplified;
    if (name == QLatin1String("traditional"))
        return ScriptChoice::Traditional;
    return ScriptChoice::FollowSystem;
}

} // namespace orvel
