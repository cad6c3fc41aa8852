/*
 * Exchanges the value of one channel with another program over a TCP link, as client or as server.
 * SimStart takes the link end from LinkClients or LinkServers with the key stored for it, and each
 * pass then runs MachClient or MachServer. Both put received data on the input port and send the
 * output port's value when it differs from AltWert, or when a request or a new connection calls
 * for it. The remaining methods serve the property sheet, the stored key and the saved record.
 */
#include "drivers/net/tcp.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/net/tsserver.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"

#include <cmath>

namespace {

// Shared by all TTCP drivers and set around the short wait after a send. A pass entered during
// that wait returns before it touches link or pins.
bool tcpSending = false;

bool tcpPinHoch(const TPin& p) { return p.GetStatus() >= 2.5L; }


} // namespace

bool TCPSendet() { return tcpSending; }

// ---- ports -----------------------------------------------------------------------------------

TTCPOutPort::TTCPOutPort()
{
    Name = QStringLiteral("Tranmit");
    KanalArt = TKanalArt::Kein; // values of another program, no channels
    setSignalType(stAnalog);
}

// The order matters: data pins from index 0, the enable pin last, where the passes find it with
// back(). That makes 2 pins for analog and 17 for digital, the counts readFromStream demands.
void TTCPOutPort::setSignalType(TSignalType typ)
{
    loeschePinListe();
    if (typ == stAnalog) {
        neuerPin(QStringLiteral("Transmit"), QStringLiteral("TX"), 0, 5.0L, false);
    } else {
        for (int n = 0; n < 16; ++n)
            neuerPin(QStringLiteral("Transmit %1").arg(n), QStringLiteral("TX%1").arg(n), 0, 5.0L, false);
    }
    neuerPin(QStringLiteral("Transmit Enable"), QStringLiteral("EN"), 0, 5.0L, false);
    setIstEingang(false);
}

void TTCPOutPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 2;
    maxAnzahl = 17;
}

void TTCPInPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 2;
    maxAnzahl = 17;
}

TTCPInPort::TTCPInPort()
{
    Name = QStringLiteral("Receive");
    KanalArt = TKanalArt::Kein; // values of another program, no channels
    setSignalType(stAnalog);
}

// Same layout as the transmit port: empfangen writes bit n to pin n, and the passes set the last
// pin to the state of the connection.
void TTCPInPort::setSignalType(TSignalType typ)
{
    loeschePinListe();
    if (typ == stAnalog) {
        neuerPin(QStringLiteral("Receive"), QStringLiteral("RX"), 0, 5.0L, false);
    } else {
        for (int n = 0; n < 16; ++n)
            neuerPin(QStringLiteral("Receive %1").arg(n), QStringLiteral("RX%1").arg(n), 0, 5.0L, false);
    }
    neuerPin(QStringLiteral("Connected"), QStringLiteral("CN"), 0, 5.0L, false);
    setIstEingang(true);
}

// ---- driver ----------------------------------------------------------------------------------

TTCP::TTCP()
{
    Name = QStringLiteral("Tessel TCP");
    OutPort = neuerPort(std::make_unique<TTCPOutPort>());
    InPort = neuerPort(std::make_unique<TTCPInPort>());
    getPinListe();
    BasisAdresse = 3389;
    SetBasisAdresse();
    SetHelpContext(35990);
}

// The type already set changes nothing, so DialogChange can call this again and again without
// losing pins. After a real change the ports hold new pins, and getPinListe has to run again.
void TTCP::setSignalType(TSignalType typ)
{
    if (typ == fSignalType)
        return;
    fSignalType = typ;
    InPort->setSignalType(typ);
    OutPort->setSignalType(typ);
    getPinListe();
}

long double TTCP::sendeWert() const
{
    if (fSignalType == stAnalog)
        return OutPort->PinListe[0]->GetStatus();
    // Word 5 goes out as 5.1, and empfangen rounds it back to 5.
    return (long double)OutPort->getPortWord() + 0.1L;
}

void TTCP::empfangen(double wert)
{
    if (fSignalType == stAnalog) {
        InPort->PinListe[0]->SetStatus(wert);
        return;
    }
    // Infinity and NaN have no integer to round to; the pins keep their last state.
    if (!std::isfinite(wert))
        return;
    // 5.1 becomes 5, which raises pins 0 and 2. Values outside the word are held at its ends: -3
    // gives 0 and 70000 gives 65535.
    const auto wort = uint32_t(std::clamp(std::llround(wert), 0LL, 65535LL));
    for (int n = 0; n < 16; ++n)
        InPort->PinListe[size_t(n)]->setBoolStatus((wort >> n) & 1u);
}

