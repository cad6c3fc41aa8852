#pragma once
// The lines of chart files (".GRF"): one value per line, CR LF, Windows-1252, reals in 23
// characters (" 1.50000000000000E+0000"). The one writer of such a real and the one reader of
// the lines, shared by every program that writes or reads chart files.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// Reads the lines one after the other from the text; only their number is counted ahead, so
// counts in a file can be checked against the lines left. Neither the text nor a line list is
// copied: a file of a million samples would spend its time there. A line that is not what is
// asked for raises std::runtime_error with a German text; Nummer() names the line.
class TGrafZeilen {
public:
    // With ZahlAmAnfang a number is read from the start of its line and the rest of the line is
    // ignored; otherwise the whole line must be the number. The text must outlive the reader.
    explicit TGrafZeilen(const QByteArray& Text, bool ZahlAmAnfang = false);

    qsizetype Rest() const { return fAnzahl - fPos; }
    int Nummer() const { return int(fPos); } // of the line read last, 1-based

    QByteArrayView Roh();
    QString Text();
    int64_t Ganz();
    double Reell();
    // A count the rest of the file must be able to hold, at Zeilen lines per item.
    int64_t Anzahl(int Zeilen);

private:
    QByteArrayView zahlTeil(QByteArrayView z, bool reell) const;

    const QByteArray& fText;
    bool fZahlAmAnfang;
    qsizetype fAnzahl = 0;
    qsizetype fStart = 0; // of the next line
    qsizetype fPos = 0;
};

// The 23 characters of a real, without a terminating zero; not finite is written as 0.
void GrafZahl(double x, char* aus);
QByteArray GrafZahlText(double x);
// A real and CR LF.
inline constexpr qsizetype GrafZahlZeile = 25;

// Appends lines to a chart file's text.
void GrafZeileGanz(QByteArray& t, int64_t v);
void GrafZeileReell(QByteArray& t, double v);
void GrafZeileText(QByteArray& t, const QString& s);
// Room for Count real lines at the end of t, filled with GrafZahlZeileIn: appending line by
// line costs more than the numbers themselves.
char* GrafZeilenPlatz(QByteArray& t, qsizetype Count);
// A real and CR LF into aus (GrafZahlZeile bytes); returns the place after them.
char* GrafZahlZeileIn(double x, char* aus);
