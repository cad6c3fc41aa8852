/*
 * Connects circuit components to other programs over DDE: a server publishes its input pins as
 * text items, a client puts a remote item on its output pin, and the poke client also sends an
 * input back on a falling clock edge. Servers take turns through the shared AktDDEServer pointer.
 * A client is attached to its conversation by DDEClientVerbinden; during the run Simuliere asks a
 * missing partner again and passes on changed text, until SimulationStop detaches it.
 */
#include "drivers/net/ddebauteile.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QPainter>

// The server whose turn it is to publish, not owned; null until a server takes the turn.
TBT_DDE_Server* AktDDEServer = nullptr;

namespace {

void ddeBauteilZeichnen(QPainter& aCanvas, const TIOBauteil& B)
{
    // The text starts 40 left of and 20 above the centre: with Left 100 and Right 180, mx is 140
    // and the text begins at x = 100.
    const int mx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int my = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, B, 40, mx - 40, my - 20, QStringLiteral("DDE"));
}

// The names must equal those the constructors pass to SetKlassenName.
const TBauteilZeile ddeZeilen[] = {
    {"TBT_DDE_Server", &NeuesBauteil<TBT_DDE_Server>, "DDE.bib"},
    {"TBT_DDE_Client", &NeuesBauteil<TBT_DDE_Client>, "DDE.bib"},
    {"TBT_DDE_Client_Poke", &NeuesBauteil<TBT_DDE_Client_Poke>, "DDE.bib"},
};

} // namespace

std::span<const TBauteilZeile> DDEKlassen() { return ddeZeilen; }

// --- TBT_DDE_Server ---

TBT_DDE_Server::TBT_DDE_Server()
{
    SetKlassenName(QStringLiteral("TBT_DDE_Server"));
    Praefix = QStringLiteral("DDES");
    DDEServerConv();
    SetEingangsAnz(4);
    HasteDialog = true;
    HelpContext = 18859;
}

TBT_DDE_Server::~TBT_DDE_Server()
{
    // The next server that runs takes the turn.
    if (AktDDEServer == this)
        AktDDEServer = nullptr;
    FreeServers();
}

QString TBT_DDE_Server::BiboName() const { return SprachText("DDE Server", "DDE server", "Serveur DDE"); }

void TBT_DDE_Server::ErsetzeEingangsnamen()
{
    // The pin names match the item suffixes of CreateServers: pin S2 is published under a name
    // ending in "_S2".
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("S") + QString::number(i);
}

void TBT_DDE_Server::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ddeBauteilZeichnen(aCanvas, *this);
}

int32_t TBT_DDE_Server::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    const int32_t ergebnis = EingangsAnzahlZeigen(dlg, *this, 1, 16);
    // The dialog may have changed the number of inputs, so the items are rebuilt to match the
    // pins.
    FreeServers();
    CreateServers();
    return ergebnis;
}

void TBT_DDE_Server::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The same range as in the dialog; the pin check after it relies on the input count.
    EingangsAnzahlPruefen(*this, 1, 16);
    PinAnzahlPruefen(*this, EingangsAnz(), 0);
}

void TBT_DDE_Server::FreeServers() { DDEServers.clear(); }

void TBT_DDE_Server::CreateServers()
{
    FreeServers();
    // A component not yet placed has no number and publishes nothing.
    if (PRIndex() <= 0)
        return;
    // Component 3 with four inputs yields DDEString followed by "_DDES3_S0" to "_DDES3_S3". The
    // number is part of the name, so other programs address the items by it.
    const QString basis = DDEString + QLatin1Char('_') + Praefix + QString::number(PRIndex()) + QStringLiteral("_S");
    TDDEServerConv& conv = DDEServerConv();
    // The first server placed opens the program's items to other programs (the palette's samples
    // have no number and open nothing).
    conv.Lauschen();
    for (int32_t i = 0; i < EingangsAnz(); ++i) {
        // DDEServers owns the items; the conversation gets plain pointers to them.
        DDEServers.push_back(std::make_unique<TDDEServerItem>(basis + QString::number(i)));
        conv.Anhaengen(DDEServers.back().get());
    }
}

