#include "fSplash.h"

#include "uVersion.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TfrmSplashQRN::TfrmSplashQRN(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplashQRN"));
    setWindowTitle(QStringLiteral("Tessaline Splash Screen"));
    setFixedSize(371, 520);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* title = new QLabel(QStringLiteral("Tessaline Flow Sheet"), panel);
    title->setObjectName(QStringLiteral("lblSplash"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel(QStringLiteral("version ") + TVersionInfo::FileVersion(), panel);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);

    auto* inner = new QVBoxLayout(panel);
    inner->addStretch(1);
    inner->addWidget(title);
    inner->addWidget(version);
    inner->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(panel);
}
