#pragma once

class QQmlEngine;

namespace orvel {

// Readies an engine for Orvel's QML, the same for the application, the Quick
// tests and the benchmarks: the Material style, the module's import path
// (qrc:/), pictures through the disk-cached network factory and the QR code
// images. Call it before the engine loads anything; the QML module's plugin
// must be imported by the program (Q_IMPORT_QML_PLUGIN(OrvelPlugin)).
void setUpEngine(QQmlEngine &engine);

} // namespace orvel