void TTCP::altWertKippen()
{
    // Differs from any transmit value now, so the next enabled pass sends.
    OutPort->AltWert += OutPort->AltWert >= 2.5L ? -5.0L : 5.0L;
}

QString TTCP::SchluesselName() const { return WertLinkSchluesselName(csType == csServer, Hostname, TCP_Port); }

// Serves the start and each retry. StartFlag makes the first enabled pass after the connect send
// the value and request the channel even if nothing changed. A client already connected is left as
// it is.
void TTCP::clientHolen()
{
    altWertKippen();
    StartFlag = true;
    TheClient = LinkClients().getClient(TCP_Port, Hostname, key_);
    if (!TheClient->Verbunden())
        TheClient->Verbinden(WertLinkPruefMs);
}

void TTCP::SimStart()
{
    TheServer = nullptr;
    TheClient = nullptr;
    // Has to precede the fetch of the link end, since getClient and getServer are both given key_.
    key_ = WertLinkSchluessel(SchluesselName());
    AbweisungGemeldet = false;
    if (csType == csClient) {
        clientHolen();
        LinkClients().Anmelden(TheClient);
        // Keeps MachClient from retrying within the second in which the run started.
        sAlt = platform::secondOfMinute();
    } else {
        TheServer = LinkServers().getServer(TCP_Port, key_);
    }
    TIOInterface::SimStart();
}

// Only the references to the link ends are dropped here; a client is also signed off, the
// counterpart of Anmelden in SimStart.
void TTCP::SimStop()
{
    TIOInterface::SimStop();
    if (csType == csClient && TheClient)
        LinkClients().Abmelden(TheClient);
    TheClient = nullptr;
    TheServer = nullptr;
}

void TTCP::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    if (csType == csClient)
        MachClient();
    else
        MachServer();
}

// A server adds its line only once it has refused a peer. A client's error text is shown only
// while it is not connected.
void TTCP::getResources()
{
    TIOInterface::getResources();
    if (csType != csClient && TheServer && TheServer->Abgewiesen > 0) {
        Resources << QStringLiteral("Port %1: ").arg(TCP_Port) +
                         SprachText("abgewiesene Partner: %1 (zuletzt %2)", "refused peers: %1 (last %2)",
                                    "partenaires refusés : %1 (dernier %2)")
                             .arg(TheServer->Abgewiesen)
                             .arg(TheServer->LetzterAbgewiesen);
        return;
    }
    if (csType != csClient || !TheClient)
        return;
    const QString zustand = TheClient->Verbunden()        ? SprachText("verbunden", "connected", "connecté")
                            : !TheClient->Fehler.isEmpty() ? TheClient->Fehler
                                                           : SprachText("nicht verbunden", "not connected", "non connecté");
    Resources << QStringLiteral("%1:%2: %3").arg(Hostname).arg(TCP_Port).arg(zustand);
}

// Receiving goes on while the enable pin is low. AltWert then stays as it was, so a change made
// meanwhile goes out once the pin is high, unless the value has gone back by then.
void TTCP::MachServer()
{
    if (tcpSending || !TheServer)
        return;
    empfangen(TheServer->ReceivedData[Channel]);
    InPort->PinListe.back()->setBoolStatus(TheServer->ServerClients() > 0);
    if (!tcpPinHoch(*OutPort->PinListe.back()))
        return;
    const long double v = sendeWert();
    const bool angefragt = TheServer->Angefragt(Channel);
    // A request for another channel holds no change back: every change goes out once.
    if (v != OutPort->AltWert || angefragt) {
        // Done before the wait below, so a request that arrives during the wait is not wiped out
        // by it.
        if (angefragt)
            TheServer->AnfrageErledigt(Channel);
        TheServer->AnAlle({v, cValue, Channel});
        tcpSending = true;
        OutPort->mySleep(0.1);
        tcpSending = false;
    }
    // Takes v and not the present state of the pins: a change during the wait still differs from
    // AltWert and is sent in the next pass.
    OutPort->AltWert = v;
}

