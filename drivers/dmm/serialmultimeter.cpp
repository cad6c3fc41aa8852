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
    fLaengen.fill(0);
    fFremdeInFolge = 0;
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

void TSerialMultimeter::CommRXChar(int32_t)
{
    if (MyTimer.Enabled())
        return; // the frame timer takes what follows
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
        // The rest of a line cut short follows its tail at once; after a pause longer than the
        // frame timer the line is over, and these bytes start a new one.
        if (gelesen > 0 && fVorrest > 0 && Empfang.size() == fVorrest &&
            platform::tickCount64() - fVorrestMs > fFrameMs)
            EmpfangLeeren();
        Empfang.append(puffer, qsizetype(gelesen));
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
            }
            laengeGelesen = true;
            RahmenDekodieren(Empfang, false, true);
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
    // Stopped whatever happened above, so the next character event starts a fresh frame.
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

bool TSerialMultimeter::RahmenDekodieren(QByteArray& Puffer, bool ZaehltSelbst, bool StossZuEnde)
{
    if (!fForm)
        return false;
    int muell = 0, gezaehlt = 0;
    // Noise is counted where it came, before the frames after it: what came last decides
    // whether the meter's newest frame was refused.
    const auto muellZaehlen = [&] {
        for (; gezaehlt < muell; ++gezaehlt)
            Verwerfen();
    };
    bool genommen = false, letzterGenommen = false;
    const qsizetype fertig = RahmenSchneiden(*fForm, Puffer, muell, [&](QByteArrayView Rahmen) {
        muellZaehlen();
        // Only a line with its end is measured: a burst's tail read as its frame is shorter by
        // design, and a piece glued before a frame always ends with that frame's end.
        const bool mitEnde = fForm->EineLaenge && fForm->Ende && Rahmen.endsWith(QByteArrayView(fForm->Ende));
        if (mitEnde && LaengeFremd(Rahmen.size())) {
            Verwerfen();
            letzterGenommen = false;
            if (++fFremdeInFolge >= 5) {
                fLaengen.fill(0); // not glued pieces: the meter sends lines of another length now
                fFremdeInFolge = 0;
            }
            return;
        }
        DatenPuffer = Rahmen.toByteArray();
        const bool ok = CreateMesswert();
        if (ok && mitEnde)
            LaengeGesehen(Rahmen.size());
        if (!ZaehltSelbst) {
            if (ok) {
                Genommen();
            } else if (!DatenPuffer.isEmpty()) {
                Verwerfen(); // an empty buffer is a frame held back, not dropped
            }
        }
        genommen = genommen || ok;
        letzterGenommen = ok;
    }, StossZuEnde, fVorrest);
    // A piece held at the burst's end, when nothing else came after the last frame, is a frame
    // the burst's end cut short (a meter that streams): dropped and counted, yet the newest whole
    // frame was taken and is what the meter shows.
    const bool nurAngeschnitten = StossZuEnde && letzterGenommen && fertig < Puffer.size() && muell - gezaehlt == 1;
    muellZaehlen();
    if (nurAngeschnitten)
        fNeuesterVerworfen.store(false);
    Puffer.remove(0, fertig);
    fVorrest = StossZuEnde ? Puffer.size() : std::max<qsizetype>(0, fVorrest - fertig);
    if (StossZuEnde)
        fVorrestMs = platform::tickCount64();
    return genommen;
}

// A length is the meter's once it came three times and most often; a glued line is rarer than
// the whole ones around it, so it never becomes the meter's length. Until then every length the
// shape allows is read (the first lines of a meter cannot be told apart).
bool TSerialMultimeter::LaengeFremd(qsizetype n) const
{
    const auto meiste = std::max_element(fLaengen.begin(), fLaengen.end());
    return *meiste >= 3 && n != meiste - fLaengen.begin();
}

void TSerialMultimeter::LaengeGesehen(qsizetype n)
{
    if (n >= qsizetype(fLaengen.size()))
        return;
    if (fLaengen[size_t(n)] == 255)
        for (auto& z : fLaengen)
            z /= 2; // the counts stay comparable, a meter that changed is learnt again
    ++fLaengen[size_t(n)];
    fFremdeInFolge = 0;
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
