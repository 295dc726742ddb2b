// The libFuzzer entry of one target (KORVAN_FUZZ_ENTRY names its function):
// the process is set up once as the test programs are, headless and with a
// private home, then every input goes to the target.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "platform/pdf/pdftextworkers.h"

#ifdef KORVAN_FUZZ_WIDGETS
#include <QApplication>
using FuzzApplication = QApplication;
#else
#include <QGuiApplication>
using FuzzApplication = QGuiApplication;
#endif
#include <QStandardPaths>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // PDF text is read in helper processes started from this program.
    ServePdfTextWorkerIfAsked(*argc, *argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    }
    QStandardPaths::setTestModeEnabled(true);
    // Targets that drive windows need the widget application.
    static FuzzApplication app(*argc, *argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Zepha"));
    QGuiApplication::setApplicationName(QStringLiteral("KORVAN10"));
    fuzzing::EnsureEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return KORVAN_FUZZ_ENTRY(data, size);
}
