#include "drivers/dmm/serialmultimeter.h"

#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"
#include "platform/clock.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kReceiveMs = 2000;
constexpr int kPortion = 99;

} // namespace

TSerialMultimeter::TSerialMultimeter()
{
    Comm = std::make_shared<TCate>();
    Comm->SetReadBufferSize(256);
    Comm->SetWriteBufferSize(256);
    Comm->Multimeter = true;
    Comm->SetParity(TParity::None);
    Comm->OnRxChar = [this](TCustomComm&, int32_t Count) { CommRXChar(Count); };
    ReceiveTimer = std::make_unique<QTimer>();
    ReceiveTimer->setInterval(kReceiveMs);
    ReceiveTimer->callOnTimeout([this] { OnReceiveTimer(); });
    ReceiveTimer->start();
    SetKanalAnz(1);
    MyTimer.SetInterval(200);
    MyTimer.SetResolution(10);
    MyTimer.OnTimer = [this](TMMTimer&) { OnFrameTimer(); };
}

TSerialMultimeter::~TSerialMultimeter()
{
    TSerialMultimeter::TimerStoppen();
    Comm->OnRxChar = nullptr;
}

void TSerialMultimeter::ZeileAnwenden(const TProtokollZeile& Zeile)
{
    if (Zeile.Kanaele == 0)
        return;
    fForm = Zeile.Form.Leer() ? nullptr : &Zeile.Form;
    fLaenge.Vergessen();
    Comm->SetBaudRate(Zeile.Baud);
    Comm->SetDatabits(Zeile.Datenbits);
    Comm->SetStopbits(Zeile.Stoppbits);
    Comm->SetParity(Zeile.Paritaet);
    SetKanalAnz(Zeile.Kanaele);
    if (Zeile.Overrange) {
        KanalNamen.last() = QStringLiteral("Overrange");
        KanalKurzNamen.last() = QStringLiteral("OL");
    }
    MyTimer.SetInterval(Zeile.FrameMs);
    fFrameMs = Zeile.FrameMs;
}

void TSerialMultimeter::setAnschluss(uint8_t Port)
{
    try {
        if (Port == 0 || !Comm->isOpen() || Comm->Port() != TPort(Port))
            Comm->SetPort(TPort(Port));
    } catch (...) {
        // A port that cannot be opened stays silent; the receive timer clears the values.
    }
    fAnschluss = Port;
    EmpfangLeeren(); // a frame's start from another port or run never meets its rest
    fLaenge.Vergessen(); // the meter behind it is learnt anew
    // The meter may be in the middle of a frame: what comes before it pauses has no known start.
    fAnfangOffen = !fPollt;
    fLetzteBytesMs = platform::tickCount64();
    if (Port == 0)
        return;
    try {
        // What waits from before is stale (a meter that streams while no run reads it), and a
        // full queue takes no new byte, so no arrival would ever start a frame.
        Comm->FlushInQue();
    } catch (...) {
    }
    ErsteAnfrage();
}

void TSerialMultimeter::ErsteAnfrage()
{
    try {
        Request_DMM_Data();
    } catch (...) {
    }
}

bool TSerialMultimeter::CreateMesswert()
{
    SetMesswert(1, 0);
    return false;
}

void TSerialMultimeter::Request_DMM_Data() { Comm->Write("D", 1); }

void TSerialMultimeter::BytesGekommen(uint64_t Jetzt)
{
    // A pause is a bound the meter made: these bytes begin a frame, however long it was silent.
    // Its length stays learnt (a meter swapped meanwhile teaches its own by three frames).
    const bool pause = Jetzt - fLetzteBytesMs > fFrameMs;
    if (pause)
        fAnfangOffen = false;
    // ... and ends a frame the frame timer cut by its length (see TMeterLaenge::OhneEndeWartet).
    fLaenge.PauseDavor = pause;
    fLetzteBytesMs = Jetzt;
}

void TSerialMultimeter::StossBeginnt(QByteArrayView Bytes, uint64_t Jetzt)
{
    // The rest of a line cut short follows its tail at once; after a pause longer than the frame
    // timer since the last bytes came, the line is over, and these bytes start a new one. Only
    // the first bytes of its end that the line had (its CR) stay where these bytes begin with the
    // rest of that end (the LF): it ends that line, no part of the next.
    if (!Bytes.isEmpty() && fVorrest > 0 && Empfang.size() == fVorrest && Jetzt - fLetzteBytesMs > fFrameMs) {
        const qsizetype ende = fForm ? EndeAngefangen(*fForm, Empfang) : 0;
        const bool ergaenzt = ende > 0 && Bytes.startsWith(QByteArrayView(fForm->Ende).sliced(ende));
        Empfang = Empfang.right(ergaenzt ? ende : 0);
        fVorrest = Empfang.size();
    }
    if (!Bytes.isEmpty())
        BytesGekommen(Jetzt);
    Empfang.append(Bytes);
}

