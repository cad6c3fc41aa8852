#include "drivers/serial/serialinterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "drivers/serial/serialportlist.h"
#include "hardware/geraetesuche.h"
#include "hardware/hardwaredienste.h"
#include "hardware/passrahmen.h"
#include "platform/clock.h"
#include "base/typedstream.h"
#include "platform/inifile.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

int32_t KonfigBaudRate = 0, KonfigParity = 0, KonfigDatabits = 0, KonfigStopbits = 0;
QStringList BaudRateListe, ParityListe, DatabitsListe, StopbitsListe, ComListe;

TCateTabelle CateTabelle;

namespace {

constexpr int64_t kReconnectMs = 2000;

// The recovery gives the device time to settle between its steps.
void pause50() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// A port that cannot purge fails its next read or write, which recovers it.
void serialQueuesLeeren(TCate& c)
{
    try {
        c.FlushInQue();
        c.FlushOutQue();
    } catch (const ECommError&) {
    }
}

void uebernimmLeitung(TCate& ziel, const TCate& quelle)
{
    ziel.SetBaudRate(quelle.BaudRate());
    ziel.SetParity(quelle.Parity());
    ziel.SetDatabits(quelle.Databits());
    ziel.SetStopbits(quelle.Stopbits());
}

} // namespace

void BaueSerielleListen()
{
    if (!BaudRateListe.isEmpty())
        return;
    for (int i = 0; i < BaudRateAnzahl; ++i)
        BaudRateListe << QString::number(TCustomComm::BaudrateToInt(TBaudRate(i)));
    ParityListe = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                   QStringLiteral("Space")};
    DatabitsListe = {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
    StopbitsListe = {QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2")};
}

void TCateTabelle::Freigeben()
{
    for (auto& slot : slots_) {
        if (slot)
            slot->Close();
        slot.reset();
    }
    laufnutzer_.fill(0);
    ruht_.fill(false);
    ruhteBeimStart_.fill(false);
}

TSerialDOutPort::TSerialDOutPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("8-Bit Digital Ausgang", "8 bit digital output", "Sortie digitale 8 bits");
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DO%1").arg(i), 0, 5.0L, false);
    setIstEingang(false);
}

TSerialDInPort::TSerialDInPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("8-Bit Digitaleingang", "8 bit digital input", "Entrée digitale 8 bits");
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DI%1").arg(i), 0, 5.0L, false);
    setIstEingang(true);
}

// ---------------------------------------------------------------------------------------------

TSerialInterface::TSerialInterface()
{
    Name = SprachText("Serielle Schnittstelle", "Serial interface", "Interface série");
}

TSerialInterface::~TSerialInterface()
{
    CateTabelle.Zug(fComIndex).Abgeben(this);
    if (fLaufCom >= 0) {
        laufEnde();
    } else if (fComIndex > 0 && CateTabelle.Ruht(fComIndex) && !CateTabelle.Zug(fComIndex).Gehalten() &&
               CateTabelle.Laufnutzer(fComIndex) <= 0) {
        // The port stayed open for this driver's question; nobody waits for its reply now.
        if (TCate* c = CateTabelle[fComIndex].get())
            portSchliessen(fComIndex, *c);
    }
}

TCate* TSerialInterface::getCate()
{
    std::shared_ptr<TCate>& slot = CateTabelle[fComIndex];
    if (!slot) {
        slot = std::make_shared<TCate>();
        fCate = slot;
        if (RecoverCate) {
            uebernimmLeitung(*slot, *RecoverCate); // closed: only stored
            RecoverCate.reset();
        }
        setComParams();
    } else if (fCate != slot) {
        fCate = slot;
        RecoverCate.reset();
    }
    return fCate.get();
}

void TSerialInterface::serialPortsAuffrischen()
{
    for (auto& port : PortListe)
        if (auto* sp = dynamic_cast<TSerialPort*>(port.get()); sp && sp->Cate != fCate)
            sp->Cate = fCate;
    fPortsCate = fCate.get();
}

