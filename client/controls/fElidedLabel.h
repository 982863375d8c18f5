#pragma once
// A one-line label that may become narrower than its text: it then shows the text
// cut with "…" and offers the whole text as its tooltip. Screen readers still read
// the whole text (the label's text is never changed).
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);
    explicit TElidedLabel(QWidget* parent) : TElidedLabel(QString(), parent) {}

    QSize minimumSizeHint() const override;
    // True while the label is too narrow for its text.
    bool Elided() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};
