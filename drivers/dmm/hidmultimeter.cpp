#include "drivers/dmm/hidmultimeter.h"

#include "drivers/dmm/hidmodelle.h"

#include <QTimer>
#include <algorithm>
#include <charconv>
#include <utility>

namespace {

constexpr int kTickMs = 200;
constexpr int kLesenMax = 900;     // what one tick takes at most
constexpr int kBerichtMax = 65;    // one report of a full-speed device with its number
constexpr qsizetype kFrameMax = 256;

} // namespace

namespace hidmulti {

bool CountByteFraming(QByteArray& USBDaten, QByteArrayView Roh, bool SechsBit, bool MitCRLF, QByteArray& Zeile)
{
    // What the last tick left is a line cut short or noise: it never heads this tick's line.
    USBDaten.clear();
    const uint8_t maske = SechsBit ? 0x3F : 0xFF;
    for (qsizetype i = 0; i < Roh.size();) {
        const uint8_t zaehl = uint8_t(Roh[i++]) & maske;
        if (zaehl == 0)
            continue;
        for (int k = 0; k < (zaehl & 0x0F) && i < Roh.size(); ++k)
            USBDaten.append(char(uint8_t(Roh[i++]) & maske));
    }
    const qsizetype p = USBDaten.indexOf("\r\n");
    if (p < 0)
        return false;
    Zeile = USBDaten.left(MitCRLF ? p + 2 : p);
    USBDaten.remove(0, p + 2);
    return true;
}

bool MesswertZahl(QByteArrayView s, double& Wert)
{
    const auto blanksWeg = [&s] {
        while (!s.isEmpty() && s.front() == ' ')
            s = s.sliced(1);
        while (!s.isEmpty() && s.back() == ' ')
            s.chop(1);
    };
    blanksWeg();
    bool negativ = false;
    if (!s.isEmpty() && (s.front() == '+' || s.front() == '-')) {
        negativ = s.front() == '-';
        s = s.sliced(1);
        blanksWeg();
    }
    int ziffern = 0, punkte = 0;
    for (const char c : s) {
        if (c >= '0' && c <= '9')
            ++ziffern;
        else if (c == '.')
            ++punkte;
        else
            return false;
    }
    if (ziffern == 0 || punkte > 1)
        return false;
    double w = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), w, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    Wert = negativ ? -w : w;
    return true;
}

} // namespace hidmulti

THIDMultimeter::THIDMultimeter(hidmulti::TModell Modell) : Zeile(hidmulti::ProtokollZeile(Modell)), fModell(Modell)
{
    SetKanalAnz(Zeile.Kanaele);
    if (Zeile.Overrange && FKanalAnz > 0) {
        KanalNamen.last() = QStringLiteral("Overrange");
        KanalKurzNamen.last() = QStringLiteral("OL");
    }
    ReceiveTimer = std::make_unique<QTimer>();
    ReceiveTimer->setInterval(kTickMs);
    ReceiveTimer->callOnTimeout([this] { OnReceiveTimer(); });
    ReceiveTimer->start();
}

THIDMultimeter::~THIDMultimeter() { ReceiveTimer->stop(); }

void THIDMultimeter::SetKanalAnz(int32_t K)
{
    TMultimeter::SetKanalAnz(K);
    for (int n = 1; n <= FKanalAnz; ++n) {
        KanalNamen[n - 1] = QStringLiteral("Kanal %1").arg(n);
        KanalKurzNamen[n - 1] = QStringLiteral("K%1").arg(n);
    }
}

void THIDMultimeter::OnReceiveTimer()
{
    fGeleert = std::exchange(fEingangLeeren, false);
    if (fGeleert && HUSB)
        HUSB->EingangLeeren();
    try {
        Request_DMM_Data();
        Receive_DMM_Data();
    } catch (...) {
        // A protocol's failure ends this tick only.
    }
    if (!fGeleert)
        AnfangOffen = false; // the next tick's bytes follow this tick's, or the meter's pause
}

bool THIDMultimeter::CreateMesswert()
{
    SetMesswert(1, 0);
    return false;
}

void THIDMultimeter::InitDMM()
{
    if (HUSB && Zeile.EinrichtungLaenge > 0)
        HUSB->FeatureSenden(Zeile.Einrichtung, Zeile.EinrichtungLaenge); // the result tells nothing
}

