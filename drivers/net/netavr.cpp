/*
 * Polls the board's analog inputs, digital outputs and digital inputs in turn over one TCP
 * connection, spreading the work over passes so that none blocks on the network. MachEsJetzt
 * drives it: with the connection up it opens a service for the port in PortSelect, then alternates
 * between reading the awaited line, handing it to antwort and asking naechsterBefehl for the next
 * command. Those two share fSchritt, the place within the service, while fWartet tells whether a
 * command is still unanswered. Answers carry no mark of their command and are matched by order
 * alone, so a second command must not go out before the first is answered.
 */
#include "drivers/net/netavr.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QTcpSocket>
#include <algorithm>

TAvrZeile AvrZeileLesen(QIODevice& Quelle, QByteArray& Zeile)
{
    // An incomplete line stays in the device's buffer; the caller decides by time and buffered
    // size how long to go on waiting for its end.
    if (!Quelle.canReadLine())
        return TAvrZeile::Fehlt;
    Zeile = Quelle.readLine(AvrMaxZeile + 1);
    // canReadLine has promised a line end, so a piece without one was cut by the length limit and
    // not by a late packet.
    if (!Zeile.endsWith('\n')) {
        // Longer than an answer can be: taken to its end as one, so that no piece of it answers
        // a later command.
        while (Quelle.canReadLine() && !Quelle.readLine(AvrMaxZeile + 1).endsWith('\n')) {
        }
        Zeile.clear();
        return TAvrZeile::ZuLang;
    }
    // "1\r\n" becomes "1", and a bare "\r\n" becomes an empty line, which antwort takes as the end
    // of a digital input service.
    while (Zeile.endsWith('\n') || Zeile.endsWith('\r'))
        Zeile.chop(1);
    return TAvrZeile::Da;
}

bool AvrAdcAntwort(const QByteArray& Zeile, int32_t& Wert)
{
    bool ok = false;
    // Wert is overwritten even on failure (0 for text, 1024 for "1024"), so callers must go by the
    // return value.
    Wert = Zeile.trimmed().toInt(&ok);
    // The board's converter gives 10 bits; anything else is no reading.
    return ok && Wert >= 0 && Wert <= 1023;
}

int AvrPortAntwort(const QByteArray& Zeile)
{
    if (Zeile.startsWith('0'))
        return 0;
    return Zeile.startsWith('1') ? 1 : -1;
}

TNetAVRAINPort::TNetAVRAINPort()
{
    Name = Translate(QStringLiteral("Analog")) + QStringLiteral(" IN");
    KanalArt = TKanalArt::Analog;
    for (int i = 0; i < 4; ++i)
        neuerPin(Translate(QStringLiteral("Analog")) + QStringLiteral(" In ") + QString::number(i),
                 QStringLiteral("AI") + QString::number(i), 0, 5.0L, false);
    setIstEingang(true);
}

void TNetAVRAINPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    w.WriteInteger(Vref);
}

void TNetAVRAINPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    Vref = std::clamp(r.ReadInteger(), 0, 6000);
}

TNetAVRDOUTPort::TNetAVRDOUTPort()
{
    Name = QStringLiteral("Digital OUT");
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Digital Out ") + QString::number(i), QStringLiteral("DO") + QString::number(i), 0, 5.0L,
                 false);
    setIstEingang(false);
}

TNetAVRDINPort::TNetAVRDINPort()
{
    Name = QStringLiteral("Digital IN");
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 4; ++i)
        neuerPin(QStringLiteral("Digital In ") + QString::number(i), QStringLiteral("DI") + QString::number(i), 0, 5.0L,
                 false);
    setIstEingang(true);
}

// Full scale is 1023, not 1024: at 5000 mV a reading of 1023 gives exactly 5.0 V and 512 gives
// about 2.502 V.
long double AvrAdcVolt(int32_t wert, int32_t vrefMv) { return (long double)wert * vrefMv / 1000.0L / 1023.0L; }

