// The widget message box, shown for real (offscreen) and answered by clicking.
#include "fMessageBox.h"
#include "uMessageBox.h"
#include "uTestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// A copy of the box's properties taken while it is open, because the checks run only after
// ShowMessageBox has returned.
struct TSeenBox {
    // Stays false if no box turned up, which tells that case apart from a box whose values happen
    // to equal the defaults below.
    bool Seen = false;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    QMessageBox::Icon BoxIcon = QMessageBox::NoIcon;
    QString Title, Text;
    Qt::TextFormat Format = Qt::AutoText;
    QRect Geometry;
    qreal PointSize = 0;
};

// Polls for the active message box, records what it shows, then lets act close it.
void WhenBoxShown(TSeenBox* seen, std::function<void(QMessageBox*)> act) {
    // The function is held by a shared pointer because it runs from timers after WhenBoxShown has
    // returned, and because it has to name itself to schedule the next try.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=](int tries) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // Up to 300 retries 10 ms apart, so about three seconds; after that polling ends
            // silently and Seen stays false.
            if (tries > 0)
                QTimer::singleShot(10, [=] { (*poll)(tries - 1); });
            return;
        }
        seen->Seen = true;
        seen->Buttons = box->standardButtons();
        // A box may have no default button, and that is recorded as NoButton.
        seen->Default =
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen->BoxIcon = box->icon();
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Format = box->textFormat();
        seen->Geometry = box->frameGeometry();
        seen->PointSize = box->font().pointSizeF();
        // Comes last, since act closes the box and the values above must be read while it is still
        // on screen.
        act(box);
    };
    // The timer fires only once an event loop runs, and here that is the loop of the modal box
    // itself. WhenBoxShown must therefore be called before ShowMessageBox, which blocks until the
    // box is closed.
    QTimer::singleShot(0, [=] { (*poll)(300); });
}
} // namespace

// Each test first arms WhenBoxShown with an action, then calls ShowMessageBox, which blocks while
// the poll records the open box and closes it. The returned code and the recorded values are
// compared afterwards. init swaps in the widget handler and cleanup puts the former one back,
// around every test and data row.
class TestMessageBox : public QObject {
    Q_OBJECT
    TMessageBoxHandler FPrevious;
private slots:
    void init() {
        // Setting a handler returns the one it replaces, kept so that other tests in the same
        // program get it back.
        FPrevious = SetMessageBoxHandler(nullptr);
        InstallWidgetMessageBox();
    }
    void cleanup() {
        // The font source may be a window local to the test that just ended, so it is cleared
        // here.
        SetMessageBoxFontSource(nullptr);
        SetMessageBoxHandler(FPrevious);
    }