void TSerialMultimeter::StossEndet(QByteArrayView Bytes, uint64_t Jetzt)
{
    if (!Bytes.isEmpty()) {
        Empfang.append(Bytes);
        fLetzteBytesMs = Jetzt;
    }
    RahmenDekodieren(Empfang, false, true);
}

void TSerialMultimeter::CommRXChar(int32_t)
{
    if (MyTimer.Enabled())
        return; // the frame timer takes what follows
    // A burst begins: a frame waiting for a pause is judged at its end (the timer stands, so no
    // tick runs).
    fBeweisen = false;
    // A frame is bytes: a zero byte (a flag byte with no bit set) is part of it, so the frame
    // carries the count that was read, never the length up to its first zero.
    char puffer[kPortion];
    int32_t gelesen = 0;
    try {
        const int32_t n = std::min(Comm->InQueLen(), kPortion);
        if (n > 0)
            gelesen = std::max(Comm->Read(puffer, n), 0);
    } catch (...) {
        return;
    }
    if (fForm) {
        StossBeginnt(QByteArrayView(puffer, gelesen), platform::tickCount64());
    } else {
        DatenPuffer = QByteArray(puffer, qsizetype(gelesen));
    }
    try {
        MyTimer.SetEnabled(true);
    } catch (const EMMTimer&) {
        // Without a frame timer no frame is handled; the receive timer reports the silence.
    }
}

void TSerialMultimeter::OnFrameTimer()
{
    if (fBeweisen.exchange(false)) {
        try {
            char puffer[kPortion];
            const int32_t n = std::min(Comm->InQueLen(), kPortion);
            if (n <= 0) {
                // Nothing came a frame time long since the last tick: a pause, which ends the
                // frame that waits for one.
                MyTimer.SetEnabled(false);
                fLaenge.PauseDavor = true;
                Dekodieren(false, [&](TMuell& Muell, auto&& Rahmen) { RahmenOhneEndeAufloesen(*fForm, fLaenge, Muell, Rahmen); });
                return;
            }
            // Bytes came within the frame time, so no pause ended it: they begin a burst (this
            // tick stands for its character event, at the latest time that is no pause), and the
            // timer runs on to that burst's end, which judges the waiting frame.
            const int32_t gelesen = std::max(Comm->Read(puffer, n), 0);
            StossBeginnt(QByteArrayView(puffer, gelesen), fLetzteBytesMs + fFrameMs);
        } catch (...) {
            EmpfangLeeren();
            MyTimer.SetEnabled(false);
        }
        return;
    }
    bool laengeGelesen = false;
    try {
        char puffer[kPortion];
        if (fForm) {
            // Everything that waits: two or three frames may have come at once.
            for (int32_t n = std::min(Comm->InQueLen(), kPortion); n > 0; n = std::min(Comm->InQueLen(), kPortion)) {
                const int32_t gelesen = Comm->Read(puffer, n);
                if (gelesen <= 0)
                    break;
                Empfang.append(puffer, qsizetype(gelesen));
                fLetzteBytesMs = platform::tickCount64();
            }
            laengeGelesen = true;
            StossEndet({}, fLetzteBytesMs);
        } else {
        const int32_t n = std::min(Comm->InQueLen(), kPortion);
        laengeGelesen = true;
        if (n > 0) {
            const int32_t gelesen = Comm->Read(puffer, n);
            DatenPuffer.append(puffer, qsizetype(std::max(gelesen, 0)));
        }
        if (CreateMesswert()) {
            Genommen();
        } else if (!DatenPuffer.isEmpty()) {
            Verwerfen();
        }
        }
    } catch (...) {
        // A port or decoder failure ends this frame; the timer still stops below, and no byte
        // of it waits to be joined to the next one.
        EmpfangLeeren();
    }
    // Stopped whatever happened above, so the next character event starts a fresh frame; but a
    // frame cut by its length waits for a pause: the timer ticks once more, and when nothing came
    // by then the line was quiet a frame time long.
    fBeweisen = fForm && !fLaenge.OhneEndeWartet.isEmpty();
    if (!fBeweisen)
        MyTimer.SetEnabled(false);
    if (laengeGelesen) {
        try {
            Request_DMM_Data();
        } catch (...) {
        }
    }
}

