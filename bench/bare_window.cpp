// The baseline of the start-up measurement (bench/startup.py): a bare Qt Quick
// Controls Material window with one text, the size of Orvel's window. With
// ORVEL_STARTUP_TRACE set it marks its first swapped frame as Orvel does.
#include "quick/startup_trace.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    orvel::StartupTrace::mark("main");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    orvel::StartupTrace::mark("qml-load");
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1100
    height: 760
    visible: true
    title: "bare"
    Material.theme: Material.Dark
    Text {
        anchors.centerIn: parent
        text: "喜乐的心，乃是良药"
        color: "white"
    }
}
)");
    orvel::StartupTrace::mark("qml-loaded");
    if (engine.rootObjects().isEmpty())
        return 1;
    orvel::StartupTrace::watch(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
