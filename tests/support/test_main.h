#pragma once

#include "test_await.h"
#include "test_https_server.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Every test process: headless, a throw-away preference store and library, the test CA trusted.
#define ORVEL_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char *argv[])                                                                     \
    {                                                                                                    \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                              \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                     \
        QTemporaryDir prefsDir;                                                                          \
        qputenv("ORVEL_PREFS_DIR", prefsDir.path().toUtf8());                                            \
        QTemporaryDir dataDir;                                                                           \
        qputenv("ORVEL_DATA_DIR", dataDir.path().toUtf8());                                              \
        orvel::test::TestHttpsServer::trustDefaultCa();                                                  \
        QGuiApplication app(argc, argv);                                                                 \
        TestObject tc;                                                                                   \
        return QTest::qExec(&tc, argc, argv);                                                            \
    }
