#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shipped files under "assets/". The folder is found beside the binary (build
// tree), in ../share/orvel/assets (installed), or where ORVEL_ASSETS_DIR says.
class Assets {
public:
    [[nodiscard]] static QString directory();
    // Absolute path of a shipped file named as "assets/x" or "x".
    [[nodiscard]] static QString path(const QString &name);
    // Reads the whole file off the UI thread. Throws AssetError when missing.
    static QCoro::Task<QByteArray> read(QString name);
    // Synchronous read, for code that already runs on the worker.
    [[nodiscard]] static QByteArray readNow(const QString &name);
};

} // namespace orvel