    // The flags are a sum of three parts: the button set, the icon and the default button. 36 is 4
    // for Yes/No plus 32 for the question icon; 256 moves the default to the second button and 512
    // to the third.
    void buttonsAndCodes_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("code");
        using B = QMessageBox;
        QTest::newRow("ok") << 0 << int(B::Ok) << int(B::Ok) << int(B::NoIcon) << int(B::Ok) << int(mb::IDOK);
        QTest::newRow("question yes")
            << 36 << int(B::Yes | B::No) << int(B::Yes) << int(B::Question) << int(B::Yes) << int(mb::IDYES);
        QTest::newRow("question no, No default") << 36 + 256 << int(B::Yes | B::No) << int(B::No)
                                                 << int(B::Question) << int(B::No) << int(mb::IDNO);
        QTest::newRow("warning") << 48 << int(B::Ok) << int(B::Ok) << int(B::Warning) << int(B::Ok)
                                 << int(mb::IDOK);
        QTest::newRow("error") << 16 << int(B::Ok) << int(B::Ok) << int(B::Critical) << int(B::Ok)
                               << int(mb::IDOK);
        // 65 is 64 for the information icon plus 1 for OK/Cancel.
        QTest::newRow("information cancel") << 65 << int(B::Ok | B::Cancel) << int(B::Ok)
                                            << int(B::Information) << int(B::Cancel) << int(mb::IDCANCEL);
        // The default is Cancel but No is clicked, so the code has to follow the click and not the
        // default.
        QTest::newRow("yes/no/cancel third default")
            << 3 + 512 << int(B::Yes | B::No | B::Cancel) << int(B::Cancel) << int(B::NoIcon) << int(B::No)
            << int(mb::IDNO);
        QTest::newRow("abort/retry/ignore ignore")
            << 2 + 256 << int(B::Abort | B::Retry | B::Ignore) << int(B::Retry) << int(B::NoIcon)
            << int(B::Ignore) << int(mb::IDIGNORE);
        QTest::newRow("abort/retry/ignore abort")
            << 2 << int(B::Abort | B::Retry | B::Ignore) << int(B::Abort) << int(B::NoIcon) << int(B::Abort)
            << int(mb::IDABORT);
        // 5 is Retry/Cancel and 48 the warning icon; no default is added, so the first button has
        // it.
        QTest::newRow("retry/cancel retry") << 5 + 48 << int(B::Retry | B::Cancel) << int(B::Retry)
                                            << int(B::Warning) << int(B::Retry) << int(mb::IDRETRY);
    }
    void buttonsAndCodes() {
        QFETCH(int, flags);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, icon);
        QFETCH(int, click);
        QFETCH(int, code);
        TSeenBox seen;
        WhenBoxShown(&seen, [=](QMessageBox* box) {
            // If the expected button is not on the box, it is closed all the same. Otherwise
            // ShowMessageBox would never return and the run would hang instead of failing at the
            // comparisons below.
            if (QAbstractButton* b = box->button(QMessageBox::StandardButton(click)))
                b->click();
            else
                box->done(0);
        });
        const int result = ShowMessageBox("Line one\r\nLine two", "Caption", flags);
        // Checked first, because without a box the recorded values are just the defaults of
        // TSeenBox.
        QVERIFY(seen.Seen);
        QCOMPARE(int(seen.Buttons), buttons);
        QCOMPARE(int(seen.Default), defaultButton);
        QCOMPARE(int(seen.BoxIcon), icon);
        QCOMPARE(seen.Title, QString("Caption"));
        // The carriage return of the caller's line break is dropped, leaving a bare line feed.
        QCOMPARE(seen.Text, QString("Line one\nLine two"));
        QCOMPARE(result, code);
    }

    void escapeAnswers_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("code");
        // With OK as the single button, Escape can only answer OK.
        QTest::newRow("ok: OK") << 64 << int(mb::IDOK);
        QTest::newRow("ok/cancel: Cancel") << 1 << int(mb::IDCANCEL);
        QTest::newRow("yes/no: No") << 36 << int(mb::IDNO);
        // 6 and 7 name no button set, so the box comes up without standard buttons and still has
        // to end in Cancel.
        QTest::newRow("no buttons: Cancel") << 6 << int(mb::IDCANCEL);
        QTest::newRow("no buttons (7): Cancel") << 7 << int(mb::IDCANCEL);
    }
    // A box must always be dismissable; Escape gives the answer that stops the action.
    void escapeAnswers() {
        QFETCH(int, flags);
        QFETCH(int, code);
        TSeenBox seen;
        WhenBoxShown(&seen, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        const int result = ShowMessageBox("Text", "Caption", flags);
        QVERIFY(seen.Seen);
        QCOMPARE(result, code);
        // The remainder by 8 isolates the button set: 36 gives 4 and 64 gives 0, so this check
        // applies to the rows 6 and 7.
        if (flags % 8 >= 6)
            QCOMPARE(int(seen.Buttons), 0);
    }

    // Closes the window itself instead of pressing Escape; with no button to stand for the answer,
    // the result must still be Cancel.
    void closingBoxWithoutButtons() {
        TSeenBox seen;
        WhenBoxShown(&seen, [](QMessageBox* box) { box->close(); });
        QCOMPARE(ShowMessageBox("Text", "Caption", 6), int(mb::IDCANCEL));
        QVERIFY(seen.Seen);
    }

    void textIsPlainSizeAndPlace() {
        QMainWindow main;
        QFont f = main.font();
        // An unusual size, so that finding 17 on the box shows it came from this window.
        f.setPointSizeF(17);
        main.setFont(f);
        main.show();
        QApplication::setActiveWindow(&main);
        SetMessageBoxFontSource(&main);
        TSeenBox seen;
        WhenBoxShown(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        // Text that looks like markup: under automatic detection the tags could be taken as rich
        // text and vanish from view, including the INR value in angle brackets.
        const QString text = "INR <2.0> for <b>patient</b>";
        QCOMPARE(ShowMessageBox(text, "Caption", 48), int(mb::IDOK));
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Text, text);
        QCOMPARE(seen.Format, Qt::PlainText);
        QCOMPARE(seen.PointSize, 17.0);
        const QRect area = main.screen()->availableGeometry();
        // The box must be at least a quarter as wide as the usable screen, however short its text.
        QVERIFY2(seen.Geometry.width() >= area.width() / 4,
                 qPrintable(QString("width %1 of %2").arg(seen.Geometry.width()).arg(area.width())));
        // Two pixels are allowed for the rounding of halved sizes and the window frame.
        QVERIFY(qAbs(seen.Geometry.center().x() - area.center().x()) <= 2);
        QVERIFY(qAbs(seen.Geometry.center().y() - area.center().y()) <= 2);
        // The source window's own font must come through unchanged.
        QCOMPARE(main.font().pointSizeF(), 17.0);
    }
};
TESSALINE_TEST(TestMessageBox)
#include "tst_messagebox.moc"