TNetAVRTCP::TNetAVRTCP()
{
    Name = QStringLiteral("AVR-NET-IO");
    SetHelpContext(35500);
    Hostname = QStringLiteral("192.168.0.90");
    TCP_Port = 50290;
    RecMode = rmSync;
    // SimStart and MachEsJetzt cast each entry of PortListe to TNetAVRPort without a check, so the
    // list must hold ports of that type alone. InPort and OutPort are cleared along with the
    // base's ports.
    loeschePortListe();
    InPort = nullptr;
    OutPort = nullptr;
    AINPort = neuerPort(std::make_unique<TNetAVRAINPort>());
    DOUTPort = neuerPort(std::make_unique<TNetAVRDOUTPort>());
    DINPort = neuerPort(std::make_unique<TNetAVRDINPort>());
    getPinListe();
    SetBasisAdresse();
}

void TNetAVRTCP::SimStart()
{
    RecMode = rmSync;
    csType = csClient;
    for (auto& p : PortListe)
        static_cast<TNetAVRPort*>(p.get())->RequestDelay = RequestDelay;
    TPureTCP::SimStart();
    // TRequest 0 lets the first service begin without waiting for a slot. PortSelect and the
    // confirmed output states are not reset, so the rotation goes on where the last run left it.
    fImDienst = fWartet = false;
    TRequest = 0;
}

void TNetAVRTCP::senden(const QByteArray& befehl)
{
    QTcpSocket* s = TheClient->Client();
    // What waits now is no answer to this command.
    if (s->bytesAvailable() > 0)
        s->skip(s->bytesAvailable());
    s->write(befehl + "\r\n");
    fWartet = true;
    fGesendetUm = platform::tickCount64();
}

// PortSelect stays, so the same port is served next, from step 0. For the outputs this repeats
// only what is still unconfirmed.
void TNetAVRTCP::fehler()
{
    // The board did not answer: the connection goes, the port is served again after it returns.
    fImDienst = fWartet = false;
    TheClient->Client()->abort();
}

bool TNetAVRTCP::naechsterBefehl()
{
    switch (PortSelect) {
    case 0: // "GETADC 1" once to settle the converter, then channels 1 to 4
        // Steps 0 and 1 both ask for channel 1, so a full service is five commands: 1, 1, 2, 3, 4.
        if (fSchritt > 4)
            return false;
        senden("GETADC " + QByteArray::number(std::max(fSchritt, 1)));
        return true;
    case 1:
        for (; fSchritt < 8; ++fSchritt) {
            // Exactly 2.5 V counts as low. Outputs that match their confirmed state are passed
            // over, so an unchanged port costs no command at all.
            const bool hoch = DOUTPort->PinListe[size_t(fSchritt)]->GetStatus() > 2.5L;
            if (hoch != DOUTPort->Gesendet[size_t(fSchritt)]) {
                // The state is remembered as sent, because the pin may change before the answer
                // arrives; antwort then confirms the old state and the next service sees the
                // difference.
                fPin = fSchritt;
                fPinZustand = hoch;
                senden("SETPORT " + QByteArray::number(fSchritt + 1) + (hoch ? ".1" : ".0"));
                return true;
            }
        }
        return false;
    default:
        if (fSchritt > 3)
            return false;
        senden("GETPORT " + QByteArray::number(fSchritt + 1));
        return true;
    }
}

void TNetAVRTCP::antwort(const QByteArray& zeile)
{
    switch (PortSelect) {
    case 0:
        // The reading of step 0 is dropped; steps 1 to 4 fill pins 0 to 3. An unusable answer
        // leaves the pin at its last voltage, and the step still advances.
        if (int32_t v = 0; fSchritt >= 1 && AvrAdcAntwort(zeile, v))
            AINPort->PinListe[size_t(fSchritt - 1)]->SetStatus(AvrAdcVolt(v, AINPort->Vref));
        ++fSchritt;
        break;
    case 1:
        DOUTPort->Gesendet[size_t(fPin)] = fPinZustand;
        fSchritt = fPin + 1;
        break;
    default:
        if (zeile.isEmpty()) {
            // 4 is past the last input, so naechsterBefehl returns false; inputs not yet read keep
            // their states.
            fSchritt = 4; // the service ends
            break;
        }
        if (const int p = AvrPortAntwort(zeile); p >= 0)
            DINPort->PinListe[size_t(fSchritt)]->setBoolStatus(p == 1);
        ++fSchritt;
        break;
    }
}

