#include "fAccess.h"

#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QQueue>
#include <QTabWidget>
#include <QTextToSpeech>
#include <QWidget>

namespace {
TSpeechHandler& Handler() {
    static TSpeechHandler h;
    return h;
}

// One engine for the run, made on first use: starting one is slow and most
// sessions never speak.
class TSpeaker {
public:
    static TSpeaker& Instance() {
        static TSpeaker s;
        return s;
    }
    void Say(const QString& text) {
        if (!Engine())
            return;
        if (FEngine->state() == QTextToSpeech::Speaking || !FQueue.isEmpty()) {
            FQueue.enqueue(text);
            return;
        }
        FEngine->say(text);
    }

private:
    QTextToSpeech* Engine() {
        if (FTried)
            return FEngine;
        FTried = true;
        if (QTextToSpeech::availableEngines().isEmpty())
            return nullptr;
        FEngine = new QTextToSpeech(QCoreApplication::instance());
        if (FEngine->state() == QTextToSpeech::Error) {
            delete FEngine;
            return nullptr;
        }
        QObject::connect(FEngine, &QTextToSpeech::stateChanged, FEngine, [this](QTextToSpeech::State s) {
            if (s == QTextToSpeech::Ready && !FQueue.isEmpty())
                FEngine->say(FQueue.dequeue());
            else if (s == QTextToSpeech::Error)
                FQueue.clear();
        });
        return FEngine;
    }

    QPointer<QTextToSpeech> FEngine;
    QQueue<QString> FQueue;
    bool FTried = false;
};

QString StripMnemonic(QString text) {
    // "&&" is a literal ampersand; a single "&" only marks the access key.
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text.trimmed();
}
} // namespace

namespace {
TScreenReaderProbe& Probe() {
    static TScreenReaderProbe p;
    return p;
}
} // namespace

bool ScreenReaderActive() {
    return Probe() ? Probe()() : QAccessible::isActive();
}

TScreenReaderProbe SetScreenReaderProbe(TScreenReaderProbe probe) {
    TScreenReaderProbe old = std::move(Probe());
    Probe() = std::move(probe);
    return old;
}

void SpeakText(const QString& text) {
    if (text.isEmpty())
        return;
    if (Handler()) {
        Handler()(text);
        return;
    }
    if (!QCoreApplication::instance())
        return;
    TSpeaker::Instance().Say(text);
}

TSpeechHandler SetSpeechHandler(TSpeechHandler handler) {
    TSpeechHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

namespace {
double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QPalette WithReadableDisabledText(QPalette palette) {
    // 4.5:1 is the least for body text; thin glyphs drawn with anti-aliasing come out
    // lighter than their colour, so aim higher. The grey background still says "disabled".
    constexpr double kWanted = 7.0;
    const QPalette::ColorGroup g = QPalette::Disabled;
    // Besides the palette's own backgrounds, the light grey the program paints
    // read-only fields with and the yellow of the flowsheet's edit mode.
    const QList<QColor> backgrounds{palette.color(g, QPalette::Base), palette.color(g, QPalette::Window),
                                    palette.color(g, QPalette::Button), QColor(0xD3, 0xD3, 0xD3),
                                    QColor(Qt::yellow)};
    const bool dark = Luminance(palette.color(g, QPalette::Window)) < 0.18;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        QColor c = palette.color(g, role);
        auto worst = [&] {
            double w = 21;
            for (const QColor& b : backgrounds)
                if (dark == (Luminance(b) < 0.18))
                    w = qMin(w, ContrastRatio(c, b));
            return w;
        };
        for (int step = 0; step < 64 && worst() < kWanted; ++step)
            c = dark ? c.lighter(106) : c.darker(106);
        palette.setColor(g, role, c);
    }
    return palette;
}

void SetAccessibleName(QWidget* widget, const QString& name) {
    if (widget)
        widget->setAccessibleName(name);
}

QString CaptionOf(QWidget* widget) {
    if (!widget)
        return QString();
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
        if (!b->text().isEmpty())
            return StripMnemonic(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(widget))
        if (!g->title().isEmpty())
            return StripMnemonic(g->title());
    // A label naming the control (its buddy) is the usual caption of an edit or list.
    if (QWidget* top = widget->window()) {
        const QList<QLabel*> labels = top->findChildren<QLabel*>();
        for (QLabel* l : labels)
            if (l->buddy() == widget && !l->text().isEmpty())
                return StripMnemonic(l->text());
    }
    // A page of a tab control is named by its tab (its parent is the control's stack).
    if (QWidget* stack = widget->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int i = tabs->indexOf(widget);
            if (i >= 0)
                return StripMnemonic(tabs->tabText(i));
        }
    if (auto* e = qobject_cast<QLineEdit*>(widget))
        if (!e->placeholderText().isEmpty())
            return e->placeholderText().trimmed();
    return QString();
}

int NameChildControls(QWidget* window) {
    if (!window)
        return 0;
    int named = 0;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // Labels are read by their own text; internal parts of Qt widgets carry no name.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QLabel*>(w) || !w->accessibleName().isEmpty())
            continue;
        const QString caption = CaptionOf(w);
        if (caption.isEmpty())
            continue;
        w->setAccessibleName(caption);
        ++named;
    }
    return named;
}

void SetStaticTextTabStop(QWidget* widget, bool tabStop) {
    if (!widget)
        return;
    if (auto* l = qobject_cast<QLabel*>(widget)) {
        Qt::TextInteractionFlags f = l->textInteractionFlags();
        if (tabStop)
            f |= Qt::TextSelectableByKeyboard;
        else
            f &= ~Qt::TextSelectableByKeyboard;
        l->setTextInteractionFlags(f);
    }
    // Last: a label's interaction flags set a focus policy of their own.
    widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}