void TSerialInterface::setComIndex(int32_t n)
{
    if (n < 0 || n > TComPortTabelle::MaxCom || n == fComIndex)
        return;
    const int16_t alt = fComIndex;
    CateTabelle.Zug(alt).Abgeben(this);
    Nachfrage.Neustart(); // asks out on the old line answer nothing on the new
    Halt.Ende();
    std::shared_ptr<TCate>& neu = CateTabelle[n];
    if (!neu) {
        neu = std::make_shared<TCate>();
        neu->SetReadBufferSize(16000);
        setComParams(); // on the old number's object, whose settings the new one takes next
    }
    if (fLaufCom == alt) {
        laufEnde();
        if (SimGestartet) {
            ++CateTabelle.Laufnutzer(n);
            fLaufCom = int16_t(n);
        }
    }
    std::shared_ptr<TCate> altCate = CateTabelle[alt];
    if (altCate) {
        try {
            uebernimmLeitung(*neu, *altCate);
        } catch (const ECommError&) {
            // The settings are stored; an open port that refuses them fails its next I/O.
        }
    }
    fComIndex = int16_t(n);
    BasisAdresse = n;
    // The ports carry the number at once: left to the run's start, the start would change what
    // a project stores.
    TIOInterface::SetBasisAdresse();
    fCate = neu;
    serialPortsAuffrischen();
    // The old object goes once only the table holds it (and altCate here).
    if (altCate && altCate.use_count() == 2) {
        CateTabelle[alt].reset();
        if (CateTabelle.Laufnutzer(alt) <= 0)
            altCate->Close();
    }
}

bool TSerialInterface::TryReconnect()
{
    const int64_t jetzt = int64_t(platform::tickCount64());
    if (jetzt < ReconnectTime)
        ReconnectTime = jetzt;
    if (jetzt - ReconnectTime < kReconnectMs)
        return false;
    ReconnectTime = jetzt;
    if (getCate()->isOpen())
        return false;
    PortWiederOeffnen();
    return true;
}

bool TSerialInterface::PortWiederOeffnen()
{
    TCate* c = getCate();
    if (c->isOpen())
        return true;
    setComParams();
    serialPortsAuffrischen();
    portOeffnen(*c);
    if (!c->isOpen())
        return false;
    fPortBehalten = false;
    // The log said the port went (hung up, failed or not there): it says it is back.
    if (SimGestartet)
        qInfo().noquote() << GeraetWiederOffenZeile(LogName(), QStringLiteral("Com %1").arg(fComIndex));
    pause50(); // the device settles before it is spoken to
    Wiederverbunden();
    return true;
}

void TSerialInterface::Wiederverbunden()
{
    serialQueuesLeeren(*getCate());
    for (auto& port : PortListe)
        if (auto* sp = dynamic_cast<TSerialPort*>(port.get()))
            sp->Wiederverbunden();
}

int32_t TSerialInterface::CateRead(void* Buffer, int32_t Count)
{
    try {
        return getCate()->Read(Buffer, Count);
    } catch (const ECommError&) {
        SerialExceptionHandler();
        return 0;
    }
}

int32_t TSerialInterface::CateWrite(const void* Buffer, int32_t Count)
{
    try {
        return getCate()->Write(Buffer, Count);
    } catch (const ECommError&) {
        SerialExceptionHandler();
        return 0;
    }
}

QString AntwortLogZeile(const QString& name, TAntwortLog art, int64_t verworfen)
{
    const QString wer = TreiberName(name);
    if (art == TAntwortLog::Wieder)
        return wer + SprachText(": antwortet wieder", ": answers again", " : répond de nouveau");
    if (art == TAntwortLog::Spaet)
        return wer + SprachText(": antwortet verspätet", ": answers late", " : répond en retard");
    if (art == TAntwortLog::Verworfen)
        return wer + SprachText(": Antwort verworfen (verworfene Antworten: %1)", ": answer refused (refused answers: %1)",
                                " : réponse refusée (réponses refusées : %1)")
                         .arg(verworfen);
    if (art == TAntwortLog::Verloren)
        return wer + SprachText(": Antwort verloren (verlorene Antworten: %1)", ": answer lost (lost answers: %1)",
                                " : réponse perdue (réponses perdues : %1)")
                         .arg(verworfen);
    if (verworfen >= 0)
        return wer + SprachText(": keine Antwort (verworfene Antworten: %1)", ": no answer (refused answers: %1)",
                                " : pas de réponse (réponses refusées : %1)")
                         .arg(verworfen);
    return wer + SprachText(": keine Antwort", ": no answer", " : pas de réponse");
}

