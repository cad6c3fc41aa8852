#include "components/analog/korrekturtabelle.h"

#include "base/format.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <atomic>

namespace {

TKorrekturtabelleDialog& korrekturDialog()
{
    static TKorrekturtabelleDialog d;
    return d;
}

std::atomic<uint32_t> korrekturStaende{0};

} // namespace

void SetKorrekturtabelleDialog(TKorrekturtabelleDialog Dialog) { korrekturDialog() = std::move(Dialog); }

TKorrekturwerte::TKorrekturwerte() { AlleLoeschen(); }

void TKorrekturwerte::Geaendert()
{
    fSegmenteGueltig = false;
    fSchnell = false;
    fStand = ++korrekturStaende;
}

void TKorrekturwerte::Hinzu(long double E, long double A)
{
    Geaendert();
    fListe.push_back({E, A});
    if (!fSortiert) {
        Sortieren();
        return;
    }
    // The exchange sort of a sorted list with one pair appended, in one sweep: from the first
    // input above the new one on, the last pair is exchanged wherever it is smaller.
    const size_t ende = fListe.size() - 1;
    const auto erst = std::upper_bound(fListe.begin(), fListe.begin() + long(ende), E,
                                       [](long double e, const TKorrekturwert& w) { return e < w.Eingang; });
    for (size_t i = size_t(erst - fListe.begin()); i < ende; ++i)
        if (fListe[ende].Eingang < fListe[i].Eingang)
            std::swap(fListe[i], fListe[ende]);
}

void TKorrekturwerte::Change(int32_t Index, long double E, long double A)
{
    if (Index < 0 || Index >= Count())
        return;
    fListe[size_t(Index)] = {E, A};
    fSortiert = false;
    Geaendert();
}

void TKorrekturwerte::Sortieren()
{
    Geaendert();
    const size_t n = fListe.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (fListe[j].Eingang < fListe[i].Eingang)
                std::swap(fListe[i], fListe[j]);
    fSortiert = true;
}

void TKorrekturwerte::Loeschen(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return;
    fListe.erase(fListe.begin() + Index);
    Geaendert();
}

void TKorrekturwerte::AlleLoeschen()
{
    fListe.clear();
    Geaendert();
    fSortiert = true;
    Hinzu(0, 0);
    Hinzu(1, 1);
}

int32_t TKorrekturwerte::NearestIndex(long double value) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (!(fListe[size_t(i)].Eingang < value))
            return i;
    return Count() - 1;
}

void TKorrekturwerte::CopyFrom(const TKorrekturwerte& other)
{
    fListe.clear();
    Geaendert();
    fSortiert = true;
    for (const TKorrekturwert& w : other.fListe)
        Hinzu(w.Eingang, w.Ausgang);
}

void TKorrekturwerte::SegmenteBerechnen() const
{
    const size_t n = fListe.size();
    fSegmente.assign(n > 1 ? n - 1 : 0, TSegment{});
    for (size_t i = 0; i + 1 < n; ++i) {
        const TKorrekturwert& p = fListe[i];
        const TKorrekturwert& q = fListe[i + 1];
        TSegment& s = fSegmente[i];
        s.von = p.Eingang;
        s.bis = q.Eingang;
        // Two pairs with one input have no slope: the lower pair's output.
        if (q.Eingang == p.Eingang) {
            s.b = p.Ausgang;
            continue;
        }
        s.m = (q.Ausgang - p.Ausgang) / (q.Eingang - p.Eingang);
        s.b = q.Ausgang - s.m * q.Eingang;
    }
    fLetztesSegment = 0;
    fSegmenteGueltig = true;
    fSchnell = fSortiert && !fSegmente.empty();
}

long double TKorrekturwerte::InterpoliertGesucht(long double x) const
{
    const size_t n = fListe.size();
    if (n < 2)
        return n == 1 ? fListe[0].Ausgang : 0;
    if (!fSegmenteGueltig)
        SegmenteBerechnen();
    // A flat segment (slope 0) gives its output even for an infinite input.
    const auto wert = [x](const TSegment& s) { return s.m == 0 ? s.b : s.m * x + s.b; };
    if (fSortiert) {
        // In a sorted list this is the segment the search below would find.
        const TSegment& s = fSegmente[fLetztesSegment];
        if (s.von < x && x <= s.bis)
            return wert(s);
    }
    size_t lo;
    if (x > fListe[n - 1].Eingang) {
        lo = n - 2;
    } else if (x < fListe[0].Eingang) {
        lo = 0;
    } else if (fSortiert && fLetztesSegment + 2 < n && fSegmente[fLetztesSegment + 1].von < x &&
               x <= fSegmente[fLetztesSegment + 1].bis) {
        // A rising input most often moves on to the next segment.
        lo = ++fLetztesSegment;
    } else if (fSortiert && fLetztesSegment > 0 && fSegmente[fLetztesSegment - 1].von < x &&
               x <= fSegmente[fLetztesSegment - 1].bis) {
        lo = --fLetztesSegment;
    } else {
        lo = 0;
        size_t hi = n - 1;
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            if (x <= fListe[mid].Eingang)
                hi = mid;
            else
                lo = mid;
        }
        fLetztesSegment = lo;
    }
    return wert(fSegmente[lo]);
}

