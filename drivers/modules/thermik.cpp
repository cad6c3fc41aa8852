/*
 * Runs a twelve-channel module over a serial or a network line: optionally uploads its
 * configuration, then polls its status line and puts the measured values on the input pins.
 * TThermikLauf is the shared state machine with the phases upload, polling and pause; it sees the
 * line only through TThermikLeitung, which each transport implements. Both drivers call Schritt
 * once per pass, compare its counters and the no-answer state with those before the call, and
 * report the difference to their base. The line must be connected before Lauf.Start, since that
 * may begin an upload at once. Dialog forms come from a registered factory.
 */
#include "drivers/modules/thermik.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t thermikLF = 0x0A;
constexpr uint8_t thermikCR = 0x0D;
// The function-local static is built on first use, so a factory can be registered during static
// initialisation of another source file.
std::function<TThermikDialog*(bool)>& thermikFabrik()
{
    static std::function<TThermikDialog*(bool)> f;
    return f;
}

// One cached form per transport, index 0 serial and 1 network; each is shared by the drivers of
// its kind, so it is refilled whenever a dialog is set up.
TThermikDialog* thermikFormen[2] = {nullptr, nullptr};

QString thermikKeineAntwort(bool keine)
{
    return keine ? QStringLiteral(" (") + SprachText("keine Antwort", "no answer", "pas de réponse") + QLatin1Char(')') : QString();
}

// The rows both drivers add after their base's, only for their own class (not a subclass): the
// dialog, whose form gets the driver's configuration, and Auto-Upload. Nullptr without a sheet.
TDialogProp* thermikZeilen(TIOInterface& d, const char* klasse, bool netz, const TThermikConfig& config,
                           int32_t* ergebnis, bool* autoUpload, TThermikDialog*& form)
{
    auto* dlg = dynamic_cast<TPropDialog*>(d.KonfigDlg.get());
    if (!dlg || d.ClassName() != QLatin1String(klasse))
        return nullptr;
    // The form works on its own copy of the configuration; the driver's is replaced only when the
    // dialog closes with result 1. The result is preset to 2, so a dialog that was not confirmed
    // changes nothing.
    form = ThermikDialog(netz);
    if (form)
        form->Config().assign(config);
    *ergebnis = 2;
    TPropSheet& s = dlg->PropScrollBox();
    // Without a registered factory the row still appears, but with no dialog behind it.
    TDialogProp* row = s.AddDialogProp(Translate(QStringLiteral("Konfiguration")), ergebnis, form ? form->Dialog() : nullptr);
    s.AddCheckProp(QStringLiteral("Auto-Upload"), autoUpload);
    return row;
}

} // namespace

// ---- serial transport ------------------------------------------------------------------------

bool TThermikSerielleLeitung::Offen() { return fCate && fCate->isOpen(); }

void TThermikSerielleLeitung::Leeren()
{
    if (!Offen())
        return;
    fCate->FlushInQue();
    fCate->FlushOutQue();
}

bool TThermikSerielleLeitung::Bereit(uint64_t jetzt)
{
    // Bytes waiting between requests came behind the last answer (stray bytes, a doubled line):
    // that answer was spoiled, and its device may still be sending. They are dropped and counted,
    // and the line must be quiet before the next request.
    if (!Treiber || !Offen())
        return true;
    // The order matters: when stray bytes have just been dropped, the line is not asked whether it
    // is quiet and the request waits for a later pass.
    return !Treiber->NachlaufVerwerfen(*fCate) && Treiber->LeitungRuhig(*fCate, jetzt);
}

// A partial write counts as failure. The line buffer and the deadline are armed only after the
// whole request was written, so Empfangen then collects the reply to this request up to its line
// feed.
bool TThermikSerielleLeitung::Senden(const TThermikAnfrage& anfrage, uint64_t jetzt)
{
    if (!Offen())
        return false;
    // A late reply to an earlier request, or bytes behind the last one, must not answer this one.
    if (Treiber)
        Treiber->UngefragtVerwerfen(*fCate);
    else
        fCate->FlushInQue();
    if (fCate->Write(anfrage.data(), int32_t(anfrage.size())) != int32_t(anfrage.size()))
        return false;
    fPuffer.Erwarte(0, thermikLF);
    fFrist.Start(jetzt);
    return true;
}

