/*
 * Keeps OPC client drivers as editable project data, without any exchange with a server. The item
 * list is the centre: it sets the number and names of the pins on the single port ItemPort.
 * DatenLesen and DatenSchreiben carry host, server, rate and items between record and members. The
 * dialog works on the copy fAuswahl instead, which getKonfigData fills and setKonfigData takes
 * over.
 */
#include "drivers/net/opcclient.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <algorithm>
#include <limits>

namespace {

// Set from outside through SetOPCclientDlg and never deleted here. It may be null, in which case
// the configuration row has no dialog to open.
TOPCclientEditor* opcEditor = nullptr;

// The port is built by the driver: its pins follow the item list.
const TGehaltenesGeraet opcZeilen[] = {
    {"TOPC_DA2_ReadClient", "OPC Data Access V2 Client (Read)", "OPCR-", "OPC DA V2 Client\r(READ)", "OPC", false, 36006,
     TGehaltenNummer::Keine, {}},
    {"TOPC_DA2_WriteClient", "OPC Data Access V2 Client (Write)", "OPCW-", "OPC DA V2 Client\r(WRITE)", "OPC", false,
     36006, TGehaltenNummer::Keine, {}},
};

} // namespace

TOPCclientEditor* OPCclientDlg() { return opcEditor; }
void SetOPCclientDlg(TOPCclientEditor* editor) { opcEditor = editor; }

QString OPCNichtUnterstuetztText()
{
    return SprachText("OPC DA 2.0 wird unter Linux nicht unterstützt.", "OPC DA 2.0 is not supported on this system.",
                      "OPC DA 2.0 n´est pas pris en charge sur ce système.");
}

void TOPC_DA2_Client_Port::SetPinCount(int C, bool Eingang)
{
    // The old pins go with their names, so callers should come here only when the item list really
    // changes.
    loeschePinListe();
    for (int i = 0; i < C; ++i) {
        const QString nr = QString::number(i);
        if (Eingang)
            neuerPin(QStringLiteral("Read Item ") + nr, QStringLiteral("$R") + nr, 0, 5.0L, false);
        else
            neuerPin(QStringLiteral("Write Item ") + nr, QStringLiteral("W") + nr, 0, 5.0L, false);
    }
    // The enable pin comes after the items, so pin i belongs to item i in both directions. Three
    // write items give four pins, and an empty list still leaves this one.
    if (!Eingang)
        neuerPin(QStringLiteral("Write Enable"), QStringLiteral("EN"), 0, 5.0L, false);
    setIstEingang(Eingang);
}

void TOPC_DA2_Client_Port::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // As many pins as items were stored; the reader refuses counts the record cannot hold.
    minAnzahl = 0;
    maxAnzahl = std::numeric_limits<int>::max();
}

TOPC_DA2_Client::TOPC_DA2_Client(bool lesen) : TNichtUnterstuetzt(opcZeilen[lesen ? 0 : 1]), fLesen(lesen)
{
    auto port = std::make_unique<TOPC_DA2_Client_Port>();
    port->Name = lesen ? QStringLiteral("Read items") : QStringLiteral("Write items");
    port->KanalArt = TKanalArt::Kein; // a server's items, no channels of its own
    port->SetPinCount(0, lesen);
    // The driver's port list takes the port over; ItemPort only points to it.
    ItemPort = neuerPort(std::move(port));
    getPinListe();
}

void TOPC_DA2_Client::DatenSchreiben(TWriter& w)
{
    w.WriteString(HostName);
    w.WriteString(ServerName);
    // Written as 64 bits because the rate is unsigned: 3000000000 would not fit a signed 32-bit
    // integer.
    w.WriteInteger(int64_t(UpdateRate));
    w.WriteInteger(int32_t(Items.size()));
    for (const QString& item : Items)
        w.WriteString(item);
}

void TOPC_DA2_Client::DatenLesen(TReader& r)
{
    // Everything is read into locals and assigned at the end, so a record refused halfway does not
    // leave the driver with a mixture of old and new values.
    const QString host = r.ReadString();
    const QString server = r.ReadString();
    const int64_t rate = r.ReadInt64();
    if (rate < 0 || rate > std::numeric_limits<uint32_t>::max())
        Abweisen(QStringLiteral("UpdateRate %1").arg(rate));
    const int32_t n = r.ReadInteger();
    if (n < 0)
        Abweisen(QStringLiteral("Items %1").arg(n));
    // The count is checked before the loop, so a damaged one is refused before any item is read.
    r.CheckCount(n);
    QStringList items;
    for (int32_t i = 0; i < n; ++i)
        items << r.ReadString();
    HostName = host;
    ServerName = server;
    UpdateRate = uint32_t(rate);
    // The pins are not rebuilt here, unlike in setKonfigData, where a changed list replaces them.
    Items = std::move(items);
    // The driver goes by its server's name, as the dialog named it; the record does not carry it.
    if (!ServerName.isEmpty())
        Name = ServerName;
}

void TOPC_DA2_Client::getKonfigData()
{
    TNichtUnterstuetzt::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("OPC"));
    TOPCclientEditor* e = OPCclientDlg();
    // The editor changes this copy only. Without an editor, or when it closes with a result other
    // than 1, the copy keeps the current values and setKonfigData changes nothing.
    fAuswahl = {HostName, ServerName, UpdateRate, Items};
    OPCDlgResult = 2;
    TDialogProp* row =
        s.AddDialogProp(Translate(QStringLiteral("Konfiguration")), &OPCDlgResult, e ? e->Dialog() : nullptr);
    // The handlers hold this and e as plain pointers, so driver and editor must outlive the row.
    row->OnDialogShow = [this, e](TDialogProp&) {
        if (e)
            e->Setzen(fAuswahl);
    };
    row->OnDialogClose = [this, e](TDialogProp& d) {
        if (e && *d.PVar == 1)
            fAuswahl = e->Auswahl();
    };
}

void TOPC_DA2_Client::setKonfigData()
{
    TNichtUnterstuetzt::setKonfigData();
    // Relies on getKonfigData having filled fAuswahl; whatever it holds replaces the members.
    HostName = fAuswahl.HostName;
    ServerName = fAuswahl.ServerName;
    if (!ServerName.isEmpty())
        Name = ServerName;
    // The rate is clamped before it is narrowed: -5 becomes 0 instead of wrapping to a huge value.
    UpdateRate = uint32_t(std::clamp<int64_t>(fAuswahl.UpdateRate, 0, std::numeric_limits<uint32_t>::max()));
    // An unchanged list keeps its pins (names, "$" of text items); a new one is named by item id.
    if (fAuswahl.Items != Items) {
        Items = fAuswahl.Items;
        ItemPort->SetPinCount(int(Items.size()), fLesen);
        // The loop runs over the items, not the pins, so a write port's last pin keeps the name
        // "Write Enable".
        for (qsizetype i = 0; i < Items.size(); ++i)
            ItemPort->PinListe[size_t(i)]->Name = Items[i];
    }
    // The port may have new pins by now, so the driver's own pin list is renewed before the
    // addresses are set.
    getPinListe();
    SetBasisAdresse();
}
