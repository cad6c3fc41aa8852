#pragma once
// The bill-of-materials window: the list as text, the two options that rebuild it, printing
// as a text job, and loading and saving it as a text file.

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QToolButton;

class TSList : public QDialog {
    Q_OBJECT
public:
    explicit TSList(QWidget* parent = nullptr);

    QToolButton* SB_Print;
    QToolButton* SB_Load;
    QToolButton* SB_Save;
    QCheckBox* CB_Makros;
    QCheckBox* CB_Gruppen;
    QPlainTextEdit* Memo;

    // Rebuilds the list with the options now ticked (bound by the main window).
    std::function<void()> fAktualisieren;

    QStringList Zeilen() const;
    void SetZeilen(const QStringList& Zeilen);

    void CB_GruppenClick();
    void CB_MakrosClick();
    void SB_PrintClick();
    void SB_LoadClick();
    void SB_SaveClick();

    // Loading and saving; false with the reason in Fehler.
    bool LadeDatei(const QString& Datei, QString& Fehler);
    bool SpeichereDatei(const QString& Datei, QString& Fehler);
    // The text job on a printer that is set up: font height = resolution div 7, three empty
    // lines, every line after a TAB; new pages as the lines fill them.
    static bool DruckeText(QPrinter& Drucker, const QStringList& Zeilen);

protected:
    // Dialogs the tests answer: the print dialog (false: cancelled), the file to open or save
    // (empty: cancelled), and an error message.
    virtual bool DruckDialog(QPrinter& Drucker);
    virtual QString DateiWaehlen(bool Speichern);
    virtual void FehlerMelden(const QString& Text);

private:
    void setzeSprache();
};