// The buffer is looked at before the deadline, so a line completed in the same pass in which time
// runs out still counts as an answer.
TThermikLeitung::Empfang TThermikSerielleLeitung::Empfangen(uint64_t jetzt)
{
    if (fCate && fPuffer.Sammle(*fCate))
        return fPuffer.Ueberlang() ? Empfang::Verworfen : Empfang::Da;
    return fFrist.Abgelaufen(jetzt) ? Empfang::Ausgeblieben : Empfang::Wartet;
}

// ---- network transport -----------------------------------------------------------------------

void TThermikLanboxLeitung::Leeren()
{
    if (fUdp)
        fUdp->Leeren();
}

// Datagrams already waiting are answers to earlier requests; they are removed before sending and
// added to Spaete, which the driver passes on to its count of refused replies.
bool TThermikLanboxLeitung::Senden(const TThermikAnfrage& anfrage, uint64_t jetzt)
{
    if (Offen())
        Spaete += fUdp->Leeren();
    if (!Offen() || !LanboxSendTxData(*fUdp, anfrage.data(), int(anfrage.size()), ThermikStatusLaenge))
        return false;
    // The deadline starts only after a successful send; on failure the run goes into its pause
    // instead of waiting for a reply.
    fUdp->Erwarten(jetzt, FristMs);
    return true;
}

TThermikLeitung::Empfang TThermikLanboxLeitung::Empfangen(uint64_t jetzt)
{
    if (!fUdp)
        return Empfang::Ausgeblieben;
    // Every reply is the module's status line: a datagram of its length without the line's end
    // is another one.
    const auto zeile = [](const uint8_t* d, int) { return d[224] == thermikCR; };
    // The predicate reads index 224, so it relies on being given just datagrams of the full status
    // length.
    switch (fUdp->Nachsehen(fAntwort.data(), ThermikStatusLaenge, jetzt, Spaete, zeile)) {
    case TLanboxUdp::TStand::Wartet: return Empfang::Wartet;
    case TLanboxUdp::TStand::Da: return Empfang::Da;
    case TLanboxUdp::TStand::Ausgeblieben: break;
    }
    return Empfang::Ausgeblieben;
}

// ---- the run ---------------------------------------------------------------------------------

void TThermikLauf::Start(TThermikConfig& config, bool autoUpload, TThermikLeitung& l, uint64_t jetzt)
{
    // AutoUpload is copied into the run, so a setting changed later takes effect at the next
    // Start. The configuration is taken by non-const reference because the run keeps its Error
    // mark there.
    AutoUpload = autoUpload;
    KeineAntwort = false;
    Verworfen = Uploads = 0;
    fAusstehend = false;
    config.Error = false;
    if (AutoUpload) {
        fPhase = Phase::Upload;
        fUpload.Start(config, false, SprachIndex, l, jetzt);
    } else {
        abfrageBeginnen(jetzt);
    }
}

void TThermikLauf::abfrageBeginnen(uint64_t jetzt)
{
    fPhase = Phase::Abfrage;
    fAusstehend = false;
    // The first request after a start, an upload or a pause skips RequestDelay; the line still has
    // to be ready.
    fSofort = true;
    fRequestTime = jetzt;
}

// KeineAntwort stays set through the pause and through failed retries until an upload finishes or
// a status line is accepted. The drivers rely on that to report an outage once.
void TThermikLauf::ausgefallen(TThermikConfig& config, uint64_t jetzt)
{
    KeineAntwort = true;
    config.Error = true;
    fAusstehend = false;
    fPhase = Phase::Pause;
    fPauseSeit = jetzt;
}

