/*
 * Drives the exchange with a network module over UDP, one small step per pass, and ties the host
 * and port fields to the dialog rows, the stream and the resource line. MachEsJetzt either sends
 * through Anfragen, once AnfrageFaellig lets it, or looks for a reply through Antwort; the outcome
 * goes to AntwortAngenommen, AntwortVerworfen or Ausfall. These share Requested, RequestTime and
 * WaitForReconnect, which together decide when the next request may leave, and fAntworten, which
 * decides when an outage is logged. SimStart has to run first, since it aims the socket and resets
 * that state.
 */
#include "drivers/modules/lanboxinterface.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/serialinterface.h"
#include "platform/clock.h"

#include <QDebug>

namespace {

constexpr int32_t lanboxRueckzugMs = 20000;

// Surrounding blanks are dropped before parsing, so " 8080 " gives 8080. Text such as "abc", an
// empty field, "0" or "70000" falls back to LanboxStandardPort instead of being reported as an
// error.
int32_t lanboxPortAusText(const QString& text)
{
    bool ok = false;
    const int32_t p = text.trimmed().toInt(&ok, 10);
    return ok && p >= 1 && p <= 65535 ? p : LanboxStandardPort;
}

} // namespace

TLanboxInterface::TLanboxInterface() : UDPClient(std::make_unique<TLanboxUdp>()) {}

TLanboxInterface::~TLanboxInterface() = default;

void TLanboxInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // The early return above leaves the rows unbuilt when the base class made some other kind of
    // dialog; HostProp and PortProp then keep their former values.
    dlg->Caption = BiboName();
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("UDP"));
    HostProp = s.AddEditProp(QStringLiteral("IP / Host"), &DeviceHost, 0, 220);
    // The port row edits text, not the number, so the string has to be filled before the row is
    // bound to it. setKonfigData turns it back into DevicePort.
    DevicePortString = QString::number(DevicePort);
    PortProp = s.AddEditProp(QStringLiteral("Port"), &DevicePortString, 0, 220);
    TLanboxAuswahl* auswahl = LanboxAuswahl();
    // Starts at a value other than 1, because OnDialogClose takes 1 as a confirmed choice; a 1
    // left from an earlier selection must not count again.
    fAuswahlErgebnis = 2;
    TDialogProp* row = s.AddDialogProp(dlg->Caption, &fAuswahlErgebnis, auswahl ? auswahl->Dialog() : nullptr);
    row->SetLabelText(SprachIndex == 0 ? QStringLiteral("Auswählen") : QStringLiteral("Select"));
    row->OnDialogShow = [this, auswahl](TDialogProp&) { auswahl->Fuellen(LanboxTyp()); };
    row->OnDialogClose = [this, auswahl](TDialogProp& d) {
        QString host;
        int32_t port = 0;
        // The choice goes into the edit rows and not into DeviceHost and DevicePort, so it takes
        // effect with the rest of the dialog's values. The row pointers are tested because
        // setKonfigData clears them.
        if (*d.PVar == 1 && auswahl && auswahl->Gewaehlt(host, port) && HostProp && PortProp) {
            HostProp->SetText(host);
            PortProp->SetText(QString::number(port));
        }
    };
}

void TLanboxInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    // Must follow the base call, which is expected to have brought the rows' text into
    // DevicePortString.
    DevicePort = lanboxPortAusText(DevicePortString);
    // From here on SelectDevice works on the fields again and no longer reaches for rows of a
    // dialog that is done.
    HostProp = PortProp = nullptr;
}

void TLanboxInterface::SelectDevice()
{
    // Text still being edited in the open dialog takes precedence over the stored values, so the
    // selection starts from what the user sees. A selection that returns false changes nothing.
    QString host = HostProp ? HostProp->Text() : DeviceHost;
    int32_t port = PortProp ? lanboxPortAusText(PortProp->Text()) : DevicePort;
    if (!SelectLanboxDevice(LanboxTyp(), host, port))
        return;
    if (HostProp && PortProp) {
        HostProp->SetText(host);
        PortProp->SetText(QString::number(port));
    } else {
        DeviceHost = host;
        DevicePort = port;
    }
}

void TLanboxInterface::SimStart()
{
    // The host and port are handed to the socket here, so a later change of the two fields does
    // not reach it before the next start.
    UDPClient->Ziel(DeviceHost, uint16_t(DevicePort));
    TIOInterface::SimStart();
    Requested = false;
    WaitForReconnect = 0;
    fAntworten.FristMs = AntwortFrist;
    fAntworten.Neustart();
    VerworfeneAntworten = 0;
    mySleep(100);
}

void TLanboxInterface::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    // One tick serves the whole step, so the due check, the request and the wait for its reply all
    // count from the same moment.
    const uint64_t jetzt = platform::passTickCount64();
    if (!Requested) {
        if (AnfrageFaellig(jetzt))
            Anfragen(jetzt);
        return;
    }
    // The length goes to the socket together with this buffer, so an override of AntwortLaenge
    // must not exceed 256.
    uint8_t antwort[256];
    const int laenge = AntwortLaenge();
    if (Antwort(antwort, laenge, jetzt) != TAntwort::Da)
        return;
    if (Beantwortet(antwort, laenge))
        AntwortAngenommen();
    else
        AntwortVerworfen(jetzt);
}

