/*
 * A tab widget that tells page changes made by the user from those made by the program, and
 * describes its tabs to screen readers. Input handlers in the tab bar and the control raise
 * FUserPicking while the base class handles the event; CurrentChanged runs inside that call, reads
 * the mark and emits PageLeft, PageShown and, for a user's pick, UserPageChanged. The
 * accessibility classes leave out hidden tabs and send a press through PickTab, so it counts as
 * the user's pick too.
 */
#include "fPageControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Marks the events through which a user changes tabs, so that the page
// control can tell them from changes made by the program.
class TPageTabBar : public QTabBar {
public:
    TPageTabBar(TPageControl* owner) : QTabBar(owner), FOwner(owner) {}

    // A tab picked through the accessibility interface counts as the user's pick.
    void PickTab(int index) {
        TUserScope scope(FOwner);
        setCurrentIndex(index);
    }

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
    // Counted rather than flagged, so an inner scope that ends does not cancel an outer one.
    struct TUserScope {
        explicit TUserScope(TPageControl* o) : Owner(o) { ++Owner->FUserPicking; }
        ~TUserScope() { --Owner->FUserPicking; }
        TPageControl* Owner;
    };
    TPageControl* FOwner;
};

namespace {
// Removes one "&" and resumes the search behind the next character, so "&File" gives "File" and "A
// && B" gives "A & B".
QString WithoutMnemonic(QString text) {
    for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0; i = text.indexOf(QLatin1Char('&'), i + 1))
        text.remove(i, 1);
    return text;
}

// One tab as a screen reader sees it.
class TPageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TPageTabAccessible(TPageTabBar* bar, int index) : FBar(bar), FIndex(index) {}

    // The bar pointer clears itself when the bar is destroyed, and tabs may have been removed
    // since, so methods that read the tab check this first.
    bool isValid() const override { return FBar && FIndex < FBar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FBar ? FBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FBar); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return WithoutMnemonic(FBar->tabText(FIndex));
        if (t == QAccessible::Description)
            return FBar->tabToolTip(FIndex);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = FBar->tabRect(FIndex);
        return QRect(FBar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = FBar->currentIndex() == FIndex;
        // The keyboard focus belongs to the bar, so its selected tab is reported as the focused
        // one.
        s.focused = s.selected && FBar->hasFocus();
        s.disabled = !FBar->isTabEnabled(FIndex);
        s.invisible = !FBar->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && FBar->isTabEnabled(FIndex))
            FBar->PickTab(FIndex);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TPageTabBar> FBar;
    int FIndex;
};

// The tab bar without the tabs the program hides: a hidden page's tab is no page a
// screen-reader user can pick.
class TPageTabBarAccessible : public QAccessibleWidget {
public:
    explicit TPageTabBarAccessible(TPageTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TPageTabBarAccessible() override {
        for (QAccessible::Id id : std::as_const(FTabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(VisibleTabs().size() + Buttons().size()); }
    // Children are the visible tabs, then the tool buttons. With tabs 0, 1, 2 and tab 1 hidden,
    // child(1) is tab 2 and child(2) the first button.
    QAccessibleInterface* child(int index) const override {
        const QList<int> tabs = VisibleTabs();
        if (index < 0)
            return nullptr;
        if (index < tabs.size()) {
            const int tab = tabs.at(index);
            // Keyed by tab index, not child index, so hiding another tab leaves the entry usable.
            // Repeated calls return the same object, which indexOfChild needs because it compares
            // pointers.
            if (const QAccessible::Id id = FTabs.value(tab))
                return QAccessible::accessibleInterface(id);
            auto* iface = new TPageTabAccessible(Bar(), tab);
            FTabs.insert(tab, QAccessible::registerAccessibleInterface(iface));
            return iface;
        }
        const QList<QToolButton*> buttons = Buttons();
        index -= int(tabs.size());
        return index < buttons.size() ? QAccessible::queryAccessibleInterface(buttons.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Bar()->currentIndex() >= 0)
            return WithoutMnemonic(Bar()->tabText(Bar()->currentIndex()));
        return QAccessibleWidget::text(t);
    }

private:
    TPageTabBar* Bar() const { return static_cast<TPageTabBar*>(widget()); }
    QList<int> VisibleTabs() const {
        QList<int> tabs;
        for (int i = 0; i < Bar()->count(); ++i)
            if (Bar()->isTabVisible(i))
                tabs << i;
        return tabs;
    }
    QList<QToolButton*> Buttons() const {
        return Bar()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
    mutable QHash<int, QAccessible::Id> FTabs;
};

// The cast is needed because TPageTabBar has no Q_OBJECT and so reports QTabBar's class name. Null
// leaves other objects to the remaining factories.
QAccessibleInterface* PageTabBarFactory(const QString&, QObject* object) {
    if (auto* bar = dynamic_cast<TPageTabBar*>(object))
        return new TPageTabBarAccessible(bar);
    return nullptr;
}
} // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // Installed once for the whole program, by the first control created.
    static const bool factory = [] {
        QAccessible::installFactory(PageTabBarFactory);
        return true;
    }();
    Q_UNUSED(factory);
    // Must come before the first page: QTabWidget expects its tab bar to be replaced while it is
    // empty.
    setTabBar(new TPageTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

QWidget* TPageControl::AddPage(const QString& name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    addTab(page, caption);
    // Covers the case where addTab has not already led CurrentChanged to record a page, so the
    // next change knows which one it leaves.
    if (!FShown)
        FShown = currentWidget();
    return page;
}

void TPageControl::SetTabVisible(QWidget* page, bool visible) {
    // A widget that is not a page here gives -1 and is ignored.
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
    // The index can change while the page stays, as when a tab is inserted before it; that is no
    // page change.
    if (now == FShown)
        return;
    QWidget* before = FShown;
    // Updated before the signals, so a page change made by a handler sees this page as the one
    // being left.
    FShown = now;
    // Pages the handlers set in turn are the program's own choice.
    const bool user = UserPicking();
    const int picking = FUserPicking;
    // After a click the count is 1 and user is true; it is 0 while handlers run, so a
    // setCurrentIndex from a PageShown handler emits no UserPageChanged. Restoring 1 lets the
    // click's scope bring it back to 0.
    FUserPicking = 0;
    if (before)
        emit PageLeft(before);
    if (now)
        emit PageShown(now);
    if (now && user)
        emit UserPageChanged(now);
    FUserPicking = picking;
}