void TKorrekturwerte::WriteToStream(TWriter& w) const
{
    w.WriteInteger(Count());
    for (const TKorrekturwert& p : fListe) {
        w.WriteFloat(p.Eingang);
        w.WriteFloat(p.Ausgang);
    }
}

void TKorrekturwerte::ReadFromStream(TReader& r)
{
    const int32_t n = r.ReadInteger();
    if (n < 0 || n > MaxPaare)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Korrekturwerte (%1)").arg(n));
    r.CheckCount(qint64(n) * 2);
    std::vector<TKorrekturwert> gelesen;
    gelesen.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const long double e = r.ReadFloat();
        const long double a = r.ReadFloat();
        gelesen.push_back({e, a});
    }
    fListe.clear();
    Geaendert();
    fSortiert = true;
    for (const TKorrekturwert& w : gelesen)
        Hinzu(w.Eingang, w.Ausgang);
    Vervollstaendigen();
}

void TKorrekturwerte::Vervollstaendigen()
{
    if (fListe.empty())
        Hinzu(0, 0);
    if (fListe.size() == 1)
        Hinzu(1, 1);
}

QString TKorrekturwerte::Importieren(QIODevice& Datei)
{
    fListe.clear();
    Geaendert();
    fSortiert = true;
    QString fehler;
    int32_t zeilen = 0;
    while (!Datei.atEnd()) {
        if (zeilen >= MaxImportZeilen) {
            fehler = SprachText("Nur die ersten %1 Zeilen wurden gelesen.", "Only the first %1 lines were read.", "Seules les %1 premières lignes ont été lues.").arg(MaxImportZeilen);
            break;
        }
        // A line longer than two fields can be is read in pieces; what is beyond is dropped.
        QByteArray zeile = Datei.readLine(4 * MaxImportFeld + 8);
        if (zeile.isEmpty() && !Datei.atEnd()) {
            fehler = Datei.errorString();
            break;
        }
        if (!zeile.endsWith('\n')) {
            while (!Datei.atEnd()) {
                const QByteArray rest = Datei.readLine(4 * MaxImportFeld + 8);
                if (rest.isEmpty() || rest.endsWith('\n'))
                    break;
            }
        }
        ++zeilen;
        QString text = QString::fromUtf8(zeile);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        const qsizetype p = text.indexOf(QLatin1Char(';'));
        const QString e = p < 0 ? QString() : text.left(std::min<qsizetype>(p, MaxImportFeld));
        const QString a = (p < 0 ? text : text.mid(p + 1)).left(MaxImportFeld);
        Hinzu(TextToNumber(e), TextToNumber(a));
    }
    Vervollstaendigen();
    for (size_t i = fListe.size() - 1; i >= 1; --i)
        if (fListe[i].Eingang == fListe[i - 1].Eingang)
            fListe.erase(fListe.begin() + long(i));
    Geaendert();
    Vervollstaendigen();
    return fehler;
}

QString TKorrekturwerte::Importieren(const QString& Dateiname)
{
    QFile f(Dateiname);
    if (!f.open(QIODevice::ReadOnly)) {
        fListe.clear();
    Geaendert();
        Vervollstaendigen();
        return SprachText("Die Datei %1 kann nicht gelesen werden: %2", "The file %1 cannot be read: %2", "Le fichier %1 ne peut pas être lu : %2").arg(Dateiname, f.errorString());
    }
    return Importieren(f);
}

// --- component ---

TBTKorrekturtabelle::TBTKorrekturtabelle()
{
    SetKlassenName(QStringLiteral("TBTKorrekturtabelle"));
    Praefix = SprachText("KT", "CT", "TC");
    HasteDialog = true;
    HelpContext = 18410;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTKorrekturtabelle::BiboName() const
{
    return SprachText("Korrekturtabelle", "Correction table", "Table de\rcorrection");
}

void TBTKorrekturtabelle::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QStringLiteral("E");
}

void TBTKorrekturtabelle::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTKorrekturtabelle::Simuliere()
{
    const TEingangsBits bx = EingangsBits(*this, 0);
    if (fGerechnet && bx == fLetztesX && fLetzterStand == Korrekturwerte.Stand())
        return;
    fGerechnet = true;
    fLetztesX = bx;
    fLetzterStand = Korrekturwerte.Stand();
    SetExtended(0, Korrekturwerte.GetInterpoliert(GetExtended(0)));
}
void TBTKorrekturtabelle::Reset()
{
    fGerechnet = false;
    Korrekturwerte.Vorbereiten();
    SetExtended(0, 0);
}

void TBTKorrekturtabelle::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    Korrekturwerte.WriteToStream(w);
}

void TBTKorrekturtabelle::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
    Korrekturwerte.ReadFromStream(r);
}

int32_t TBTKorrekturtabelle::ShowDlg()
{
    const TKorrekturtabelleDialog& d = korrekturDialog();
    return d ? d(*this) : 2;
}

void TBTKorrekturtabelle::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, *this, 40, cx - 32, cy - 34, SprachText("KT", "CT", "TC"));
}