// Does at most one step and does not wait, so it has to be called in every pass. True means that
// Werte was filled anew; refused lines and outages return false and show up in Verworfen and
// KeineAntwort.
bool TThermikLauf::Schritt(TThermikConfig& config, TThermikLeitung& l, uint64_t jetzt, const TIOPort& outB,
                           const TIOPort& outC, bool nurLesen)
{
    switch (fPhase) {
    case Phase::Pause:
        // Start gets tickCount64 while the steps get passTickCount64, so a later call may carry an
        // earlier time. Unsigned subtraction would then wrap: 4990 - 5000 is a huge number and
        // would end the pause at once.
        if (jetzt < fPauseSeit)
            fPauseSeit = jetzt;
        if (jetzt - fPauseSeit < PauseMs)
            return false;
        config.Error = false;
        // After an outage the upload is repeated in full before polling goes on, provided
        // AutoUpload is set.
        if (AutoUpload) {
            fPhase = Phase::Upload;
            fUpload.Start(config, false, SprachIndex, l, jetzt);
        } else {
            abfrageBeginnen(jetzt);
        }
        return false;
    case Phase::Upload:
        switch (fUpload.Schritt(l, jetzt)) {
        case TThermikUpload::Stand::Laeuft: return false;
        case TThermikUpload::Stand::Fertig:
            ++Uploads;
            KeineAntwort = false;
            // Polling begins with the next call, and its first request does not wait for the
            // delay.
            abfrageBeginnen(jetzt);
            return false;
        case TThermikUpload::Stand::Fehlgeschlagen: ausgefallen(config, jetzt); return false;
        }
        return false;
    case Phase::Abfrage: break;
    }
    if (!fAusstehend) {
        // The same guard as in the pause: a time before the last request would wrap and let the
        // request out early.
        if (jetzt < fRequestTime)
            fRequestTime = jetzt;
        // The delay counts from request to request, not from the reply. With a delay of 500, a
        // request at 10000 and an answer at 10300, the next one is due at 10500.
        if (!fSofort && jetzt - fRequestTime < RequestDelay)
            return false;
        // Asked before fSofort is cleared, so a request held back by a busy line stays due
        // immediately.
        if (!l.Bereit(jetzt))
            return false;
        fSofort = false;
        fRequestTime = jetzt;
        char z[12];
        // Characters 0 to 5 are the pins of output port B, 6 to 11 those of port C. B0 and C1 high
        // give "100000010000". Read-only mode sends 'x' in all places, and a pin that does not
        // exist counts as '0'.
        for (int i = 0; i < 12; ++i) {
            const TIOPort& p = i < 6 ? outB : outC;
            const size_t k = size_t(i % 6);
            z[i] = nurLesen ? 'x' : k < p.PinListe.size() && p.PinListe[k]->getBoolStatus() ? '1' : '0';
        }
        // A failed send is treated like a missing answer: the run pauses instead of trying again
        // in the next pass.
        if (!l.Senden(ThermikStatusAnfrage(z), jetzt)) {
            ausgefallen(config, jetzt);
            return false;
        }
        fAusstehend = true;
        return false;
    }
    switch (l.Empfangen(jetzt)) {
    case TThermikLeitung::Empfang::Wartet: return false;
    case TThermikLeitung::Empfang::Ausgeblieben:
        if (l.Angefangen())
            ++Verworfen; // a line cut short arrived: refused, and no answer
        ausgefallen(config, jetzt);
        return false;
    case TThermikLeitung::Empfang::Verworfen:
        // A refused line brings no pause and leaves KeineAntwort alone; the next request follows
        // after the usual delay.
        fAusstehend = false;
        ++Verworfen;
        return false;
    case TThermikLeitung::Empfang::Da: break;
    }
    fAusstehend = false;
    const uint8_t* d = l.Antwort();
    const int n = l.AntwortLaenge();
    // The length is tested first, so index 224 is read only in a line of full length.
    if (n != ThermikStatusLaenge || d[224] != thermikCR) {
        ++Verworfen;
        return false;
    }
    // ThermikFelder delivers start and length of each channel's field within the line, and each is
    // converted from there. The line must therefore stay unchanged in the transport's buffer until
    // the loop is done.
    std::array<TThermikFeld, TThermikConfig::Kanaele> felder;
    ThermikFelder(d, n, felder);
    for (size_t i = 0; i < Werte.size(); ++i)
        Werte[i] = ThermikPinWert(d + felder[i].Start, felder[i].Laenge);
    KeineAntwort = false;
    return true;
}