QString NichtOffenLogZeile(const QString& wer, const QString& grund)
{
    return TreiberName(wer) + SprachText(": nicht geöffnet: %1", ": not open: %1", " : non ouvert : %1").arg(grund);
}

void TSerialInterface::verworfenZaehlen(uint64_t jetzt)
{
    ++VerworfeneAntworten;
    // A driver that asks questions counts only what is refused in place of an answer it awaits:
    // bytes while it awaits none (unasked, behind an answer, beside twins) tell nothing of
    // whether the device answers its questions.
    if (Nachfrage.SpaetMs > 0 && (!Nachfrage.Gehalten() || Nachfrage.Zwilling()))
        return;
    if (Antworten.Abgelehnt(jetzt))
        qWarning().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Keine, VerworfeneAntworten);
}

void TSerialInterface::AntwortVerworfen()
{
    const uint64_t jetzt = platform::passTickCount64();
    verworfenZaehlen(jetzt);
    Ruhe.Abwarten(jetzt); // the device's real answer may still be on its way
    Halt.Ende();
    const uint64_t da = std::exchange(fAntwortDaUm, ~uint64_t(0));
    fAngehaengt = fKopie = false;
    if (Nachfrage.SpaetMs == 0)
        return;
    CateTabelle.Nachlauf(fComIndex).Verworfen(jetzt, Nachfrage.FristMs, this, da);
    if (Nachfrage.Gehalten()) {
        Nachfrage.Verworfen(jetzt, true);
        zugPruefen();
    }
}

void TSerialInterface::zugPruefen()
{
    if (const int verloren = Nachfrage.Verloren(); verloren > 0) {
        // Answered after an ask again, and no twin came while one could: a reply was lost.
        VerloreneAntworten += verloren;
        qWarning().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Verloren, VerloreneAntworten);
    }
    if (!Nachfrage.Gehalten())
        CateTabelle.Zug(fComIndex).Abgeben(this);
}

bool TSerialInterface::FrageMoeglich(TCate& c, int frage, uint64_t jetzt, bool ausgabe)
{
    if (!LeitungRuhig(c, jetzt) || !CateTabelle.Zug(fComIndex).Frei(this))
        return false;
    if (Nachfrage.SpaetMs == 0)
        return true; // no question held: the quiet line alone
    if (ausgabe && Nachfrage.Gehalten() && frage == Nachfrage.Frage())
        return Nachfrage.AusgabeDarf(frage, jetzt); // the same question again, whose replies are alike
    if (!Nachfrage.Darf(frage, jetzt)) {
        zugPruefen();
        return false;
    }
    return nachlaufRuhig(c, jetzt);
}

bool TSerialInterface::Fragen(TCate& c, const void* daten, int32_t anzahl, int frage, uint64_t jetzt, bool ausgabe)
{
    if (!FrageMoeglich(c, frage, jetzt, ausgabe))
        return false;
    if (!Nachfrage.Gehalten()) {
        UngefragtVerwerfen(c);
        fMitGekommen = false;
    }
    if (c.Write(daten, anzahl) != anzahl)
        return false;
    if (Nachfrage.SpaetMs == 0)
        return true;
    Nachfrage.Gefragt(frage, jetzt);
    Halt.Ende();
    fAntwortDaUm = ~uint64_t(0);
    fAngehaengt = fKopie = false;
    Halt.Gefragt(platform::passCounter());
    CateTabelle.Zug(fComIndex).Nehmen(this);
    return true;
}