void THIDMultimeter::Starten(THIDHandle Handle)
{
    HUSB = Handle;
    AlleMesswerteInvalidieren();
    DatenPuffer.clear();
    PufferNachPause = false;
    AnfangOffen = true;
    USBDaten.clear();
    ZeilenRest.clear();
    CRGehalten = false;
    Laenge.Vergessen();
    TimeOut = 0;
    SetAnzeigefehler(false);
    InitDMM();
    Ready = false;
    try {
        Request_DMM_Data();
    } catch (...) {
    }
    // The reports that answer nothing asked in this run go at the first tick, 200 ms on.
    fEingangLeeren = true;
    ReceiveTimer->start();
}

void THIDMultimeter::Anhalten()
{
    HUSB = nullptr;
    ReceiveTimer->stop();
}

void THIDMultimeter::GeraetWeg()
{
    AlleMesswerteInvalidieren();
    Ready = false;
    TimeOut = 0;
    DatenPuffer.clear();
    PufferNachPause = false;
    AnfangOffen = true;
    USBDaten.clear();
    ZeilenRest.clear();
    CRGehalten = false;
    Laenge.Vergessen();
    SetAnzeigefehler(false);
}

int THIDMultimeter::BerichtLesen(uint8_t* Daten, int Groesse)
{
    if (!HUSB)
        return 0;
    const int n = HUSB->Lesen(Daten, Groesse, 0);
    if (n < 0)
        GeraetWeg();
    return n;
}

int THIDMultimeter::AllesLesen(uint8_t* Daten, int Groesse)
{
    int gelesen = 0;
    while (Groesse - gelesen >= kBerichtMax) {
        const int n = BerichtLesen(Daten + gelesen, kBerichtMax);
        if (n <= 0)
            break;
        gelesen += n;
    }
    return gelesen;
}

bool THIDMultimeter::BerichtSchreiben(const uint8_t* Daten, int Groesse)
{
    if (!HUSB)
        return false;
    if (HUSB->Schreiben(Daten, Groesse) >= 0)
        return true;
    GeraetWeg();
    return false;
}

void THIDMultimeter::TimeOutZaehlen()
{
    Ready = TimeOut > 0;
    if (TimeOut > 0)
        --TimeOut;
    else
        AlleMesswerteInvalidieren();
}

void THIDMultimeter::FrameAngenommen()
{
    TimeOut = Zeile.Reload;
    fNeuesterVerworfen.store(false, std::memory_order_relaxed);
}

void THIDMultimeter::StatusByteEmpfang()
{
    if (!HUSB)
        return;
    uint8_t roh[kLesenMax];
    const int n = AllesLesen(roh, kLesenMax);
    bool nutzbytes = false;
    hidmulti::StatusByteFraming(USBDaten, QByteArrayView(roh, n), [&](uint8_t b) {
        nutzbytes = true;
        DatenPuffer.append(char(b));
        FrameEnde(b);
        if (DatenPuffer.size() > kFrameMax) {
            DatenPuffer.clear();
            PufferNachPause = false;
            StueckVerwerfen(); // noise without an end
        }
    });
    if (!nutzbytes)
        Stille(!fGeleert);
}

void THIDMultimeter::Stille(bool MeterPause)
{
    if (!DatenPuffer.isEmpty()) {
        DatenPuffer.clear();
        StueckVerwerfen(); // without its end it holds no frame
    }
    PufferNachPause = MeterPause;
}

bool THIDMultimeter::CountByteEmpfang(bool SechsBit, bool MitCRLF)
{
    if (!HUSB)
        return false;
    uint8_t roh[kLesenMax];
    const int n = AllesLesen(roh, kLesenMax);
    const bool zeile = hidmulti::CountByteFraming(USBDaten, QByteArrayView(roh, n), SechsBit, MitCRLF, DatenPuffer);
    // The line cut after its CR (in the tick before, or before quiet ticks) ends at a LF that
    // comes first: what follows begins at the end bytes the meter made, and the LF is neither a
    // piece nor part of a line.
    EndeErgaenzt = false;
    if (CRGehalten) {
        QByteArray& kopf = zeile ? DatenPuffer : USBDaten;
        if (kopf.startsWith('\n')) {
            kopf.remove(0, 1);
            EndeErgaenzt = true;
        }
    }
    if (zeile || !USBDaten.isEmpty() || EndeErgaenzt)
        CRGehalten = USBDaten.endsWith('\r');
    // Bytes behind the tick's last line end (or a tick without one) are a line cut short:
    // dropped, a piece without its end.
    if (!USBDaten.isEmpty() && !USBDaten.endsWith("\r\n"))
        StueckVerwerfen();
    return zeile;
}
