// The main of every test executable: runs each registered test class in turn.
// Arguments: an optional first argument naming one class runs only that class;
// the rest go to QtTest. TESSALINE_TEST_LOCALE names the workstation locale.
#include "uTestRegistry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "uFormats.h"
#include "uTestLocale.h"

#ifdef TESSALINE_TEST_GUI
#include <QApplication>
using TTestApp = QApplication;
#else
#include <QCoreApplication>
using TTestApp = QCoreApplication;
#endif

std::vector<TTestEntry>& TestRegistry() {
    static std::vector<TTestEntry> r;
    return r;
}

int main(int argc, char** argv) {
    qputenv("LANG", "C.UTF-8");
    TTestApp app(argc, argv);
    // The workstation this run stands for (en_US unless the run names another):
    // what the user sees and types follows it, what goes to the server never does.
    QLocale::setDefault(TestLocale());
    TWorkstationFormats::Instance().SetLocale(TestLocale());
    // Every settings scope lives in a folder of this run: nothing a test writes
    // reaches the machine's or the user's own settings, or outlives the run.
    QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "no temporary folder for the settings\n");
        return 1;
    }
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::SystemScope, settings.filePath(QStringLiteral("system")));
        QSettings::setPath(format, QSettings::UserScope, settings.filePath(QStringLiteral("user")));
    }
    const char* only = nullptr;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!only && argv[i][0] != '-' && i == 1)
            only = argv[i];
        else
            rest.push_back(argv[i]);
    }
    int failures = 0, ran = 0;
    for (auto& e : TestRegistry()) {
        if (only && std::strcmp(only, e.Name) != 0)
            continue;
        auto obj = e.Make();
        failures += QTest::qExec(obj.get(), int(rest.size()), rest.data());
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test class ran\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
