/*
 * Carries stored INI sections over from a component's earlier prefixes, checks pin counts, draws
 * symbol text and runs the shared property dialog. Takeover and removal build their section names
 * through StandbySektion, so both look at the same candidates. The dialog's rows work on pointers
 * to fName and RunTimeEditable, and Zeigen passes a changed name on only after the dialog has
 * closed.
 */
#include "core/bauteilhilfen.h"

#include "core/bauteil.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/inifile.h"

#include <QPainter>
#include <QSet>
#include <QStringList>

QString StandbySektion(const QString& S, const QString& Praefix, int32_t PRIndex)
{
    return S + QLatin1Char('.') + Praefix + QString::number(PRIndex);
}

QString StandbySektion(const TIOBauteil& B, const QString& S) { return StandbySektion(S, B.Praefix, B.PRIndex()); }

void AlteSektionUebernehmen(platform::IniFile& f, const TIOBauteil& B, const QString& Basis, const QSet<QString>& Vergeben,
                            const std::function<void(platform::IniFile&)>& Schreiben)
{
    const QString jetzt = StandbySektion(B, Basis);
    if (f.sectionExists(jetzt))
        return;
    // Schreiben runs against a scratch file, so f stays untouched while the first key is found. It
    // must write under exactly the present section name; otherwise no key turns up and nothing is
    // taken over.
    platform::IniFile probe;
    Schreiben(probe);
    const QString schluessel = probe.keys(jetzt).value(0);
    if (schluessel.isEmpty())
        return;
    for (const QString& p : B.AltePraefixe()) {
        const QString alt = StandbySektion(Basis, p, B.PRIndex());
        // An earlier prefix can equal the present one, and "MAIN.RS3" may now belong to another
        // object; both are skipped. Vergeben must hold case-folded names for this lookup to match.
        if (alt.compare(jetzt, Qt::CaseInsensitive) == 0 || Vergeben.contains(alt.toCaseFolded()) ||
            !f.valueExists(alt, schluessel))
            continue;
        for (const QString& k : f.keys(alt))
            f.writeString(jetzt, k, f.readString(alt, k, QString()));
        // Erased only after each key has been copied. The first match in the order of AltePraefixe
        // wins; later ones stay in the file.
        f.eraseSection(alt);
        return;
    }
}

void AlteSektionenEntfernen(platform::IniFile& f, const TIOBauteil& B, const QString& Basis, const QSet<QString>& Vergeben)
{
    const QString jetzt = StandbySektion(B, Basis);
    // The key comes from the section already in f, so call this after writing; with no keys there,
    // nothing is erased.
    const QString schluessel = f.keys(jetzt).value(0);
    if (schluessel.isEmpty())
        return;
    for (const QString& p : B.AltePraefixe()) {
        const QString alt = StandbySektion(Basis, p, B.PRIndex());
        if (alt.compare(jetzt, Qt::CaseInsensitive) != 0 && !Vergeben.contains(alt.toCaseFolded()) &&
            f.valueExists(alt, schluessel))
            f.eraseSection(alt);
    }
}

QStringList PraefixeAllerSprachen(const char* de, const char* en, const char* fr)
{
    return {QString::fromUtf8(de), QString::fromUtf8(en), QString::fromUtf8(fr)};
}

void PinAnzahlPruefen(const TIOBauteil& B, int32_t Eingaenge, int32_t Ausgaenge, int32_t Ausgaenge2)
{
    EingangsAnzahlPruefen(B, Eingaenge, Eingaenge);
    // The default -1 for Ausgaenge2 matches no real count, leaving Ausgaenge as the only accepted
    // one.
    if (B.AusgangsAnz() != Ausgaenge && B.AusgangsAnz() != Ausgaenge2)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(B.AusgangsAnz()));
}

void EingangsAnzahlPruefen(const TIOBauteil& B, int32_t Min, int32_t Max)
{
    if (B.EingangsAnz() < Min || B.EingangsAnz() > Max)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(B.EingangsAnz()));
}

QColor SymbolFarbe(const TIOBauteil& B) { return B.istMarkiert() ? QColor(Qt::red) : B.FunctionColor; }

void SymbolText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int X, int Y, const QString& Text)
{
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), Hoehe));
    aCanvas.setPen(SymbolFarbe(B));
    aCanvas.setBackgroundMode(Qt::TransparentMode);
    // drawText expects the baseline, so the ascent is added to the top edge: Y 10 with ascent 12
    // draws at 22. The font must be set before its metrics are read.
    aCanvas.drawText(QPoint(X, Y + aCanvas.fontMetrics().ascent()), Text);
    aCanvas.restore();
}

TBauteilDialog::TBauteilDialog(TIOBauteil& B, const QString& Caption) : fBauteil(B), fName(B.getName())
{
    Default_Dlg->Caption = Caption;
    Default_Dlg->HelpContext = B.HelpContext;
}

TPropSheet& TBauteilDialog::Sheet() { return Default_Dlg->PropScrollBox(); }

void TBauteilDialog::Optionen()
{
    // Returning here leaves fMitOptionen false, so Zeigen ignores the name.
    if (SimLaeuft || CompiledFlag)
        return;
    TPropSheet& s = Sheet();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Name")), &fName, 0, 120);
    s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &fBauteil.RunTimeEditable);
    fMitOptionen = true;
}

int32_t TBauteilDialog::Zeigen()
{
    const QString vorher = fName;
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Only a name the user changed is taken over, so an untouched one keeps following the
    // palette name of the current language.
    if (ergebnis == 1 && fMitOptionen && fName != vorher)
        fBauteil.setName(fName);
    return ergebnis;
}

int32_t EingangsAnzahlZeigen(TBauteilDialog& Dlg, TIOBauteil& B, int32_t Min, int32_t Max)
{
    QStringList anzahlen;
    for (int32_t n = Min; n <= Max; ++n)
        anzahlen << QString::number(n);
    // The row works on a position, not a count: with Min 2, five inputs give index 3, and 3 + 2
    // restores 5. A count below Min starts negative, which the range check after the dialog
    // catches.
    int32_t index = B.EingangsAnz() - Min;
    Dlg.Sheet().AddComboProp(Translate(QStringLiteral("Eingänge")), &index, anzahlen, 64);
    const int32_t ergebnis = Dlg.Zeigen();
    if (index >= 0 && index <= Max - Min)
        B.SetEingangsAnz(index + Min);
    return ergebnis;
}