void TTCP::MachClient()
{
    if (tcpSending || !TheClient)
        return;
    if (TheClient->Verbunden()) {
        if (tcpPinHoch(*OutPort->PinListe.back())) {
            const long double v = sendeWert();
            if (v != OutPort->AltWert || StartFlag) {
                TheClient->Senden({v, cValue, Channel});
                tcpSending = true;
                OutPort->mySleep(0.1);
                tcpSending = false;
            }
            if (StartFlag) {
                // Without this request the server's value would come only with its next change.
                // StartFlag stays set while the enable pin is low, so the request is put off, not
                // lost.
                TheClient->Senden({0, cChannelRequest, Channel});
                // Gives the server's answer time to come before the next pass; the wait serves
                // events (the frame holds user input and stops until the pass is done), so the
                // program does not freeze at each connect.
                OutPort->mySleep(100);
                StartFlag = false;
            }
            OutPort->AltWert = v;
        }
        empfangen(TheClient->ReceivedData[Channel]);
    } else {
        // Trying again does not help a key the server refuses: the user hears of it once.
        if (TheClient->Abgewiesen() && !AbweisungGemeldet) {
            // Set before the warning, so a pass entered during that call does not warn again.
            // SimStart clears it for the next run.
            AbweisungGemeldet = true;
            IOWarnung(Name, TheClient->Fehler);
        }
        const int s = platform::secondOfMinute();
        // Retries fall on seconds 0, 20 and 40 of the minute; sAlt allows one try although many
        // passes may run within that second.
        if (s != sAlt && s % 20 == 0) {
            sAlt = s;
            clientHolen();
        }
    }
    if (TheClient)
        InPort->PinListe.back()->setBoolStatus(TheClient->Verbunden());
}

// ---- sheet and record ------------------------------------------------------------------------

void TTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& p = dlg->PropScrollBox();
    TypeStrings = {QStringLiteral("Client"), QStringLiteral("Server")};
    SignalStrings = {Translate(QStringLiteral("Analog")), Translate(QStringLiteral("Digital"))};
    // Type, signal, channel and port are edited as copies and taken over by setKonfigData;
    // Hostname is bound directly.
    TypeInt = csType;
    SignalInt = fSignalType;
    ChannelInt = Channel;
    PortStr = QString::number(TCP_Port);
    // The box shows only whether a key is stored; the key itself is not put into the sheet.
    SchluesselAn = !WertLinkSchluessel(SchluesselName()).isEmpty();
    NeuerSchluessel.clear();
    // Pointers from an earlier sheet must not survive: DialogChange takes a null combo to mean
    // that type and signal are locked.
    TypeCombo = nullptr;
    SignalCombo = nullptr;
    const bool frei = !Simulieren && !BisteCompiler;
    if (frei) {
        TypeCombo = p.AddComboProp(Translate(QStringLiteral("Typ")), &TypeInt, TypeStrings, 285);
        TypeCombo->OnChange = [this](TProp&) { DialogChange(); };
    }
    p.AddEditProp(QStringLiteral("Port [TCP]"), &PortStr, 6, 140);
    HostEdit = p.AddEditProp(QStringLiteral("Host"), &Hostname, 0, 140);
    p.AddCheckProp(SprachText("Gemeinsamer Schlüssel", "Shared key", "Clé partagée"), &SchluesselAn);
    p.AddEditProp(SprachText("Neuer Schlüssel", "New key", "Nouvelle clé"), &NeuerSchluessel, 0, 140);
    p.AddCaptionProp(Translate(QStringLiteral("Übertragung")));
    p.AddSpinProp(Translate(QStringLiteral("Kanal")), &ChannelInt, 0, 255, 140);
    if (frei) {
        SignalCombo = p.AddComboProp(Translate(QStringLiteral("Signal")), &SignalInt, SignalStrings, 140);
        SignalCombo->OnChange = [this](TProp&) { DialogChange(); };
    }
    DialogChange();
}

// Applies type and signal while the sheet is still open, so the pins follow the combos at once.
// With the combos locked it only updates the host field.
void TTCP::DialogChange()
{
    if (!Simulieren && !BisteCompiler && TypeCombo && SignalCombo) {
        csType = TypeCombo->ItemIndex() == 1 ? csServer : csClient;
        setSignalType(SignalCombo->ItemIndex() == 1 ? stDigital : stAnalog);
    }
    // A server listens on every interface: the host is a client's.
    if (HostEdit)
        HostEdit->SetEnabled(csType == csClient);
}