TNachfrage::TStand TSerialInterface::FrageStand(uint64_t jetzt, bool teilweise)
{
    Halt.Blick(jetzt);
    // What waits is read before the deadline is judged: after a stall of the program the answer
    // may be waiting (or held), and the device was never silent. The driver reads it in this step.
    const bool wartet = Nachfrage.Faellig(jetzt) && (Halt.Haelt() || (fCate && fCate->InQueLen() > 0));
    if (!wartet && Nachfrage.Abgelaufen(jetzt)) {
        const bool nochmal = Nachfrage.Stand(jetzt) == TNachfrage::TStand::Nochmal;
        if (teilweise) {
            verworfenZaehlen(jetzt); // a piece of an answer is none: its ask stays out
            Nachfrage.Verworfen(jetzt, false);
            CateTabelle.Nachlauf(fComIndex).Lernen(jetzt);
        }
        Halt.Ende();
        if (Antworten.Aufgegeben(nochmal, Nachfrage.Aufgaben() <= 1))
            qWarning().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Keine);
    }
    const TNachfrage::TStand stand = Nachfrage.Stand(jetzt);
    zugPruefen();
    return stand;
}

TNachfrage::TStand TSerialInterface::FrageStand(uint64_t jetzt, TAntwortPuffer& antwort)
{
    const uint32_t neu = antwort.Gelesen() - fStueckGelesen;
    if (neu != 0) {
        fStueckGelesen = antwort.Gelesen();
        fStueckUm = jetzt;
    }
    const bool stueck = antwort.Anzahl() > 0 && !antwort.Fertig();
    TNachlaufRuhe& nachlauf = CateTabelle.Nachlauf(fComIndex);
    if (stueck && Nachfrage.Gehalten() && neu == uint32_t(antwort.Anzahl()) && nachlauf.Schleppt(jetzt)) {
        // A piece begun inside the wait behind a refused reply trails it, as a whole answer
        // there would (AntwortHalten): part of what was refused.
        ++VerworfeneAntworten;
        nachlauf.Nachgelaufen(jetzt);
        antwort.Neu();
        return FrageStand(jetzt, false);
    }
    if (stueck && Nachfrage.Gehalten() && fCate && fCate->InQueLen() > 0 && jetzt > fStueckUm &&
        jetzt - fStueckUm > Nachfrage.FristMs) {
        // Glued to what comes now, the old piece would make an answer of bytes a stale time
        // apart: refused as a piece, learnt from as bytes that answer nothing.
        verworfenZaehlen(jetzt);
        Nachfrage.Verworfen(jetzt, false);
        nachlauf.Lernen(fStueckUm);
        antwort.Neu();
        return FrageStand(jetzt, false);
    }
    return FrageStand(jetzt, stueck);
}

bool TSerialInterface::LeitungRuhig(TCate& c, uint64_t jetzt)
{
    if (!Ruhe.Aktiv())
        return true;
    const bool gelesen = c.InQueLen() > 0;
    if (gelesen) {
        c.FlushInQue();
        verworfenZaehlen(jetzt);
    }
    return Ruhe.Ruhig(jetzt, gelesen);
}

bool TSerialInterface::nachlaufRuhig(TCate& c, uint64_t jetzt)
{
    TNachlaufRuhe& nachlauf = CateTabelle.Nachlauf(fComIndex);
    if (!nachlauf.Aktiv())
        return true;
    const bool gelesen = c.InQueLen() > 0;
    if (gelesen) {
        // Counted, but no refused answer: they trail a reply, which showed the device answering
        // (whichever driver of the line took it).
        c.FlushInQue();
        ++VerworfeneAntworten;
    }
    return nachlauf.Ruhig(jetzt, gelesen, this);
}

void TSerialInterface::UngefragtVerwerfen(TCate& c)
{
    if (c.InQueLen() <= 0)
        return;
    c.FlushInQue();
    const uint64_t jetzt = platform::passTickCount64();
    verworfenZaehlen(jetzt);
    if (Nachfrage.SpaetMs > 0)
        CateTabelle.Nachlauf(fComIndex).Lernen(jetzt);
}

bool TSerialInterface::NachlaufVerwerfen(TCate& c)
{
    if (c.InQueLen() <= 0)
        return false;
    c.FlushInQue();
    AntwortVerworfen();
    return true;
}