// ---- dialog seam -----------------------------------------------------------------------------

TThermikDialog* ThermikDialog(bool netz)
{
    // The reference makes the assignment below fill the cache. If the factory is not registered
    // yet or returns null, nothing is cached and the next call tries again.
    TThermikDialog*& form = thermikFormen[netz ? 1 : 0];
    if (!form && thermikFabrik())
        form = thermikFabrik()(netz);
    return form;
}

// The cached pointers are dropped, not deleted, so the old forms remain their owner's business.
// The next ThermikDialog call asks the new factory.
void SetThermikDialogFabrik(std::function<TThermikDialog*(bool)> fabrik)
{
    thermikFabrik() = std::move(fabrik);
    thermikFormen[0] = thermikFormen[1] = nullptr;
}

// ---- ports -----------------------------------------------------------------------------------

void ThermikPortBauen(TIOPort& port, char c)
{
    // Four letters select the port: 'D' and 'E' are the inputs B and C, 'B' and 'C' the outputs.
    // 'D' gives pins "B0" to "B5", 'B' gives "DB0" to "DB5".
    const bool eingang = c == 'D' || c == 'E';
    const QChar buchstabe = QLatin1Char(c == 'D' ? 'B' : c == 'E' ? 'C' : c == 'B' || c == 'C' ? c : '\0');
    port.Name = (eingang ? QStringLiteral("Read ") : QStringLiteral("Digital Out ")) + buchstabe;
    // Emptying the list first allows a second call on the same port. Pin i must stay at index i,
    // as the status request and the distribution of the values go by index.
    port.loeschePinListe();
    for (int i = 0; i < 6; ++i) {
        const QString ziffer = QString::number(i);
        TPin* p = port.neuerPin(port.Name + ziffer, (eingang ? QString() : QStringLiteral("D")) + buchstabe + ziffer, 0.0L, 5.0L, false);
        p->PinType = ptDigital;
    }
    // Every pin is typed digital, but an input carries its channel's measured value (a
    // temperature, an ADC reading, or 0/5 for a digital input): for the hardware list it is
    // analogue.
    port.KanalArt = eingang ? TKanalArt::Analog : TKanalArt::Digital;
    port.setIstEingang(eingang);
}

