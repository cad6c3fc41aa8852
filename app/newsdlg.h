#pragma once
// The news window and its check: at most once in 30 days the program fetches a short text in the
// user's language (and an optional picture) from the update server and shows it.

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <memory>

class QPushButton;
class TForm1;
class TUpdateArbeiter;
namespace platform {
class IniFile;
}

// The section of one language (0 "DE", 1 "UK", 2 "FR", tags in any letter case) of a news text,
// its lines trimmed: link caption, link target, header, text lines. Without a section of that
// language at most one line is left.
QStringList NewsAbschnitt(const QByteArray& Text, int Sprache);

// A link: blue and underlined; a click opens its target, but only an http or https address.
class TWebLabel : public QLabel {
public:
    explicit TWebLabel(QWidget* parent = nullptr);
    QUrl Ziel;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TNewsDlg : public QDialog {
public:
    static constexpr qint64 MaxText = 64 * 1024;
    static constexpr qint64 MaxBild = 4 * 1024 * 1024;
    static constexpr int MaxBildSeite = 4096;

    explicit TNewsDlg(QWidget* parent = nullptr);
    ~TNewsDlg() override;

    // Fills the window from a section; false (nothing shown) for fewer than four lines.
    bool FillNewsDlg(const QStringList& Abschnitt, const QImage& Bild);
    // A JPEG picture within the size bounds; a null image otherwise.
    static QImage BildLesen(const QByteArray& Daten);

    QString Filename;
    QLabel* Image1 = nullptr;
    QLabel* L_Header = nullptr;
    QLabel* L_Text = nullptr;
    TWebLabel* WebLabel = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* B_Close = nullptr;

    // The transfers of the check; owned here so the window's end joins them.
    std::unique_ptr<TUpdateArbeiter> Arbeiter;
};

// The check: [News] Date older than 30 days and a server set: the date becomes now, the text and
// picture are fetched, and an answer within 31 x 200 ms with a section of the current language
// opens the window (not blocking). Returns the hidden window while it waits, nullptr when no
// check was started.
TNewsDlg* StarteNewsCheck(QWidget* Eltern, platform::IniFile& Ini, const QString& Name);
void form1CheckNews(TForm1& F);
