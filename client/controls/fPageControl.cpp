#include "fPageControl.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QVBoxLayout>

// Marks the events through which a user changes tabs, so that the page
// control can tell them from changes made by the program.
class TPageTabBar : public QTabBar {
public:
    TPageTabBar(TPageControl* owner) : QTabBar(owner), FOwner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        TUserScope scope(FOwner);
        QTabBar::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        TUserScope scope(FOwner);
        QTabBar::keyPressEvent(e);
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* e) override {
        TUserScope scope(FOwner);
        QTabBar::wheelEvent(e);
    }
#endif

private:
    struct TUserScope {
        explicit TUserScope(TPageControl* o) : Owner(o) { ++Owner->FUserPicking; }
        ~TUserScope() { --Owner->FUserPicking; }
        TPageControl* Owner;
    };
    TPageControl* FOwner;
};

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TPageTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

QWidget* TPageControl::AddPage(const QString& name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    addTab(page, caption);
    if (!FShown)
        FShown = currentWidget();
    return page;
}

void TPageControl::SetTabVisible(QWidget* page, bool visible) {
    const int index = indexOf(page);
    if (index >= 0)
        setTabVisible(index, visible);
}

void TPageControl::keyPressEvent(QKeyEvent* e) {
    // Ctrl+Tab and Ctrl+PgUp/PgDown change pages here, not in the tab bar.
    ++FUserPicking;
    QTabWidget::keyPressEvent(e);
    --FUserPicking;
}

void TPageControl::CurrentChanged(int index) {
    QWidget* now = widget(index);
    if (now == FShown)
        return;
    QWidget* before = FShown;
    FShown = now;
    // Pages the handlers set in turn are the program's own choice.
    const bool user = UserPicking();
    const int picking = FUserPicking;
    FUserPicking = 0;
    if (before)
        emit PageLeft(before);
    if (now)
        emit PageShown(now);
    if (now && user)
        emit UserPageChanged(now);
    FUserPicking = picking;
}