namespace {

// The four ports in their order: inputs B, C, outputs B, C.
template <class P>
void thermikPortsBauen(TIOInterface& d, TIOPort*& inB, TIOPort*& inC, TIOPort*& outB, TIOPort*& outC)
{
    // The driver gets the ports through neuerPort; the references receive plain pointers. As each
    // was created as P, the static_casts below are valid. P differs per driver so that each has
    // its own port class.
    inB = d.neuerPort(std::make_unique<P>());
    inC = d.neuerPort(std::make_unique<P>());
    outB = d.neuerPort(std::make_unique<P>());
    outC = d.neuerPort(std::make_unique<P>());
    static_cast<P*>(inB)->setPortChar('D');
    static_cast<P*>(inC)->setPortChar('E');
    static_cast<P*>(outB)->setPortChar('B');
    static_cast<P*>(outC)->setPortChar('C');
}

// The part of both records after their base: RequestDelay, the configuration, AutoUpload; read
// aside, so a failed read changes nothing.
void thermikSatzSchreiben(TWriter& w, int32_t delay, const TThermikConfig& config, bool autoUpload)
{
    // TThermikSatz::Lesen reads these three in the same order; a change here has to be made there
    // too.
    w.WriteInteger(delay);
    config.WriteToStream(w);
    w.WriteBoolean(autoUpload);
}

// Holds a record between reading and taking it over. If a read throws in Lesen, Anwenden is not
// reached and the driver's delay, configuration and upload setting stay as they were.
struct TThermikSatz {
    int32_t Delay = 0;
    TThermikConfig Config;
    bool AutoUpload = true;
    void Lesen(TReader& r)
    {
        // Limits a stored delay to the range of the dialog row: 9000 becomes 5300, -5 becomes 0.
        Delay = std::clamp(r.ReadInteger(), 0, 5300);
        Config.ReadFromStream(r);
        AutoUpload = r.ReadBoolean();
    }
    void Anwenden(int32_t& delay, TThermikConfig& config, bool& autoUpload) const
    {
        delay = Delay;
        config.assign(Config);
        autoUpload = AutoUpload;
    }
};

// Werte holds port B in 0 to 5 and port C in 6 to 11, so Werte[8] goes to pin 2 of port C. Called
// only after Schritt returned true, so the pins keep their last values during an outage.
void thermikEingaenge(const TThermikLauf& lauf, TIOPort& inB, TIOPort& inC)
{
    for (size_t i = 0; i < 6; ++i) {
        inB.PinListe[i]->SetStatus(lauf.Werte[i]);
        inC.PinListe[i]->SetStatus(lauf.Werte[6 + i]);
    }
}

} // namespace

// ---- serial driver ---------------------------------------------------------------------------

TQUIRBA_Thermik::TQUIRBA_Thermik()
{
    EnableExceptionHandler = true;
    Name = BiboName();
    Ruhe.RuheMs = SeriellPauseMs;
    Lauf.PauseMs = SeriellPauseMs;
    // Gives the transport access to this driver's stray byte count and quiet-line test; without it
    // Bereit would let each request through and Senden would just flush the input.
    Leitung.Treiber = this;
    thermikPortsBauen<TQUIRBA_ThermikDigitalPort>(*this, PortInB, PortInC, PortOutB, PortOutC);
    getPinListe();
    SetBasisAdresse();
}

void TQUIRBA_Thermik::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br57600);
    c->SetDatabits(TDataBits::db8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
    c->Multimeter = false;
    c->BisteGDM = false;
}

void TQUIRBA_Thermik::getKonfigData()
{
    TSerialInterface::getKonfigData();
    TThermikDialog* form = nullptr;
    TDialogProp* row = thermikZeilen(*this, "TQUIRBA_Thermik", false, MyConfig, &fDialogErgebnis, &AutoUpload, form);
    if (!row)
        return;
    TPropSheet& s = dynamic_cast<TPropDialog&>(*KonfigDlg).PropScrollBox();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), &RequestDelay, 0, 5300, 120);
    // The form gets the COM port currently chosen in the open sheet, even if that choice is not
    // taken over yet; without the combo box it gets the stored index.
    row->OnDialogShow = [this, form](TDialogProp&) {
        if (form)
            form->SetComNummer(ComPortCombo ? ComPortCombo->ItemIndex() : fComIndex);
    };
    // Only result 1 counts as confirmed. The COM port goes back into the combo box, not directly
    // into the driver.
    row->OnDialogClose = [this, form](TDialogProp& d) {
        if (!form || *d.PVar != 1)
            return;
        MyConfig.assign(form->Config());
        if (ComPortCombo)
            ComPortCombo->SetItemIndex(form->ComNummer());
    };
}

void TQUIRBA_Thermik::SimStart()
{
    TSerialInterface::SimStart();
    TCate* c = getCate();
    // The port is set and emptied before Lauf.Start, because an upload begins on this line at once
    // and old bytes must not pass for its answers.
    Leitung.SetCate(c);
    Leitung.Leeren();
    // Clamped before the cast, as -1 would turn into a delay of 4294967295 ms.
    Lauf.RequestDelay = uint32_t(std::max(RequestDelay, 0));
    Lauf.Start(MyConfig, AutoUpload, Leitung, platform::tickCount64());
}