void TSerialMultimeter::OnReceiveTimer()
{
    if (HasteDatenEmpfangen.exchange(false)) {
        TCounter = 0;
        return;
    }
    try {
        Request_DMM_Data();
    } catch (...) {
    }
    if (TCounter < 2)
        ++TCounter;
    if (TCounter >= 2) {
        AlleMesswerteInvalidieren();
        Ready.store(false);
    }
}

void TSerialMultimeter::ReceiveTimerStarten()
{
    if (!fPollt) {
        ReceiveTimer->start();
        return;
    }
    try {
        MyTimer.SetEnabled(true);
    } catch (const EMMTimer&) {
        // Without the meter timer nothing is read; the error pin shows it.
    }
}

void TSerialMultimeter::PollenStatt(uint32_t PollMs)
{
    fPollt = true;
    Comm->OnRxChar = nullptr;
    ReceiveTimer->stop();
    MyTimer.OnTimer = [this](TMMTimer&) { OnReceiveTimer(); };
    MyTimer.SetInterval(PollMs);
    ReceiveTimerStarten(); // polls from creation, as the receive timer runs from creation
}

int32_t TSerialMultimeter::WartendeLesen(QByteArray& Ziel, uint8_t Maske)
{
    int32_t summe = 0;
    try {
        char puffer[kPortion];
        for (int32_t n = std::min(Comm->InQueLen(), kPortion); n > 0; n = std::min(Comm->InQueLen(), kPortion)) {
            const int32_t gelesen = Comm->Read(puffer, n);
            if (gelesen <= 0)
                break;
            if (Maske != 0xFF)
                for (int32_t i = 0; i < gelesen; ++i)
                    puffer[i] = char(uint8_t(puffer[i]) & Maske);
            Ziel.append(puffer, gelesen);
            summe += gelesen;
        }
    } catch (const ECommError&) {
        PortFehler.store(true);
    }
    return summe;
}

template <class S> bool TSerialMultimeter::Dekodieren(bool ZaehltSelbst, S&& Schneiden)
{
    TMuell muell;
    int stuecke = 0, rahmen = 0;
    // Drops are counted where they came, before the frames after them: what came last decides
    // whether the meter's newest frame was refused. A piece leaves it as it was.
    const auto muellZaehlen = [&] {
        for (; stuecke < muell.Stuecke; ++stuecke)
            StueckVerwerfen();
        for (; rahmen < muell.Rahmen; ++rahmen)
            Verwerfen();
    };
    bool genommen = false;
    Schneiden(muell, [&](QByteArrayView Rahmen) {
        muellZaehlen();
        DatenPuffer = Rahmen.toByteArray();
        const bool ok = CreateMesswert();
        if (!ZaehltSelbst) {
            if (ok) {
                Genommen();
            } else if (!DatenPuffer.isEmpty()) {
                Verwerfen(); // an empty buffer is a frame held back, not dropped
            }
        }
        genommen = genommen || ok;
    });
    muellZaehlen();
    return genommen;
}

bool TSerialMultimeter::RahmenDekodieren(QByteArray& Puffer, bool ZaehltSelbst, bool StossZuEnde)
{
    if (!fForm)
        return false;
    qsizetype fertig = 0;
    const bool genommen = Dekodieren(ZaehltSelbst, [&](TMuell& Muell, auto&& Rahmen) {
        fertig = RahmenSchneiden(*fForm, Puffer, Muell, Rahmen, StossZuEnde, fVorrest, &fLaenge, StossZuEnde && fAnfangOffen);
    });
    // The next burst follows this one's end, a bound unless it was read by the meter's line
    // length without end bytes: then only a pause bounds it.
    if (StossZuEnde)
        fAnfangOffen = fLaenge.LaengeEndete;
    Puffer.remove(0, fertig);
    fVorrest = StossZuEnde ? Puffer.size() : std::max<qsizetype>(0, fVorrest - fertig);
    return genommen;
}

bool TSerialMultimeter::StilleZaehlen(int32_t Ticks)
{
    if (HasteDatenEmpfangen.exchange(false)) {
        TCounter = 0;
        return false;
    }
    if (TCounter >= Ticks)
        return false; // cleared already
    if (++TCounter < Ticks)
        return false;
    AlleMesswerteInvalidieren();
    Ready.store(false);
    return true;
}

void TSerialMultimeter::TimerStoppen()
{
    ReceiveTimer->stop();
    MyTimer.SetEnabled(false);
}
