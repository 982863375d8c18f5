#pragma once
// The window shown while the program starts.
#include <QWidget>

class TfrmSplashQRN : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplashQRN(QWidget* parent = nullptr);
};
