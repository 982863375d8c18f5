// The main of every test executable: runs each registered test class in turn.
// Arguments: an optional first argument naming one class runs only that class;
// the rest go to QtTest.
#include "uTestRegistry.h"

#include <QtTest>
#include <cstring>

#include "uFormats.h"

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
    // Tests read and write dates and numbers as a US workstation does.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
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