// A reconnect begins the run from scratch: the counters return to zero and, with AutoUpload, the
// configuration is uploaded again before polling.
void TQUIRBA_Thermik::Wiederverbunden()
{
    TSerialInterface::Wiederverbunden();
    Leitung.SetCate(getCate());
    Lauf.Start(MyConfig, AutoUpload, Leitung, platform::tickCount64());
}

void TQUIRBA_Thermik::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    // A single sleeping port halts the whole driver, including the collection of a reply that is
    // already on its way.
    for (auto& p : PortListe)
        if (p->isSleeping)
            return;
    TCate* c = getCate();
    if (TryReconnect())
        return;
    Leitung.SetCate(c);
    const uint64_t jetzt = platform::passTickCount64();
    try {
        if (c->isOpen() && !LeitungRuhig(*c, jetzt))
            return;
        // The module's state is the frame's: refused status lines counted on the resource line,
        // an outage and its end logged once each.
        const int32_t verworfen = Lauf.Verworfen;
        // Both states are noted before the step, since only the comparison afterwards shows what
        // this step changed.
        const bool stumm = Lauf.KeineAntwort;
        const bool neu = Lauf.Schritt(MyConfig, Leitung, jetzt, *PortOutB, *PortOutC, false);
        // Each refused line is reported singly. Verworfen can only grow within Schritt, as Start
        // alone resets it.
        for (int32_t i = verworfen; i < Lauf.Verworfen; ++i)
            AntwortVerworfen();
        if (neu) {
            AntwortErhalten();
            thermikEingaenge(Lauf, *PortInB, *PortInC);
        } else if (Lauf.KeineAntwort && !stumm) {
            AntwortAusgeblieben();
        }
    } catch (const ECommError&) {
        SerialExceptionHandler();
    }
}

void TQUIRBA_Thermik::getResources() { TSerialInterface::getResources(); }

void TQUIRBA_Thermik::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    thermikSatzSchreiben(w, RequestDelay, MyConfig, AutoUpload);
}

void TQUIRBA_Thermik::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    TThermikSatz satz;
    satz.Lesen(r);
    satz.Anwenden(RequestDelay, MyConfig, AutoUpload);
}

// ---- network driver --------------------------------------------------------------------------

TQUIRBA_ThermikNET::TQUIRBA_ThermikNET()
{
    Name = BiboName();
    DeviceHost = QStringLiteral("192.168.2.221");
    RequestDelay = 500;
    // The transport borrows the socket object by raw pointer while UDPClient keeps ownership, so
    // it must be set again if UDPClient is ever replaced.
    Leitung = TThermikLanboxLeitung(UDPClient.get());
    thermikPortsBauen<TQUIRBA_ThermikNETDigitalPort>(*this, PortInB, PortInC, PortOutB, PortOutC);
    getPinListe();
    SetBasisAdresse();
}

void TQUIRBA_ThermikNET::getKonfigData()
{
    TLanboxInterface::getKonfigData();
    TThermikDialog* form = nullptr;
    TDialogProp* row = thermikZeilen(*this, "TQUIRBA_ThermikNET", true, MyConfig, &fDialogErgebnis, &AutoUpload, form);
    if (!row)
        return;
    OptionenZeilen(0, &NurLesen);
    // The form shows the address as it stands in the sheet's rows, including edits not yet taken
    // over; the stored values serve when there are no rows.
    row->OnDialogShow = [this, form](TDialogProp&) {
        if (form)
            form->SetAdresse(HostProp ? HostProp->Text() : DeviceHost,
                             PortProp ? PortProp->Text() : QString::number(DevicePort));
    };
    row->OnDialogClose = [this, form](TDialogProp& d) {
        if (!form || *d.PVar != 1)
            return;
        // The address is checked before the configuration is copied, so either both are taken or
        // neither. On refusal the result goes back to 2, as if the dialog had not been confirmed.
        if (AdresseUebernehmen(form->Host(), form->PortText()))
            MyConfig.assign(form->Config());
        else
            *d.PVar = 2;
    };
}