void TBT_DDE_Server::Reset()
{
    TGrundBT::Reset();
    DDEZeitStart = platform::perfCounter();
    AktKanal = 0;
}

void TBT_DDE_Server::Simuliere()
{
    // One input of one server per millisecond over all servers; a pass without one follows each.
    DDEZeitJetzt = platform::passCounter();
    // Multiplying instead of dividing keeps fractions of a millisecond: at 10,000,000 ticks per
    // second, 9,999 ticks are too few and 10,000 suffice.
    if ((DDEZeitJetzt - DDEZeitStart) * 1000 < platform::perfFrequency())
        return;
    // A holder that is still Busy keeps the turn; otherwise the server running now takes it.
    if (!AktDDEServer || !AktDDEServer->Busy)
        AktDDEServer = this;
    if (AktDDEServer != this)
        return;
    // This call only ends the holder's turn, so another server can take over before the next input
    // is sent.
    if (Busy) {
        Busy = false;
        return;
    }
    DDEZeitStart = DDEZeitJetzt;
    // Counts up before publishing: after Reset, four inputs go out in the order 1, 2, 3, 0.
    if (++AktKanal >= EingangsAnz())
        AktKanal = 0;
    // Without a component number there are no items, though the inputs exist.
    if (size_t(AktKanal) < DDEServers.size())
        DDEServers[size_t(AktKanal)]->SetText(GetString(AktKanal));
    Busy = true;
}

// --- TBT_DDE_Client ---

TBT_DDE_Client::TBT_DDE_Client()
{
    SetKlassenName(QStringLiteral("TBT_DDE_Client"));
    Praefix = QStringLiteral("DDEC");
    SetAusgangsAnz(1);
    HasteDialog = true;
    HelpContext = 18862;
    // The item keeps the address of this flag, so the link state can change outside Simuliere.
    DDEClientItem.LinkOK = &LinkOK;
}

// Detaches the item before it is destroyed along with the component.
TBT_DDE_Client::~TBT_DDE_Client() { DDEClientItem.SetDdeConv(nullptr); }

QString TBT_DDE_Client::BiboName() const { return SprachText("DDE Client", "DDE Client", "Client DDE"); }

void TBT_DDE_Client::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("$");
}

void TBT_DDE_Client::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ddeBauteilZeichnen(aCanvas, *this);
}

int32_t TBT_DDE_Client::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    Default_Dlg->HelpContext = 0; // the client's sheet has no help topic of its own
    TPropSheet& s = dlg.Sheet();
    s.AddEditProp(Translate(QStringLiteral("Server")), &ServerName, DDEMaxNameBytes, 200);
    s.AddEditProp(Translate(QStringLiteral("Thema")), &ServerTopic, DDEMaxNameBytes, 200);
    s.AddEditProp(Translate(QStringLiteral("Objekt")), &ServerItem, DDEMaxNameBytes, 200);
    dlg.Optionen();
    return dlg.Zeigen();
}

void TBT_DDE_Client::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // ReadFromStream reads these three strings in the same order; changing it breaks saved files.
    w.WriteString(ServerName);
    w.WriteString(ServerTopic);
    w.WriteString(ServerItem);
}

void TBT_DDE_Client::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // festeEingaenge_ lets the poke client, with its two inputs, share this reader.
    PinAnzahlPruefen(*this, festeEingaenge_, 1);
    ServerName = r.ReadString();
    ServerTopic = r.ReadString();
    ServerItem = r.ReadString();
}

