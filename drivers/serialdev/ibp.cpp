#include "drivers/serialdev/ibp.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serialdev/geraetetext.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <thread>

namespace {

constexpr uint32_t kIbpPauseMs = 500;    // before the start command, after each line
constexpr uint32_t kIbpPeriodeMs = 1000; // the time-out period
constexpr int32_t kIbpPerioden = 5;      // periods without a line before the restart
constexpr int kIbpMaxKanaele = 40;
constexpr qsizetype kIbpMaxZeile = 4096; // far more than 40 values

void ibpSenden(TCate& c, const char* befehl)
{
    QByteArray b(befehl);
    b += '\r';
    c.Write(b.constData(), int32_t(b.size()));
}

} // namespace

TIBPAInPort::TIBPAInPort()
{
    Name = Translate(QStringLiteral("Kanäle"));
    KanalArt = TKanalArt::Analog;
    setIstEingang(true);
    setChannelCount(2);
}

void TIBPAInPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 1;
    maxAnzahl = kIbpMaxKanaele;
}

void TIBPAInPort::setChannelCount(int n)
{
    n = std::clamp(n, 1, kIbpMaxKanaele);
    while (int(PinListe.size()) < n) {
        const QString k = QString::number(PinListe.size() + 1);
        neuerPin(Translate(QStringLiteral("Kanal")) + QLatin1Char(' ') + k, QStringLiteral("CH") + k, 0, 5.0L, false);
    }
    while (int(PinListe.size()) > n)
        PinListe.pop_back();
    setIstEingang(true);
}

void TIBPAInPort::anlaufen(uint64_t jetzt, uint32_t pauseMs)
{
    ReadTimeout = 0;
    Daten.clear();
    Requested = false;
    fAnlauf = true;
    fWartenBis = jetzt + pauseMs;
    fTimerTick = jetzt;
}

void TIBPAInPort::SimStart()
{
    TSerialPort::SimStart();
    fTimerAn = true;
    anlaufen(platform::tickCount64(), kIbpPauseMs);
}