TAntwortUrteil TSerialInterface::AntwortPruefen(TCate& c, int laenge, bool halten, const uint8_t* daten)
{
    const int32_t rest = c.InQueLen();
    const bool dahinter = rest > 0 && !Nachfrage.ZwillingeDahinter(rest, laenge);
    if (dahinter) {
        c.FlushInQue();
        fMitGekommen = false;
    }
    if (!dahinter && (!halten || !Halt.Haelt())) {
        // The first look at this answer: whether it came with the one before (in the same look,
        // and in the same bytes), and whether bytes came with it.
        fAngehaengt = fMitGekommen;
        const bool vergleichbar = daten && laenge > 0 && laenge <= kVorigeMax;
        fKopie = fAngehaengt && vergleichbar && laenge == fVorigeLaenge &&
                 std::equal(daten, daten + laenge, fVorige);
        fVorigeLaenge = vergleichbar ? laenge : 0;
        if (vergleichbar)
            std::copy(daten, daten + laenge, fVorige);
        fMitGekommen = rest > 0;
    }
    return AntwortHalten(dahinter, halten);
}

TAntwortUrteil TSerialInterface::AntwortHalten(bool dahinter, bool halten)
{
    if (dahinter) {
        // More bytes than the asks out owe: which of them is the answer, nobody can tell (a stray
        // ahead of the answer, or behind it). All refused; the question is asked again.
        AntwortVerworfen();
        return TAntwortUrteil::Verworfen;
    }
    Halt.Blick(platform::passTickCount64());
    TNachlaufRuhe& nachlauf = CateTabelle.Nachlauf(fComIndex);
    if (halten && !Halt.Haelt() && nachlauf.Schleppt(platform::passTickCount64())) {
        // It trails a reply just refused, inside the wait behind it: part of what was refused.
        ++VerworfeneAntworten;
        nachlauf.Nachgelaufen(platform::passTickCount64());
        return TAntwortUrteil::Verworfen;
    }
    if (halten && !Halt.Haelt())
        fAntwortDaUm = platform::passTickCount64(); // the answer is there: its hold begins
    // A byte that trails it would make it no answer: taken only once the line was quiet behind it
    // as long as it has shown bytes to trail answers, too.
    if (halten && !Halt.Reif(platform::passCounter(), platform::perfFrequency(), Nachfrage.Gefragt() <= 1,
                             nachlauf.Still(platform::passTickCount64(), fAntwortDaUm)))
        return TAntwortUrteil::Halten;
    Halt.Ende();
    if (Nachfrage.Zwilling()) {
        zwilling(platform::passTickCount64());
        return TAntwortUrteil::Zwilling;
    }
    return TAntwortUrteil::Nehmen;
}

void TSerialInterface::zwilling(uint64_t jetzt)
{
    ++VerworfeneAntworten;
    ++Zwillinge;
    // A twin that came in one look with the reply before it, in the same bytes, may be a copy of
    // that reply (a reply doubled): it ends nothing (TNachfrage::Antwort). Replies that differ, or
    // came a look apart, are each an ask's.
    fAntwortDaUm = ~uint64_t(0);
    fZwillingAngehaengt = std::exchange(fAngehaengt, false);
    Nachfrage.Antwort(jetzt, !std::exchange(fKopie, false));
    // A twin cannot be told from a stray that trails the answer: the wait behind answers learns
    // from it like from any byte that answers nothing.
    TNachlaufRuhe& nachlauf = CateTabelle.Nachlauf(fComIndex);
    nachlauf.Ruhe(jetzt, Nachfrage.FristMs, this);
    nachlauf.Lernen(jetzt, true);
    // Every ask answered: the answer taken was late.
    if (Nachfrage.SpaetGezeigt() && Antworten.Angenommen(true))
        qInfo().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Spaet);
    zugPruefen();
}

void TSerialInterface::AntwortErhalten()
{
    if (!Nachfrage.Gehalten()) {
        // A driver without questions, or a reply it takes on its own terms.
        Angenommen(TNachfrage::TArt::Rechtzeitig);
        return;
    }
    if (Nachfrage.Zwilling()) {
        zwilling(platform::passTickCount64());
        return;
    }
    Angenommen(FrageBeantwortet());
}

