#pragma once
// Comment labels of the logger chart: a text pointing at a value pair, dragged by the mouse,
// edited in its dialog and deleted from it.

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <functional>

class QLineEdit;

namespace logger {

class TKommentar : public QLabel {
public:
    using QLabel::QLabel;

    std::function<void(TKommentar*)> OnPosChange;
    std::function<void(TKommentar*)> OnDelete;
    double realLeft = 0, realTop = 0;
    double PunktX = 0, PunktY = 0;
    bool isMoving = false;
    QPoint Alt;
    bool DlgFlag = false;
    bool DeleteFlag = false;

    // The dialog on a double click; tests reach it through the dialog's own methods.
    void Bearbeiten();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TKommentarDlg : public QDialog {
public:
    // The result of "Beschriftung löschen".
    static constexpr int Loeschen = 5;

    explicit TKommentarDlg(QWidget* parent = nullptr);
    void FormShow();
    void defaultBtnClick();
    void SetzeSprache();
    // Reads both numbers; a text that is no number keeps the dialog open with a message.
    bool ZahlenLesen();
    void done(int r) override;

    double xReal = 0, yReal = 0;
    QFont Schriftart;
    QLineEdit* xEdit;
    QLineEdit* yEdit;
    QLineEdit* KommentarEdit;
    // The message shown for a text that is no number (kept for tests).
    QString Fehler;
};

} // namespace logger
