#include "fApplication.h"

#include "uMessageBox.h"
#include "uExceptions.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}

void ShowApplicationError(const std::exception& e) {
    QString text;
    if (const auto* own = dynamic_cast<const ETessalineError*>(&e))
        text = own->Message();
    else
        text = QString::fromLocal8Bit(e.what());
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tessaline")
                                                                        : QCoreApplication::applicationName();
    ShowMessageBox(text, title, mb::OK | mb::IconError);
}

bool DeliverShowingErrors(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        ShowApplicationError(e);
    }
    return false;
}