TNachfrage::TArt TSerialInterface::FrageBeantwortet()
{
    const uint64_t jetzt = platform::passTickCount64();
    if (!Nachfrage.Gehalten())
        return TNachfrage::TArt::Rechtzeitig;
    // How late it came counts from its arrival, not from the end of its hold.
    const uint64_t da = std::exchange(fAntwortDaUm, ~uint64_t(0));
    fAngehaengt = fKopie = false;
    Nachfrage.Antwort(da <= jetzt ? da : jetzt);
    CateTabelle.Nachlauf(fComIndex).Beantwortet(jetzt, Nachfrage.FristMs, this, da);
    zugPruefen();
    return Nachfrage.Art();
}

void TSerialInterface::Angenommen(TNachfrage::TArt art)
{
    // A question asked more than once: whether its answer came in time, only its twins tell.
    const bool spaet = art == TNachfrage::TArt::Spaet;
    if (art == TNachfrage::TArt::Offen ? Antworten.Da() : Antworten.Angenommen(spaet))
        qInfo().noquote() << AntwortLogZeile(LogName(), spaet ? TAntwortLog::Spaet : TAntwortLog::Wieder);
}

void TSerialInterface::AntwortAusgeblieben()
{
    Ruhe.Abwarten(platform::passTickCount64()); // a late answer would pass for the next request's
    if (Antworten.Ausgeblieben())
        qWarning().noquote() << AntwortLogZeile(LogName(), TAntwortLog::Keine);
}

void TSerialInterface::SerialExceptionHandler()
{
    RecoverCate = std::move(CateTabelle[fComIndex]);
    if (RecoverCate)
        RecoverCate->Close(); // other drivers of the number take the fresh object at their next step
    // Should the fresh port not open either, the next attempt is 2000 ms away.
    ReconnectTime = int64_t(platform::tickCount64());
    pause50();
    PortWiederOeffnen();
}

void TSerialInterface::MachEsJetzt()
{
    if (!EnableExceptionHandler) {
        TIOInterface::MachEsJetzt();
        return;
    }
    {
        TCate* cate = getCate();
        try {
            if (cate->isOpen() && !LeitungRuhig(*cate, platform::passTickCount64()))
                return;
        } catch (const ECommError&) {
            SerialExceptionHandler();
            return;
        }
    }
    for (auto& port : PortListe) {
        for (auto& p : PortListe)
            if (p->isSleeping)
                return;
        TCate* cate = getCate();
        if (cate != fPortsCate) // a new object since the ports last got theirs
            serialPortsAuffrischen();
        if (TryReconnect())
            return;
        if (!cate->isOpen())
            continue;
        try {
            port->MachEsJetzt();
        } catch (const ECommError&) {
            SerialExceptionHandler();
        } catch (...) {
            AntwortVerworfen(); // the driver's own check of a reply: no reason to restart the port
        }
    }
}

void TSerialInterface::reset()
{
    TCate& c = *getCate();
    if (LeitungWartet()) {
        // What waits may be the held question's reply: it is judged, not flushed.
        try {
            c.FlushOutQue();
        } catch (const ECommError&) {
        }
    } else {
        serialQueuesLeeren(c);
    }
    TIOInterface::reset();
}

