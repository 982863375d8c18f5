#pragma once
// Tests reach a window's controls by their object names, as a user's tools would:
// the areas keep their controls to themselves. A missing name fails loudly.
#include <QObject>
#include <QString>
#include <QtTest>

template <class T = QWidget> T* Ctl(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}