void TBT_DDE_Client::DDEClientVerbinden(TPlatine&)
{
    // The old link is dropped first, so an empty server name leaves the client detached.
    DDEClientItem.SetDdeConv(nullptr);
    LinkOK = false;
    // Simuliere waits this long before it repeats the attempt made below.
    naechsterVersuch_ = platform::tickCount64() + DDEWiederholMs;
    if (ServerName.isEmpty())
        return;
    TDDEClientConv* conv = DDEKonversation(ServerName, ServerTopic);
    DDEClientItem.SetDdeItem(ServerItem);
    DDEClientItem.SetDdeConv(conv);
    // Another program answers later; LinkOK follows when it does.
    LinkOK = conv->SetLink();
}

void TBT_DDE_Client::Reset()
{
    TGrundBT::Reset();
    // The item's text counts as new once more, and the server sends it again.
    if (LinkOK)
        DDEClientItem.SetDdeItem(ServerItem);
    // Both marks are made stale so the next Simuliere sets the output again: with Stand 7 and text
    // "12" they become 6 and "12x", and both comparisons see a change.
    altValue += QLatin1Char('x');
    altStand_ = DDEClientItem.Stand - 1;
}

void TBT_DDE_Client::SimulationStop()
{
    TGrundBT::SimulationStop();
    LinkOK = false;
    DDEClientItem.SetDdeConv(nullptr);
}

void TBT_DDE_Client::Simuliere()
{
    if (!LinkOK) {
        // A partner that is missing is asked again every few seconds; its answer arrives between
        // passes.
        TDDEClientConv* conv = DDEClientConv();
        if (!conv)
            return;
        const uint64_t jetzt = platform::passTickCount64();
        if (jetzt < naechsterVersuch_)
            return;
        naechsterVersuch_ = jetzt + DDEWiederholMs;
        DDEAufbau = true;
        LinkOK = conv->SetLink();
        DDEAufbau = false;
        return;
    }
    // The text is compared only when Stand has moved; a new Stand with the same text leaves the
    // output alone.
    if (DDEClientItem.Stand == altStand_)
        return;
    altStand_ = DDEClientItem.Stand;
    if (DDEClientItem.Text != altValue) {
        altValue = DDEClientItem.Text;
        SetString(0, altValue);
    }
}

// --- TBT_DDE_Client_Poke ---

TBT_DDE_Client_Poke::TBT_DDE_Client_Poke()
{
    // The base constructor has already run: its class name and prefix are replaced, while the
    // single output and the LinkOK wiring stay.
    SetKlassenName(QStringLiteral("TBT_DDE_Client_Poke"));
    Praefix = QStringLiteral("DDECP");
    festeEingaenge_ = 2;
    SetEingangsAnz(2);
}

QString TBT_DDE_Client_Poke::BiboName() const
{
    return SprachText("DDE Client (poke)", "DDE Client (poke)", "Client DDE (poke)");
}

void TBT_DDE_Client_Poke::ErsetzeEingangsnamen()
{
    if (E_Pin.size() >= 2) {
        E_Pin[0]->Text = QStringLiteral("$");
        E_Pin[1]->Text = QStringLiteral("|CLK");
    }
}

void TBT_DDE_Client_Poke::Simuliere()
{
    // Runs the receiving side first, which also repeats a missing link, so output 0 works as in
    // the plain client.
    TBT_DDE_Client::Simuliere();
    // CLK_Alt stands still while the link is down: if the clock falls meanwhile and is still low
    // once linked, the text is sent then.
    if (!LinkOK)
        return;
    const bool c = GetBoolean(1);
    if (c == CLK_Alt)
        return;
    CLK_Alt = c;
    // Only the change from 1 to 0 sends; the rising edge is just remembered.
    if (c)
        return;
    // Sent as a zero-terminated string of at most 1000 bytes; whether it arrived is not asked.
    QByteArray text = platform::toAnsi(GetString(0)).left(DDEPokeMaxBytes);
    // Added after the cut, so the terminator survives even when the text fills DDEPokeMaxBytes.
    text += '\0';
    if (TDDEClientConv* conv = DDEClientConv())
        conv->PokeData(ServerItem, text);
}