void TSerialInterface::SimStart()
{
    TCate* c = getCate();
    // A port that stayed open over the stop (a question was held on its line), or that another
    // driver of this run opened already, is taken as it is: what waits in it is judged, not lost.
    const bool behalten = c->isOpen() && fComIndex > 0 && fLaufCom != fComIndex &&
                          (CateTabelle.Ruht(fComIndex) || CateTabelle.Laufnutzer(fComIndex) > 0);
    if (!c->isOpen())
        setComParams();
    SetBasisAdresse();
    if (behalten)
        NichtOffen.clear();
    else
        portOeffnen(*c);
    const bool geruht = behalten && CateTabelle.Ruht(fComIndex);
    fPortBehalten = behalten;
    if (fComIndex > 0)
        CateTabelle.Ruht(fComIndex) = false;
    if (fLaufCom != fComIndex) {
        if (fLaufCom >= 0)
            laufEnde();
        if (CateTabelle.Laufnutzer(fComIndex) == 0)
            CateTabelle.RuhteBeimStart(fComIndex) = geruht; // the run's first driver on the line
        ++CateTabelle.Laufnutzer(fComIndex);
        fLaufCom = fComIndex;
    }
    Antworten.Neustart();
    Ruhe.Neustart();
    // An answer held in the driver's buffer at the stop is judged first, however long the stop:
    // ending its hold would give its question up and ask it again over it.
    if (!behalten || !Nachfrage.Gehalten())
        Halt.Ende();
    Halt.SpaetMs = Nachfrage.SpaetMs;
    Halt.Vergessen();
    if (!behalten || geruht)
        CateTabelle.Nachlauf(fComIndex).Weiter();
    // A question the last run left out stays held: no other question of this run goes before
    // its replies can no longer come, and this driver keeps the line's turn meanwhile. Kept over
    // the stop, its ask keeps its time: what came is judged first.
    Nachfrage.Fortsetzen(platform::passTickCount64(), behalten);
    if (Nachfrage.Gehalten())
        CateTabelle.Zug(fComIndex).Nehmen(this);
    else
        CateTabelle.Zug(fComIndex).Abgeben(this);
    VerworfeneAntworten = 0;
    Zwillinge = 0;
    VerloreneAntworten = 0;
    TIOInterface::SimStart();
}

void TSerialInterface::portOeffnen(TCate& c)
{
    QString grund;
    try {
        c.SetPort(TPort(fComIndex));
        grund = c.OeffnenFehler();
    } catch (const ECommError& e) {
        grund = e.Message();
        c.SetPort(NoPort);
    }
    if (fComIndex > 0 && !c.isOpen()) {
        if (grund.isEmpty())
            grund = QStringLiteral("COM %1").arg(fComIndex);
        if (grund != NichtOffen) // reconnect attempts every 2000 ms: the log has it once
            qWarning().noquote() << NichtOffenLogZeile(Name, grund);
        NichtOffen = grund;
    } else {
        NichtOffen.clear();
    }
}

void TSerialInterface::SimStop()
{
    // The question held stays held (Nachfrage): its replies may come in the next run, so the
    // driver keeps the line's turn and the port stays open (laufEnde).
    if (!Nachfrage.Gehalten())
        CateTabelle.Zug(fComIndex).Abgeben(this);
    TIOInterface::SimStop();
    laufEnde();
}

void TSerialInterface::laufEnde()
{
    const int com = fLaufCom >= 0 ? fLaufCom : fComIndex;
    // Not started since the last stop (a start stopped before this driver's turn): the port
    // rests as that stop left it, with what it holds, for the next start to judge.
    if (fLaufCom < 0 && com > 0 && CateTabelle.Ruht(com))
        return;
    int32_t& nutzer = CateTabelle.Laufnutzer(com);
    if (fLaufCom >= 0 && nutzer > 0)
        --nutzer;
    fLaufCom = -1;
    if (nutzer > 0)
        return; // another driver of this run still uses the port
    TCate* c = com == fComIndex ? getCate() : CateTabelle[com].get();
    if (!c)
        return;
    // A run's stop keeps the port while a question is held: its reply may still come, and the
    // next start judges it. A start that was stopped closes every device it opened, this too; a
    // port that rested when it began it did not open, and leaves it resting as it found it.
    if (com > 0 && SimGestartet == false &&
        (!TPassRahmen::StartAbgebrochen() || CateTabelle.RuhteBeimStart(com)) && CateTabelle.Zug(com).Gehalten() &&
        c->isOpen()) {
        CateTabelle.Ruht(com) = true;
        return;
    }
    portSchliessen(com, *c);
}

void TSerialInterface::portSchliessen(int com, TCate& c)
{
    CateTabelle.Ruht(com) = false;
    serialQueuesLeeren(c);
    c.SetPort(NoPort);
}

