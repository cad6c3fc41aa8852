#include "components/analog/korrekturtabelle.h"

#include "base/dateifehler.h"
#include "base/format.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

TKorrekturtabelleDialog& korrekturDialog()
{
    static TKorrekturtabelleDialog d;
    return d;
}

std::atomic<uint32_t> korrekturStaende{0};

// A Fenwick tree of counts, for the order below.
class KorrekturZaehler {
public:
    void Neu(size_t n, uint32_t Wert)
    {
        fBaum.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            fBaum[i] += Wert;
            if (const size_t j = i + (i & (~i + 1)); j <= n)
                fBaum[j] += fBaum[i];
        }
    }
    void Plus(size_t i, int32_t d)
    {
        for (++i; i < fBaum.size(); i += i & (~i + 1))
            fBaum[i] = uint32_t(int64_t(fBaum[i]) + d);
    }
    // The sum of the counts before i.
    uint32_t Vor(size_t i) const
    {
        uint32_t s = 0;
        for (; i > 0; i -= i & (~i + 1))
            s += fBaum[i];
        return s;
    }
    // The index of the (k+1)-th unit of count.
    size_t Kte(uint32_t k) const
    {
        size_t i = 0;
        size_t schritt = 1;
        while (schritt * 2 < fBaum.size())
            schritt *= 2;
        for (; schritt > 0; schritt /= 2)
            if (i + schritt < fBaum.size() && fBaum[i + schritt] <= k) {
                i += schritt;
                k -= fBaum[i];
            }
        return i;
    }

private:
    std::vector<uint32_t> fBaum;
};

// Puts the pairs into the order the exchange sort (for each place, every later pair with a
// smaller input is exchanged with the one there) leaves, in O(n log n) instead of its n^2/2
// compares. The exchange sort of a list is the same as adding its pairs one by one to a sorted
// list, and adding a pair puts it behind the pairs with its input and moves, in every run of
// equal inputs above it, the first pair of the run to the run's end. So each run keeps its pairs
// in the order they came, turned once for every smaller pair that came after the run began; the
// turns are counted per arrival and played back on a ring per run. A NaN input compares with
// nothing: its pair stays where it is and the others are sorted around it.
void korrekturSortieren(std::vector<TKorrekturwert>& Liste)
{
    std::vector<size_t> platz; // the places of pairs with a number as input
    platz.reserve(Liste.size());
    bool geordnet = true;
    for (size_t i = 0; i < Liste.size(); ++i) {
        if (std::isnan(Liste[i].Eingang))
            continue;
        if (!platz.empty() && Liste[i].Eingang < Liste[platz.back()].Eingang)
            geordnet = false;
        platz.push_back(i);
    }
    if (geordnet)
        return;
    const size_t n = platz.size();
    const auto eingang = [&](uint32_t t) { return Liste[platz[t]].Eingang; };
    // By input, and in the order they came within one input.
    std::vector<uint32_t> folge(n);
    for (uint32_t t = 0; t < n; ++t)
        folge[t] = t;
    std::stable_sort(folge.begin(), folge.end(), [&](uint32_t a, uint32_t b) { return eingang(a) < eingang(b); });
    std::vector<uint32_t> lauf(n); // the run of each arrival, counted from the smallest input
    std::vector<uint32_t> laufAnfang;
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || eingang(folge[k - 1]) < eingang(folge[k]))
            laufAnfang.push_back(uint32_t(k));
        lauf[folge[k]] = uint32_t(laufAnfang.size() - 1);
    }
    laufAnfang.push_back(uint32_t(n));
    // Smaller pairs that came before each arrival.
    std::vector<uint32_t> kleinere(n);
    KorrekturZaehler zaehler;
    zaehler.Neu(laufAnfang.size() - 1, 0);
    for (uint32_t t = 0; t < n; ++t) {
        kleinere[t] = zaehler.Vor(lauf[t]);
        zaehler.Plus(lauf[t], 1);
    }
    std::vector<TKorrekturwert> neu(n);
    std::vector<uint32_t> stelle;
    std::vector<uint32_t> ring;
    for (size_t l = 0; l + 1 < laufAnfang.size(); ++l) {
        const uint32_t anfang = laufAnfang[l];
        const uint32_t k = laufAnfang[l + 1] - anfang;
        // The run as a ring with a first place s: a turn moves s on, a new pair goes in just
        // before s (the run's end). stelle[j] is where the j-th pair went into the ring.
        stelle.assign(k, 0);
        size_t s = 0;
        uint32_t vorher = 0;
        for (uint32_t j = 0; j < k; ++j) {
            const uint32_t t = folge[anfang + j];
            if (j > 0)
                s = (s + (kleinere[t] - vorher)) % j;
            stelle[j] = uint32_t(s);
            s = (s + 1) % (j + 1);
            vorher = kleinere[t];
        }
        s = (s + (anfang - vorher)) % k;
        // Where each pair ended in the ring: later pairs pushed the earlier ones on.
        ring.assign(k, 0);
        zaehler.Neu(k, 1);
        for (uint32_t j = k; j-- > 0;) {
            const size_t r = zaehler.Kte(stelle[j]);
            ring[r] = folge[anfang + j];
            zaehler.Plus(r, -1);
        }
        for (uint32_t i = 0; i < k; ++i)
            neu[anfang + i] = Liste[platz[ring[(s + i) % k]]];
    }
    for (size_t t = 0; t < n; ++t)
        Liste[platz[t]] = neu[t];
}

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
    // The exchange sort of a sorted list with one pair appended, in one sweep: only the last
    // pair is ever smaller than one before it, and it is exchanged wherever it is.
    const size_t ende = fListe.size() - 1;
    for (size_t i = 0; i < ende; ++i)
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
    korrekturSortieren(fListe);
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
    // Adding each pair of other in turn: one sort of the whole list.
    fListe = other.fListe;
    Sortieren();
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
    // Adding each pair in turn: one sort of the whole list.
    fListe = std::move(gelesen);
    Sortieren();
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
            fehler = DateiFehlerGrund(QFileDevice::ReadError, Datei.errorString());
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
        fListe.push_back({TextToNumber(e), TextToNumber(a)});
    }
    // Each line added in turn: one sort of the whole list.
    Sortieren();
    Vervollstaendigen();
    // Of a run of equal inputs the first pair stays: a pair goes when its input equals that of
    // the pair before it in the list as sorted.
    size_t behalten = 1;
    for (size_t i = 1; i < fListe.size(); ++i)
        if (!(fListe[i].Eingang == fListe[i - 1].Eingang))
            fListe[behalten++] = fListe[i];
    fListe.resize(behalten);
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
        fSortiert = true;
        Vervollstaendigen();
        return SprachText("Die Datei %1 kann nicht gelesen werden: %2", "The file %1 cannot be read: %2", "Le fichier %1 ne peut pas être lu : %2").arg(Dateiname, DateiFehlerGrund(f));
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
