/*
 * Adds leave, key-press, length-limit and refocus behaviour to existing widgets without
 * subclassing them. The filters and the validator are created as children of the widget they
 * serve, so they live as long as it does and callers have nothing to delete.
 */
#include "fFieldEvents.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <QWidget>

namespace {
class TLeaveFilter : public QObject {
public:
    TLeaveFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), FHandler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {
            // Switching to another window or opening a popup also takes the focus away, but the
            // user has not left the field, so the handler stays quiet.
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
                FHandler();
        }
        return false;
    }

private:
    std::function<void()> FHandler;
};

class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> filter)
        : QObject(parent), FFilter(std::move(filter)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // A true result from the filter swallows the key before the widget sees it.
        return e->type() == QEvent::KeyPress && FFilter(static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QKeyEvent*)> FFilter;
};
// QLineEdit's own limit would also cut a longer text set from the record; this one
// only refuses edits that make the text longer than the limit.
class TTypingLimit : public QValidator {
public:
    TTypingLimit(QObject* parent, int length) : QValidator(parent), FLength(length) {}
    State validate(QString& input, int&) const override {
        // With a limit of 10 and a loaded text of 14 characters, deleting down to 13 is accepted,
        // while typing a fifteenth is refused.
        return input.size() > FLength && input.size() > Last.size() ? Invalid : Acceptable;
    }
    QString Last;

private:
    int FLength;
};
} // namespace

namespace fieldevents {
void OnLeave(QWidget* w, std::function<void()> handler) {
    w->installEventFilter(new TLeaveFilter(w, std::move(handler)));
}

void OnKeyPress(QObject* w, std::function<bool(QKeyEvent*)> filter) {
    w->installEventFilter(new TKeyFilter(w, std::move(filter)));
}

void LimitTyping(QLineEdit* edit, int length) {
    auto* v = new TTypingLimit(edit, length);
    // Seeded by hand because textChanged does not report the text already present.
    v->Last = edit->text();
    QObject::connect(edit, &QLineEdit::textChanged, v, [v](const QString& t) { v->Last = t; });
    edit->setValidator(v);
}

void FocusBack(QWidget* w) {
    QPointer<QWidget> target(w);
    // The zero timer waits until the current focus change has finished; setting the focus inside a
    // leave handler could be overridden by that change.
    QTimer::singleShot(0, w, [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}
} // namespace fieldevents
