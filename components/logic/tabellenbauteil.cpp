/*
 * Provides the shared body of the table-driven components: construction from a table row, drawing,
 * the record check and the test for changed inputs. A derived pass asks EingaengeGleich first,
 * which compares each pin with a stored snapshot and refreshes it, and then writes through
 * SetzeText or SetzeZahl, which drop writes that would change nothing. Loading and the start of a
 * run mark the snapshot invalid, so the next pass computes. The code page helpers at the end serve
 * the text components.
 */
#include "components/logic/tabellenbauteil.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbits.h"
#include "platform/ansicodepage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <cstring>

// The table row is kept by reference and must outlive the component. The counts given here are
// also what the default PinsPruefen later demands of a record.
TTabellenBauteil::TTabellenBauteil(const TTabellenArt& Art, int32_t Eingaenge, int32_t Ausgaenge, bool Dialog)
    : fArt(Art), fFest{Eingaenge, Ausgaenge}
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    SetEingangsAnz(Eingaenge);
    SetAusgangsAnz(Ausgaenge);
    // The pins must exist before they can be named. Virtual calls made here do not reach a derived
    // class, so one with its own names repeats the call.
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
    FrontplattenTyp.clear();
    Praefix = QString::fromUtf8(Art.Praefix);
    HasteDialog = Dialog;
    WillsteTakt = false;
    HelpContext = Art.HelpContext;
}

QString TTabellenBauteil::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TTabellenBauteil::ErsetzeEingangsnamen()
{
    // Pins without a label in the row keep the text they have.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        if (i < std::size(fArt.Ein) && fArt.Ein[i])
            E_Pin[i]->Text = QString::fromUtf8(fArt.Ein[i]);
}

void TTabellenBauteil::ErsetzeAusgangsnamen()
{
    const auto n = A_Pin.size();
    // Labels run from the top, the list from the bottom: with three outputs, the first label goes
    // to index 2.
    for (size_t k = 0; k < n; ++k)
        if (k < std::size(fArt.Aus) && fArt.Aus[k])
            A_Pin[n - 1 - k]->Text = QString::fromUtf8(fArt.Aus[k]);
}

void TTabellenBauteil::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneWort(aCanvas, QString::fromUtf8(fArt.Symbol), 38, 24);
}

void TTabellenBauteil::ZeichneWort(QPainter& aCanvas, const QString& Wort, int Hoehe, int dy, bool Fett)
{
    aCanvas.save();
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), Hoehe);
    f.setBold(Fett);
    aCanvas.setFont(f);
    // Measured with the same font that draws the word, so that half the width centres it.
    const int w = QFontMetrics(f).horizontalAdvance(Wort);
    aCanvas.restore();
    if (Fett) {
        aCanvas.save();
        aCanvas.setFont(f);
        aCanvas.setPen(SymbolFarbe(*this));
        // drawText places the baseline, so the ascent is added to put the top of the word dy above
        // the centre.
        aCanvas.drawText(QPoint(LogikMitteX(*this) - w / 2, LogikMitteY(*this) - dy + aCanvas.fontMetrics().ascent()), Wort);
        aCanvas.restore();
        return;
    }
    SymbolText(aCanvas, *this, Hoehe, LogikMitteX(*this) - w / 2, LogikMitteY(*this) - dy, Wort);
}

void TTabellenBauteil::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinsPruefen();
    fStandGueltig = false;
}

void TTabellenBauteil::PinsPruefen()
{
    LogikPruefePins(*this, fArt.Klasse, fFest.Eingaenge, fFest.Ausgaenge);
}

void TTabellenBauteil::SimulationStart()
{
    TGrundBT::SimulationStart();
    fStandGueltig = false;
}

bool TTabellenBauteil::EingaengeGleich()
{
    // Decided before the resize, since a changed pin count must count as a change.
    bool gleich = fStandGueltig && fStand.size() == E_Pin.size();
    if (fStand.size() != E_Pin.size())
        fStand.resize(E_Pin.size());
    // No early exit on the first difference: the remaining pins must be remembered too, or the
    // next pass would compare with old values.
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        const TBauteilPin& p = *E_Pin[i];
        const TBauteilPin* q = p.ConnectedTo;
        TStand& s = fStand[i];
        // Rewiring or a switched inversion counts as a change even if the value is equal. The
        // stored source pointer is only compared, not followed.
        if (s.Quelle != q || s.Inv != p.Invertiert) {
            gleich = false;
            s.Quelle = q;
            s.Inv = p.Invertiert;
        }
        if (!q)
            continue;
        // A text pin's number follows from its text; a number pin has no text of its own.
        if (q->Text.istText()) {
            const QString& t = q->StringValue();
            // Equal address and length mean the same shared text, which spares comparing the
            // characters.
            if (s.Text.constData() != t.constData() || s.Text.size() != t.size()) {
                if (s.Text != t)
                    gleich = false;
                s.Text = t; // shares the text, copies nothing
            }
        } else if (std::memcmp(s.Zahl, &q->Value.Ref(), sizeof s.Zahl) != 0) {
            // Compared as bytes, so 0 and -0 count as different.
            gleich = false;
            std::memcpy(s.Zahl, &q->Value.Ref(), sizeof s.Zahl);
        }
    }
    fStandGueltig = true;
    return gleich;
}

void TTabellenBauteil::SetzeText(int32_t i, const QString& s)
{
    // The pin's number follows from its text, so an equal text leaves nothing to do.
    if (Ausgang(i).StringValue() == s)
        return;
    SetString(i, s);
}

void TTabellenBauteil::SetzeZahl(int32_t i, long double x)
{
    const TBauteilPin& p = Ausgang(i);
    // The shortcut applies only to an output that is not inverted and has fewer than two entries
    // in VerbundeneAusgaenge. NaN equals nothing, itself included, and is written each time.
    if (p.Value == x && !p.Invertiert && p.VerbundeneAusgaenge.size() < 2)
        return;
    SetExtended(i, x);
}

QChar StrAnsiZeichen(uint8_t b)
{
    const char c = char(b);
    return platform::fromAnsi(&c, 1).at(0);
}

uint8_t StrAnsiByte(QChar c)
{
    const QByteArray b = platform::toAnsi(QString(c));
    return b.isEmpty() ? uint8_t('?') : uint8_t(b.at(0));
}

QStringList StrTrennzeichenListe()
{
    QStringList l;
    l.reserve(256);
    // The index must stay equal to the code, because TBTStrParts::ShowDlg uses the chosen index as
    // the separator.
    for (int c = 0; c < 256; ++c)
        l << QStringLiteral("$%1 - ").arg(QString::number(c, 16).toUpper(), 2, QLatin1Char('0')) + StrAnsiZeichen(uint8_t(c));
    return l;
}

void StrAusgangsAnzahlPruefen(const TIOBauteil& B, int32_t Min, int32_t Max)
{
    if (B.AusgangsAnz() < Min || B.AusgangsAnz() > Max)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(B.AusgangsAnz()));
}