// The port is checked before anything is written, so a refusal leaves rows and members alike
// untouched. " 8080 " is accepted, "70000" and "80a" bring the warning. The host is trimmed but
// not checked.
bool TQUIRBA_ThermikNET::AdresseUebernehmen(const QString& host, const QString& portText)
{
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        IOWarnung(BiboName(), SprachText("Der Port \"%1\" ist keine Zahl von 1 bis 65535; die Einstellungen bleiben unverändert.",
                                         "The port \"%1\" is not a number from 1 to 65535; the settings stay as they were.",
                                         "Le port « %1 » n'est pas un nombre de 1 à 65535 ; les réglages restent inchangés.")
                                  .arg(portText));
        return false;
    }
    // Rows and members get the same values, so an open sheet does not go on showing the old
    // address.
    if (HostProp && PortProp) {
        HostProp->SetText(host.trimmed());
        PortProp->SetText(QString::number(port));
    }
    DeviceHost = host.trimmed();
    DevicePort = port;
    return true;
}

void TQUIRBA_ThermikNET::SimStart()
{
    // The frame's start pause lets other passes run: this driver's steps wait until the run is
    // set up, so no status request of the last run's phase goes out before the upload.
    fLaufBereit = false;
    TLanboxInterface::SimStart();
    Lauf.RequestDelay = uint32_t(std::max(RequestDelay, 0));
    // Reset along with the run's counters; MachEsJetzt uses only the growth within one step, so
    // the total shown by the frame is unaffected.
    Leitung.Spaete = 0;
    Lauf.Start(MyConfig, AutoUpload, Leitung, platform::tickCount64());
    fLaufBereit = true;
}

void TQUIRBA_ThermikNET::MachEsJetzt()
{
    if (!SimGestartet || !fLaufBereit || isSleeping)
        return;
    for (auto& p : PortListe)
        if (p->isSleeping)
            return;
    // The run keeps its own pace and back-off; the frame keeps the answer state, the count of
    // refused replies and the log lines.
    const uint64_t jetzt = platform::passTickCount64();
    const int32_t verworfen = Lauf.Verworfen;
    const int32_t spaete = Leitung.Spaete;
    const bool stumm = Lauf.KeineAntwort;
    const bool werte = Lauf.Schritt(MyConfig, Leitung, jetzt, *PortOutB, *PortOutC, NurLesen);
    // Late datagrams raise the count directly, whereas refused status lines go through
    // AntwortVerworfen below, one call for each.
    VerworfeneAntworten += Leitung.Spaete - spaete;
    for (int32_t i = verworfen; i < Lauf.Verworfen; ++i)
        AntwortVerworfen(jetzt);
    if (werte) {
        AntwortAngenommen();
        thermikEingaenge(Lauf, *PortInB, *PortInC);
    } else if (!stumm && Lauf.KeineAntwort) {
        AntwortAusgeblieben();
    }
}

void TQUIRBA_ThermikNET::getResources() { TLanboxInterface::getResources(); }

void TQUIRBA_ThermikNET::writeToStream(TWriter& w)
{
    TLanboxInterface::writeToStream(w);
    thermikSatzSchreiben(w, RequestDelay, MyConfig, AutoUpload);
    // NurLesen comes last, after the part shared with the serial driver, and readFromStream
    // expects it there.
    w.WriteBoolean(NurLesen);
}

void TQUIRBA_ThermikNET::readFromStream(TReader& r)
{
    TLanboxInterface::readFromStream(r);
    TThermikSatz satz;
    satz.Lesen(r);
    // Read into a local first, so that a failure at this last value still leaves all settings of
    // this part unchanged.
    const bool nurLesen = r.ReadBoolean();
    satz.Anwenden(RequestDelay, MyConfig, AutoUpload);
    NurLesen = nurLesen;
}