void TIBPAInPort::SimStop()
{
    fTimerAn = false;
    if (Cate && Cate->isOpen()) {
        try {
            ibpSenden(*Cate, "HDMCMF");
            // The run's end empties the queues: the stop command leaves the port first.
            for (int i = 0; i < 100 && Cate->OutQueLen() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (...) {
        }
    }
    TSerialPort::SimStop();
}

void TIBPAInPort::Wiederverbunden()
{
    // The device may have been powered anew: it is started like at a run's start.
    anlaufen(platform::tickCount64(), kIbpPauseMs);
}

void TIBPAInPort::OnTimeOutTimer(uint64_t jetzt)
{
    // Periods count while a request is out: not in the pauses, nor while the line must be quiet.
    if (!Requested)
        return;
    if (++ReadTimeout < kIbpPerioden)
        return;
    // Stop, the stop's pause, and the start's own pause before "HDMCMO".
    if (Cate && Cate->isOpen()) {
        if (Geraet)
            Geraet->AntwortAusgeblieben();
        try {
            ibpSenden(*Cate, "HDMCMF");
        } catch (...) {
        }
    }
    anlaufen(jetzt, 2 * kIbpPauseMs);
}

void TIBPAInPort::MachEsJetzt()
{
    if (!Cate || !Cate->isOpen())
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (fTimerAn) {
        if (jetzt < fTimerTick)
            fTimerTick = jetzt; // the clock went back
        while (fTimerAn && jetzt - fTimerTick >= kIbpPeriodeMs) {
            fTimerTick += kIbpPeriodeMs;
            OnTimeOutTimer(jetzt);
        }
    }
    if (jetzt < fWartenBis) {
        if (fWartenBis - jetzt <= 2 * kIbpPauseMs)
            return;
        fWartenBis = jetzt; // the clock went back
    }
    try {
        if (fAnlauf) {
            fAnlauf = false;
            unverlangtVerwerfen(*Cate);
            fGesehen = Cate->Ankuenfte(); // before sending: a quick answer counts as new
            ibpSenden(*Cate, "HDMCMO");
            return;
        }
        if (Requested)
            MessungAuswerten(*Cate, jetzt);
        else
            MessungStarten(*Cate);
    } catch (...) {
        Requested = false;
        throw;
    }
}

void TIBPAInPort::unverlangtVerwerfen(TCate& c)
{
    if (Geraet)
        Geraet->UngefragtVerwerfen(c);
    else
        c.FlushInQue();
}

void TIBPAInPort::MessungStarten(TCate& c)
{
    // A line that came after the last one answers no request.
    unverlangtVerwerfen(c);
    fGesehen = c.Ankuenfte(); // before sending: an answer quicker than this step counts as new
    ibpSenden(c, "hdm");
    Requested = true;
}

void TIBPAInPort::MessungAuswerten(TCate& c, uint64_t jetzt)
{
    // Asking the queue is a system call: only after new arrivals.
    const uint32_t ankuenfte = c.Ankuenfte();
    if (ankuenfte == fGesehen)
        return;
    fGesehen = ankuenfte;
    char puffer[1000];
    for (int32_t n = std::min<int32_t>(c.InQueLen(), 1000); n > 0; n = std::min<int32_t>(c.InQueLen(), 1000)) {
        const int32_t gelesen = c.Read(puffer, n);
        if (gelesen <= 0)
            break;
        for (int32_t i = 0; i < gelesen; ++i) {
            if (puffer[i] != '\n') {
                if (Daten.size() < kIbpMaxZeile)
                    Daten += puffer[i];
                continue;
            }
            ReadTimeout = 0;
            const bool gut = Daten.size() < kIbpMaxZeile && ParseData() == 0;
            if (Geraet && gut)
                Geraet->AntwortErhalten();
            else if (Geraet)
                Geraet->AntwortVerworfen();
            Daten.clear();
            fWartenBis = jetzt + kIbpPauseMs;
            Requested = false;
            // What follows the line (a second line, stray bytes) belongs to no request.
            if (i + 1 < gelesen || c.InQueLen() > 0) {
                c.FlushInQue();
                if (Geraet)
                    Geraet->AntwortVerworfen();
            }
            return;
        }
    }
}

int TIBPAInPort::ParseData()
{
    // Every field is read before any pin is set: a line with a field that is no number is
    // refused whole, so no pin takes a value from it.
    std::array<long double, kIbpMaxKanaele> werte{};
    std::string_view rest(Daten.constData(), size_t(Daten.size()));
    bool mehr = true; // a field begins at rest
    int falsch = 0;
    const size_t anzahl = std::min(PinListe.size(), werte.size());
    for (size_t i = 0; i < anzahl && mehr; ++i) {
        const size_t trenner = rest.find('/');
        mehr = trenner != std::string_view::npos;
        if (const auto wert = ZahlAusText(rest.substr(0, trenner)))
            werte[i] = *wert;
        else
            ++falsch;
        if (mehr)
            rest.remove_prefix(trenner + 1);
    }
    if (falsch > 0)
        return falsch;
    for (size_t i = 0; i < anzahl; ++i)
        PinListe[i]->SetStatus(werte[i]); // pins without a field read 0
    return 0;
}

// ---------------------------------------------------------------------------------------------

TIBP::TIBP()
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("IBP");
    Antworten.FristMs = 5000; // five periods without a line
    // A line carries nothing of its request: after a restart the line is quiet as long first.
    Ruhe.RuheMs = Antworten.FristMs;
    fPort = neuerPort(std::make_unique<TIBPAInPort>());
    fPort->Geraet = this;
    OutputAnz = 0;
    getPinListe();
    SetBasisAdresse();
}

void TIBP::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TIBP::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    CHInt = fPort->Pinanzahl();
    dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Kanäle")), &CHInt, 1, kIbpMaxKanaele, 90);
}

void TIBP::setKonfigData()
{
    fPort->setChannelCount(CHInt);
    getPinListe();
    TSerialInterface::setKonfigData();
}