void TSerialInterface::getResources()
{
    Resources.clear();
    QString zeile = ComRessourcenZeile(Name, fComIndex, NichtOffen);
    // What was refused before the port went stays on the line while it is closed.
    if (fComIndex > 0)
        zeile += AntwortZusatz(NichtOffen.isEmpty() ? Antworten.Zustand() : TAntwortZustand::Antwortet,
                               VerworfeneAntworten);
    Resources << zeile;
}

QString AntwortZusatz(TAntwortZustand zustand, int32_t verworfen)
{
    QString zusatz;
    if (zustand == TAntwortZustand::Stumm)
        zusatz = QStringLiteral(" (") + SprachText("keine Antwort", "no answer", "pas de réponse") + QLatin1Char(')');
    else if (zustand == TAntwortZustand::Spaet)
        zusatz = QStringLiteral(" (") + SprachText("antwortet verspätet", "answers late", "répond en retard") +
                 QLatin1Char(')');
    if (verworfen > 0)
        zusatz += QStringLiteral(", ") +
                  SprachText("verworfene Antworten: %1", "refused answers: %1", "réponses refusées : %1").arg(verworfen);
    return zusatz;
}

QString ComRessourcenZeile(const QString& name, int com, const QString& nichtOffen)
{
    if (com <= 0)
        return name + QStringLiteral(": ") + QStringLiteral("keine");
    QString zeile = name + QStringLiteral(": ") + QStringLiteral("Com ") + QString::number(com);
    if (!nichtOffen.isEmpty())
        zeile += QStringLiteral(" (") + SprachText("nicht geöffnet", "not open", "non ouvert") + QStringLiteral(": ") + nichtOffen +
                 QLatin1Char(')');
    return zeile;
}

void TSerialInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    const uint8_t com = uint8_t(fComIndex);
    w.Write(&com, 1);
}

void TSerialInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    uint8_t com = 0;
    r.Read(&com, 1);
    setComIndex(com);
}

void TSerialInterface::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    TCate* c = getCate();
    serialPortsAuffrischen();
    KonfigBaudRate = int32_t(c->BaudRate());
    KonfigParity = int32_t(c->Parity());
    KonfigDatabits = int32_t(c->Databits());
    KonfigStopbits = int32_t(c->Stopbits());
}

void TSerialInterface::GetComStrings()
{
    ComListe = QStringList{Translate(QStringLiteral("Kein"))};
    for (int i = 1; i <= 99; ++i)
        ComListe << QStringLiteral("COM %1").arg(i);
    AddFriendlyPortNames(ComListe);
}

void TSerialInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    TCate* c = getCate();
    KonfigBaudRate = int32_t(c->BaudRate());
    KonfigParity = int32_t(c->Parity());
    KonfigDatabits = int32_t(c->Databits());
    KonfigStopbits = int32_t(c->Stopbits());
    BaueSerielleListen();
    ComInt = fComIndex;
    GetComStrings();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->Caption = BiboName();
    dlg->PinPortListe = &PortListe;
    ComPortCombo = dlg->PropScrollBox().AddComboProp(QStringLiteral("COM"), &ComInt, ComListe, 400);
}

void TSerialInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    ComPortCombo = nullptr;
    setComIndex(ComInt);
    TCate* c = getCate();
    try {
        c->SetBaudRate(TBaudRate(std::clamp(KonfigBaudRate, 0, BaudRateAnzahl - 1)));
        c->SetDatabits(TDataBits(std::clamp(KonfigDatabits, 0, 4)));
        c->SetParity(TParity(std::clamp(KonfigParity, 0, 4)));
        c->SetStopbits(TStopBits(std::clamp(KonfigStopbits, 0, 2)));
    } catch (const ECommError&) {
        SerialExceptionHandler(); // only an open port applies settings: the run goes on
    }
    getPinListe();
}

void TSerialInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeInteger(s, QStringLiteral("COM"), fComIndex);
}

void TSerialInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    setComIndex(f.readInteger(s, QStringLiteral("COM"), 0));
}