void TLanboxInterface::OptionenZeilen(int32_t minDelay, bool* nurLesen)
{
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), &RequestDelay, minDelay, 5300, 120);
    s.AddCheckProp(SprachIndex == 0 ? QStringLiteral("Schreibzugriff verbieten") : QStringLiteral("Prohibit Write Access"),
                   nurLesen);
}

bool TLanboxInterface::AnfrageFaellig(uint64_t jetzt)
{
    // Without a target the method returns before RequestTime is touched, so no request slot is
    // used up.
    if (Requested || !UDPClient->HatZiel())
        return false;
    // The difference below is unsigned: a tick smaller than RequestTime would wrap to a huge value
    // and make the request due at once.
    if (jetzt < RequestTime)
        RequestTime = jetzt;
    // Both waits count from the last request, not from the failure. With a delay of 200 and a
    // back-off of 20000 the next request is due after 20200 ms; if the reply was given up after
    // 3000 ms, 17200 ms of that remain.
    if (jetzt - RequestTime < uint64_t(RequestDelay) + uint64_t(WaitForReconnect))
        return false;
    RequestTime = jetzt;
    return true;
}

void TLanboxInterface::EingangLeeren() { VerworfeneAntworten += UDPClient->Leeren(); }

bool TLanboxInterface::Tunneln(const uint8_t* frame, int frameLen, int replyLen, uint64_t jetzt)
{
    // A reply to an earlier request that is still waiting could have the right length and would be
    // taken for the answer to this one.
    EingangLeeren();
    if (!LanboxSendTxData(*UDPClient, frame, frameLen, replyLen)) {
        Ausfall();
        return false;
    }
    Angefragt(jetzt);
    return true;
}

void TLanboxInterface::Angefragt(uint64_t jetzt)
{
    Requested = true;
    UDPClient->Erwarten(jetzt, AntwortFrist);
}

TLanboxInterface::TAntwort TLanboxInterface::Antwort(uint8_t* puffer, int laenge, uint64_t jetzt)
{
    switch (UDPClient->Nachsehen(puffer, laenge, jetzt, VerworfeneAntworten)) {
    case TLanboxUdp::TStand::Wartet:
        return TAntwort::Wartet;
    case TLanboxUdp::TStand::Da:
        // The request is over but not yet judged: WaitForReconnect keeps its value until the
        // caller gives its verdict through AntwortAngenommen or AntwortVerworfen.
        Requested = false;
        return TAntwort::Da;
    case TLanboxUdp::TStand::Ausgeblieben:
        break;
    }
    Ausfall();
    return TAntwort::Ausgefallen;
}

void TLanboxInterface::Ausfall()
{
    Requested = false;
    WaitForReconnect = lanboxRueckzugMs;
    // The return value gates the log, so repeated failures within one outage stay silent.
    if (fAntworten.Ausgeblieben())
        ausfallMelden();
}

void TLanboxInterface::AntwortAusgeblieben()
{
    if (fAntworten.Ausgeblieben())
        ausfallMelden();
}

void TLanboxInterface::ausfallMelden()
{
    qWarning().noquote() << AntwortLogZeile(Name + QStringLiteral(": ") + adresse(), TAntwortLog::Keine);
}

void TLanboxInterface::AntwortAngenommen()
{
    Requested = false;
    WaitForReconnect = 0;
    if (fAntworten.Angenommen())
        qInfo().noquote() << AntwortLogZeile(Name + QStringLiteral(": ") + adresse(), TAntwortLog::Wieder);
}

void TLanboxInterface::AntwortVerworfen(uint64_t jetzt)
{
    ++VerworfeneAntworten;
    // Until the refusals amount to an outage, WaitForReconnect is left alone: polling goes on at
    // its current pace, which after an earlier outage is still the slow one, as only an accepted
    // reply sets it to 0.
    if (!fAntworten.Abgelehnt(jetzt))
        return;
    // The module answers, but nothing it says is of use: an outage as for silence.
    Requested = false;
    WaitForReconnect = lanboxRueckzugMs;
    ausfallMelden();
}

QString TLanboxInterface::adresse() const
{
    return QStringLiteral("UDP ") + DeviceHost.trimmed() + QLatin1Char(':') + QString::number(DevicePort);
}

void TLanboxInterface::getResources()
{
    Resources.clear();
    const QString host = DeviceHost.trimmed();
    if (host.isEmpty() || host == QStringLiteral("0.0.0.0")) {
        Resources << Name + QStringLiteral(": ") + SprachText("kein Modul gewählt", "no module chosen", "aucun module choisi");
        return;
    }
    QString zeile = Name + QStringLiteral(": ") + adresse() + AntwortZusatz(fAntworten.Zustand(), VerworfeneAntworten);
    // The unknown host is mentioned only during a run, because the socket is aimed in SimStart,
    // and not during an outage, so the line does not give two reasons at once.
    if (!fAntworten.Stumm() && SimGestartet && !ModulGewaehlt())
        zeile += QStringLiteral(" (") + SprachText("unbekannter Host", "unknown host", "hôte inconnu") + QLatin1Char(')');
    Resources << zeile;
}

void TLanboxInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(DeviceHost);
    w.WriteInteger(DevicePort);
}

void TLanboxInterface::readFromStream(TReader& r)
{
    // The order must match writeToStream, base record first, then host and port. Drivers append
    // their own fields behind these, so a change here would shift theirs.
    TIOInterface::readFromStream(r);
    DeviceHost = r.ReadString();
    DevicePort = r.ReadInteger();
}
