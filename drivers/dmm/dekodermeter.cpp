#include "drivers/dmm/dekodermeter.h"

#include "drivers/dmm/modelle.h"

#include <algorithm>
#include <utility>

void AblesungSetzen(TMeterAblesung& A, std::string_view Zahl, std::string_view Einheit)
{
    const QByteArrayView z(Zahl.data(), qsizetype(Zahl.size()));
    double w = 0;
    A.Overrange = false;
    A.Anzeigefehler = false;
    if (Zahl.find("O.L") != std::string_view::npos)
        A.Wert = 0;
    else if (hidmulti::MesswertZahl(z, w))
        A.Wert = w * double(DekadeVon(QByteArrayView(Einheit.data(), qsizetype(Einheit.size()))));
    else {
        A.Wert = 0;
        A.Anzeigefehler = true;
    }
    QByteArray t;
    t.reserve(qsizetype(Zahl.size() + Einheit.size() + 8)); // room for the families' additions
    t.append(z);
    t.append(' ');
    t.append(Einheit.data(), qsizetype(Einheit.size()));
    A.Text = std::move(t);
}

void AblesungUeberlauf(TMeterAblesung& A, std::string_view Einheit)
{
    A.Overrange = true;
    A.Text = " O.L ";
    A.Text.append(Einheit.data(), qsizetype(Einheit.size()));
}

void AblesungAnwenden(TMultimeter& M, const TMeterAblesung& A)
{
    M.SetMesswert(1, A.Wert);
    if (M.KanalAnz() >= 3)
        M.SetMesswert(2, A.Sub);
    if (M.KanalAnz() >= 2)
        M.SetMesswert(M.KanalAnz(), A.Overrange ? 5.0 : 0.0);
    M.SetMesswertString(A.Text, A.Overrange || A.Anzeigefehler);
}

int ZiffernText(char* T, const uint8_t* Ziffern, int N, int D, int Grenze, char Vorzeichen)
{
    int n = 0;
    if (Vorzeichen)
        T[n++] = Vorzeichen;
    const int stelle = D < Grenze ? D : std::min(D, N);
    for (int k = 0; k <= N; ++k) {
        if (k == stelle)
            T[n++] = D < Grenze ? '.' : ' ';
        if (k < N)
            T[n++] = char('0' + (Ziffern[k] & 0x0F));
    }
    return n;
}

std::string_view EinheitText(char* U, char Praefix, const char* Einheit)
{
    int m = 0;
    if (Praefix)
        U[m++] = Praefix;
    for (const char* s = Einheit; *s && m < 8; ++s)
        U[m++] = *s;
    return std::string_view(U, size_t(m));
}

TDekoderMeter::TDekoderMeter(TModell Modell, TFrameDekoder Dekoder) : fDekoder(Dekoder)
{
    ZeileAnwenden(ProtokollZeile(Modell));
    Comm->SetPort(NoPort);
}

bool TDekoderMeter::CreateMesswert()
{
    TMeterAblesung a;
    // A display that is no number is no reading: refused like a failed check.
    if (!fDekoder(DatenPuffer, a) || a.Anzeigefehler)
        return false; // the framework counts it
    if (Zurueckhalten(DatenPuffer)) {
        DatenPuffer.clear(); // an empty buffer is not counted as dropped
        return false;
    }
    AblesungAnwenden(*this, a);
    return true;
}

TDekoderHIDMeter::TDekoderHIDMeter(hidmulti::TModell Modell, TFrameDekoder Dekoder)
    : THIDMultimeter(Modell), fDekoder(Dekoder)
{
}

void TDekoderHIDMeter::ZeilenKabel(bool SechsBit, int Min, int Max)
{
    fZeilen = true;
    fSechsBit = SechsBit;
    fMin = Min;
    fMax = Max;
}

