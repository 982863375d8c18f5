#pragma once
// A tab widget that tells a user's pick of a tab apart from a page set by the
// program: only the first reports UserPageChanged, while PageLeft/PageShown
// follow every change of the current page, whoever made it.
#include <QTabWidget>

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page whose objectName and tab caption are given.
    QWidget* AddPage(const QString& name, const QString& caption);
    // Hides or shows the tab of a page; the page itself stays reachable from code.
    void SetTabVisible(QWidget* page, bool visible);

    // True while a mouse, wheel or key event of the user is changing the page.
    bool UserPicking() const { return FUserPicking > 0; }

signals:
    // In this order on every change of the current page.
    void PageLeft(QWidget* page);
    void PageShown(QWidget* page);
    // After the two above, only when the user picked the tab.
    void UserPageChanged(QWidget* page);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TPageTabBar;
    void CurrentChanged(int index);

    int FUserPicking = 0;
    QWidget* FShown = nullptr;
};