// An empty result means the sheet is valid. A key is demanded only if the box is ticked, none was
// typed and none is stored under the edited or the current name.
QString TTCP::SheetFehler() const
{
    bool ok = false;
    const uint32_t port = PortStr.trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return SprachText("Der Port muss eine Zahl von 1 bis 65535 sein.", "The port must be a number from 1 to 65535.",
                          "Le port doit être un nombre de 1 à 65535.");
    if (SchluesselAn && NeuerSchluessel.isEmpty()) {
        const bool server = TypeInt == 1;
        const QString alt = WertLinkSchluessel(WertLinkSchluesselName(server, Hostname, uint16_t(port)));
        if (alt.isEmpty() && WertLinkSchluessel(SchluesselName()).isEmpty())
            return SprachText("Bitte einen gemeinsamen Schlüssel eingeben.", "Please enter a shared key.",
                              "Veuillez saisir une clé partagée.");
    }
    return {};
}

int TTCP::DoKonfigDlg()
{
    // Noted before the dialog opens, because the sheet changes type and host in place and the old
    // name could not be formed afterwards.
    const QString altName = SchluesselName();
    const int result = TIOInterface::DoKonfigDlg();
    if (result != 1)
        return result;
    const QString fehler = SheetFehler();
    if (!fehler.isEmpty()) {
        IOWarnung(Name, fehler);
        RestorePinNamen();
        return 2;
    }
    // The key follows the link end it belongs to; the text typed is forgotten at once.
    const QString altKey = WertLinkSchluessel(altName);
    // With the type locked there is no combo to set TypeInt, so the current role counts.
    const bool server = (!Simulieren && !BisteCompiler) ? TypeInt == 1 : csType == csServer;
    const QString neuName = WertLinkSchluesselName(server, Hostname, uint16_t(PortStr.trimmed().toUInt()));
    // Unticked clears the key, ticked without text keeps the old one, and typed text replaces it.
    // If only the port goes from 4000 to 5000, the old key is removed under the first name and
    // stored under the second.
    const QString key = !SchluesselAn ? QString() : NeuerSchluessel.isEmpty() ? altKey : NeuerSchluessel;
    QString why;
    if (neuName != altName && !altKey.isEmpty())
        WertLinkSchluesselSetzen(altName, QString(), &why);
    if ((key != WertLinkSchluessel(neuName)) && !WertLinkSchluesselSetzen(neuName, key, &why))
        IOWarnung(Name, why);
    NeuerSchluessel.clear();
    return result;
}

void TTCP::setKonfigData()
{
    TIOInterface::setKonfigData();
    const bool frei = !Simulieren && !BisteCompiler;
    if (frei)
        csType = TypeInt == 1 ? csServer : csClient;
    Channel = uint8_t(std::clamp(ChannelInt, 0, 255));
    bool ok = false;
    const uint32_t port = PortStr.trimmed().toUInt(&ok);
    // 0, 65536 or a text that is no number leaves TCP_Port as it was.
    if (ok && port >= 1 && port <= 65535)
        TCP_Port = uint16_t(port);
    if (frei)
        setSignalType(SignalInt == 1 ? stDigital : stAnalog);
    SetBasisAdresse();
}

// The key is not part of the record. readFromStream expects these fields in this order after the
// base record.
void TTCP::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(csType));
    w.WriteString(Hostname);
    w.WriteInteger(int32_t(TCP_Port));
    w.WriteInteger(int32_t(Channel));
    w.WriteInteger(int32_t(fSignalType));
}

void TTCP::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // The values go into locals and are checked before a member is set, so a bad record throws
    // with the fields of TTCP itself unchanged.
    const int32_t typ = r.ReadInteger();
    const QString host = r.ReadString();
    const int32_t port = r.ReadInteger();
    const int32_t kanal = r.ReadInteger();
    const int32_t signal = r.ReadInteger();
    if (typ < 0 || typ > 1 || port < 0 || port > 65535 || kanal < 0 || kanal > 255 || signal < 0 || signal > 1)
        throw EReadError(QStringLiteral("TTCP: Typ %1, Port %2, Kanal %3 oder Signal %4 ungültig").arg(typ).arg(port).arg(kanal).arg(signal));
    // The pins came with the base record; they must have the shape of the signal type.
    const size_t pins = signal == stDigital ? 17 : 2;
    if (OutPort->PinListe.size() != pins || InPort->PinListe.size() != pins)
        throw EReadError(QStringLiteral("TTCP: %1 und %2 Pins passen nicht zum Signal %3")
                             .arg(OutPort->PinListe.size()).arg(InPort->PinListe.size()).arg(signal));
    csType = TcsType(typ);
    Hostname = host;
    TCP_Port = uint16_t(port);
    Channel = uint8_t(kanal);
    // Assigned directly: setSignalType would delete the pins just loaded with the base record and
    // build new ones.
    fSignalType = TSignalType(signal);
}
