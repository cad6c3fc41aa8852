#pragma once
// The about box, and the same window turned into a frameless picture for the splash at start.
// Its address lines and web addresses come from a text the build carries (app/info.txt).

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QUrl;

// One value of the build's info text ("Adresse", "Web", "Shop", "Jahr"); "|" separates lines.
QString InfoWert(const QString& Schluessel);
// The shop page with the language query; empty when the address is not http or https.
QString InfoShopAdresse(int Sprache);

class TInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInfoDlg(QWidget* parent = nullptr);

    QLabel* Titel;
    QLabel* JahrLabel;
    QLabel* L_Adresse;
    QLabel* WebLabel;
    QPushButton* OKBtn;
    bool BisteKlein = false;
    QColor RahmenFarbe = Qt::white;
    // The colour of the splash form that becomes see-through.
    static constexpr QRgb TransparentFarbe = 0xFF7B9CA9; // red 123, green 156, blue 169

    void MachKlein(bool BigBitmap);
    // The layout of FormShow: controls stacked, the year in place of "<xxx>", the height.
    void Anordnen();
    void SB_HomepageClick();
    // Opens an address; the desktop's handler by default, tests look at what is asked.
    std::function<void(const QUrl& Adresse)> OnOeffnen;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