void TNetAVRTCP::MachEsJetzt()
{
    if (!SimGestartet || !TheClient)
        return;
    TheClient->Pruefen();
    if (!TheClient->Verbunden()) {
        // A service cut off by a lost connection is given up, since its answer cannot arrive on a
        // new one.
        fImDienst = fWartet = false;
        Wiederverbinden(3000);
        return;
    }
    const uint64_t jetzt = platform::tickCount64();
    if (!fImDienst) {
        // After a clock set back, the unsigned difference below would wrap to a huge value.
        if (jetzt < TRequest)
            TRequest = jetzt;
        // A slot runs from one service's start to the next: with RequestDelay 300 services start
        // at least 100 ms apart and each port comes round after 300 ms at the earliest. Values 0
        // to 2 divide to 0, which allows a service in each pass.
        if (TRequest != 0 && jetzt - TRequest < uint64_t(RequestDelay / 3))
            return;
        TRequest = jetzt;
        for (auto& p : PortListe)
            static_cast<TNetAVRPort*>(p.get())->TCPClient = TheClient;
        ++Dienste[size_t(PortSelect)];
        fImDienst = true;
        fWartet = false;
        fSchritt = 0;
    }
    QTcpSocket* s = TheClient->Client();
    // Several commands can complete in one pass if their answers are quick; the loop leaves as
    // soon as a line is missing or the service is over.
    for (;;) {
        if (fWartet) {
            QByteArray zeile;
            const TAvrZeile z = AvrZeileLesen(*s, zeile);
            if (z != TAvrZeile::Da) {
                // The clock is read afresh because jetzt can be older than fGesendetUm after a
                // command sent in this loop, and the difference would wrap into a false time-out.
                const uint64_t gewartet = platform::tickCount64() - fGesendetUm; // sent within this pass too
                if (z == TAvrZeile::ZuLang || s->bytesAvailable() > AvrMaxZeile || gewartet > uint64_t(std::max(Timeout, 0)))
                    fehler();
                return;
            }
            fWartet = false;
            antwort(zeile);
        }
        if (!naechsterBefehl()) {
            fImDienst = false;
            PortSelect = (PortSelect + 1) % 3;
            return;
        }
    }
}

void TNetAVRTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    // The port number is edited as text and reaches TCP_Port only in setKonfigData, while the
    // other fields are bound directly to their members.
    PortStr = QString::number(TCP_Port);
    p.AddCaptionProp(QStringLiteral("TCP"));
    p.AddEditProp(QStringLiteral("Host [IP]"), &Hostname, 0, 285);
    p.AddEditProp(QStringLiteral("Port [TCP]"), &PortStr, 6, 140);
    p.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    p.AddSpinProp(QStringLiteral("Request Delay [ms]"), &RequestDelay, 0, 1000, 140);
    p.AddSpinProp(QStringLiteral("Vref [mV]"), &AINPort->Vref, 0, 6000, 140);
}

void TNetAVRTCP::setKonfigData()
{
    TIOInterface::setKonfigData();
    bool ok = false;
    const uint32_t port = PortStr.trimmed().toUInt(&ok);
    // Text that is no number, or one like 70000, leaves the former port in place.
    if (ok && port <= 65535)
        TCP_Port = uint16_t(port);
    csType = csClient;
    RequestDelay = std::clamp(RequestDelay, 0, 1000);
    getPinListe();
}

void TNetAVRTCP::writeToStream(TWriter& w)
{
    TPureTCP::writeToStream(w);
    w.WriteInteger(RequestDelay);
}

void TNetAVRTCP::readFromStream(TReader& r)
{
    TPureTCP::readFromStream(r);
    // Read in the order writeToStream wrote it, after the base's part, and held to the dialog's
    // range. The client role and receive mode are then fixed, whatever the base's record said.
    RequestDelay = std::clamp(r.ReadInteger(), 0, 1000);
    csType = csClient;
    RecMode = rmSync;
}
