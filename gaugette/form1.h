#pragma once
// The logger's main window: the logging panel, the tool bar below it, the current reading with
// the list of the latest readings and the meter's model and port at the right. The meter and
// the time base are kept in "setup.ini" (gaugette/setup.h).

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <map>

class QMessageBox;
class QButtonGroup;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace platform {
class TSignalEnde;
}

namespace logger {

class TKonfig_Dlg;
class TYTGraf;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Start-up: the panel, the time base 0.1 s in flowing display, the meter from "setup.ini"
    // (SprachIndex and the translations are set before). Failures go to `meldung`, by default a
    // message box.
    explicit TForm1(QWidget* parent = nullptr, std::function<void(const QString& Text)> meldung = {});
    ~TForm1() override;

    void ApplyTimeBase();
    void GrafStarted();
    void GrafStopped();
    // An 8-bit reading as the meter sends it, trimmed.
    void ShowMesswert(QByteArray s);
    // The previous meter stays when the file cannot be read (a message says why).
    void LoadSetup();
    // False after a message; the previous file then stays.
    bool SaveSetup();
    void ShowInterfaceLabels();
    void SetzeSprache();
    void TimeBaseLoaded();
    void SB_TBUpDownUpClick();
    void SB_TBUpDownDownClick();
    void SB_FliessendClick();
    void Timer1Timer();
    void SetupKnopfClick();
    void FormClose();

    // Shows a failure; a message box unless replaced (tests).
    std::function<void(const QString& Text)> Meldung;
    // A driver's warning (a meter gone, a device that cannot be opened): a box beside the window,
    // once per text while it is open. Drivers report from inside the meter's timer, which must
    // go on (a re-plugged meter is looked for, readings logged), so it never waits for the box.
    void WarnungZeigen(const QString& Caption, const QString& Text);
    // A device's state (a meter gone, back again): one box per device that says what is true
    // now; the box still open takes the new text, else a new one shows it.
    void ZustandZeigen(const QString& Caption, const QString& Schluessel, const QString& Text);

    QStringList TBStringList;
    QString SetupDatei; // the file written on close
    int MemoAnz = 10;
    bool USBFlag = false;

    TYTGraf* Graf;
    TKonfig_Dlg* Konfig_Dlg;
    QWidget* Panel1;
    QFrame* P_Speebbar;
    QFrame* P_TimeBase;
    QLabel* P_TBDisplay;
    QToolButton* SB_TBUp;
    QToolButton* SB_TBDown;
    QToolButton* SB_Start;
    QToolButton* SB_Stop;
    QToolButton* SpeedButton2; // Zoom +
    QToolButton* SpeedButton1; // Zoom -
    QToolButton* SB_YRange;
    QToolButton* SB_ZoomAll;
    QToolButton* SB_Clipboard;
    QToolButton* SB_Print;
    QToolButton* SB_Load;
    QToolButton* SB_Save;
    QToolButton* SB_Fliessend;
    QFrame* Panel2;
    QLabel* P_AktMesswert;
    QPlainTextEdit* Messwert_Tabelle;
    QLabel* DMM_Label;
    QLabel* Label3;
    QLabel* COM_Label;
    QPushButton* SetupKnopf;
    QTimer Timer1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void standardMeter();

    QButtonGroup* fStartStop;
    QStringList fZeilen; // of the reading list, newest first
    bool fGeschlossen = false;
    QSet<QString> fOffeneWarnungen;
    std::map<QString, QPointer<QMessageBox>> fZustandsBoxen; // by caption and key, while open
};

// A signal (SIGTERM, SIGINT) ends the logger as closing its window does: every box of a chain goes
// and none opens after it, and the window closes once the chain has unwound.
void SignalEndeVerbinden(platform::TSignalEnde& Signale, TForm1& Form);

} // namespace logger