void TDekoderHIDMeter::Receive_DMM_Data()
{
    if (!fZeilen) {
        StatusByteEmpfang();
        return;
    }
    const bool zeile = CountByteEmpfang(fSechsBit, true);
    // The line the last tick that brought bytes cut short (dropped and counted then), to know
    // its rest by; none where this tick's LF ended it.
    const QByteArray vorrest = EndeErgaenzt ? QByteArray() : ZeilenRest;
    if (zeile || !USBDaten.isEmpty()) {
        const qsizetype ende = USBDaten.lastIndexOf("\r\n");
        ZeilenRest = ende < 0 ? USBDaten : USBDaten.mid(ende + 2);
    } else {
        ZeilenRest.clear(); // a quiet tick: the cut line is over, the next line is a new one
    }
    if (!zeile)
        return;
    const qsizetype n = DatenPuffer.size();
    const auto laengePasst = [this](qsizetype Zeile) { return Zeile - 2 >= fMin && Zeile - 2 <= fMax; };
    // Lines of "at least N": the meter's own length, learnt from lines that began the tick
    // behind no cut piece, tells a piece glued before a line. The run's first line may be the
    // tail of one the start cut: it only waits, and counts for a length another line showed.
    const bool lernt = fMin < fMax;
    const bool bekannt = Laenge.Zeile() > 0;
    if (lernt && vorrest.isEmpty() && laengePasst(n))
        Laenge.ZeileGesehen(n, !AnfangOffen);
    const qsizetype L = lernt ? Laenge.Zeile() : 0;
    const auto ganz = [&](qsizetype Zeile) { return lernt ? Zeile == L : laengePasst(Zeile); };
    // A line that makes a whole frame with the cut one is its rest: read from its middle it
    // would show another reading.
    TMeterAblesung a;
    const QByteArray mitVorrest = vorrest + DatenPuffer;
    if (!vorrest.isEmpty() && ganz(mitVorrest.size()) && fDekoder(mitVorrest, a) && !a.Anzeigefehler) {
        StueckVerwerfen();
        return;
    }
    if (!vorrest.isEmpty()) {
        // Its start follows a piece the last tick cut: it may be that line's rest, read from its
        // middle.
        Weg(n, lernt && L > 0 ? L : fMin + 2);
        return;
    }
    if (lernt && L == 0) {
        // No length known yet: the line waits for it, if the meter made both its bounds.
        if (vorrest.isEmpty() && laengePasst(n) &&
            (Laenge.OffenZeile.isEmpty() || Laenge.OffenUngebunden || n <= Laenge.OffenZeile.size())) {
            // The shortest waits (pieces and noise only lengthen), the newest of that length.
            if (!Laenge.OffenZeile.isEmpty() && Laenge.OffenZeile.size() != n) // the newer supersedes
                Weg(Laenge.OffenZeile.size(), fMin + 2);
            Laenge.OffenZeile = DatenPuffer;
            Laenge.OffenUngebunden = AnfangOffen;
        } else {
            Weg(n, fMin + 2);
        }
        return;
    }
    if (lernt && !bekannt && !Laenge.OffenZeile.isEmpty()) {
        // The line that waited for the length came first: read first, when it has the length.
        const QByteArray zeile = std::exchange(DatenPuffer, std::exchange(Laenge.OffenZeile, QByteArray()));
        if (DatenPuffer.size() == L)
            CreateMesswert();
        else
            Weg(DatenPuffer.size(), L);
        DatenPuffer = zeile;
    }
    if (!laengePasst(n) || (lernt && n != L)) {
        Weg(n, lernt ? L : fMin + 2);
        return;
    }
    CreateMesswert();
}

bool TDekoderHIDMeter::CreateMesswert()
{
    TMeterAblesung a;
    if (!fDekoder(DatenPuffer, a) || a.Anzeigefehler) {
        Verwerfen();
        return false;
    }
    if (Zurueckhalten(DatenPuffer))
        return false;
    AblesungAnwenden(*this, a);
    FrameAngenommen();
    return true;
}
