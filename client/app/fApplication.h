#pragma once
// The application object: a program error that no window caught (a server error
// while handling a click, say) is shown in one box instead of ending the program.
#include "uMessageBox.h"

#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs deliver; an exception it throws is shown with the application's title as
// caption and the error icon, and false is returned.
bool DeliverShowingErrors(const std::function<bool()>& deliver);
