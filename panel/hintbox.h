#pragma once
// The small yellow box in which the front-panel window and the main window show a hint near the
// cursor. It never takes the mouse; its owner shows, places and hides it.

#include <QString>
#include <QWidget>

class THintBox : public QWidget {
    Q_OBJECT
public:
    explicit THintBox(QWidget* AOwner = nullptr);

    const QString& Text() const { return fText; }
    // Lines are separated by carriage returns; one trailing carriage return is dropped. The box
    // takes the size of the text. The same text again changes nothing.
    void SetText(const QString& Value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList zeilen() const;

    QString fText;
};
