/*
 * Drives a chain of relay cards with four-byte frames, eight relays to a card. After the port
 * opens, an init frame goes out first; then Austausch sends at most one card's relay byte per
 * step, paced by fAbstand, and only where it differs from the byte last sent. Pin changes raise
 * AusgabeGemeldet, which starts the search for such cards.
 */
#include "drivers/serialdev/serrelais.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

std::array<uint8_t, 4> SerRelaisRahmen(uint8_t befehl, uint8_t karte, uint8_t daten)
{
    // The last byte is the XOR of the other three, so all four together give 0; for 3, 1, 5 it is
    // 7.
    return {befehl, karte, daten, uint8_t(befehl ^ karte ^ daten)};
}

TSerRelaisOutPort::TSerRelaisOutPort()
{
    KanalArt = TKanalArt::Relais;
    SetKartenNr(1);
}

void TSerRelaisOutPort::SetKartenNr(int k)
{
    // The pins are built anew because their names carry the card number: relay 3 of card 2 is
    // "2K3".
    loeschePinListe();
    fKartenNr = k;
    const QString karte = QString::number(k);
    for (int i = 1; i <= 8; ++i) {
        const QString nr = QString::number(i);
        neuerPin(SprachText("Relais ", "Relay ", "Relais ") + nr, karte + QLatin1Char('K') + nr, 0, 5.0L, false);
    }
    setIstEingang(false);
}

TSerRelais::TSerRelais()
{
    Veraltet = true;
    Name = SprachText("serielle Relaiskarten", "Relay cards (COM)", "Carte relais (COM)");
    SetKartenAnz(1);
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(37000);
}

QString TSerRelais::BiboName()
{
    return SprachText("Relaiskarte\rseriell (CONRAD)", "Relay card\r(serial)", "Carte relais\r(série)");
}

void TSerRelais::SetKartenAnz(int32_t n)
{
    fKartenAnz = n <= 0 ? 1 : n > MaxKarten ? MaxKarten : n;
    loeschePortListe();
    for (int k = 1; k <= fKartenAnz; ++k) {
        auto* port = neuerPort(std::make_unique<TSerRelaisOutPort>());
        port->Name = SprachText("Relaiskarte ", "Relay card ", "Carte relais ") + QString::number(k);
        port->SetKartenNr(k);
    }
    OutputAnz = 8 * fKartenAnz;
    getPinListe();
    SetBasisAdresse();
    fNaechsteKarte = 1;
}

void TSerRelais::setComParams()
{
    // The port stays open: other drivers on this line may be running.
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br19200);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TSerRelais::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg || Simulieren || BisteCompiler)
        return;
    // The spin gets the address of KartenInt, so this has to be a member that outlives the call.
    KartenInt = fKartenAnz;
    TSpinProp* spin = dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Karten")), &KartenInt, 1, MaxKarten, 90);
    // The cards follow the spin at once, so the pins dialog shows them; Cancel reads the kept
    // record back.
    spin->OnChange = [this](TProp& p) { SetKartenAnz(static_cast<TSpinProp&>(p).Value()); };
}

void TSerRelais::setKonfigData()
{
    TSerialInterface::setKonfigData();
    SetBasisAdresse();
}

void TSerRelais::writeToStream(TWriter& w)
{
    // The card count comes first, so that reading can build the ports before the record that
    // follows fills them.
    w.WriteInteger(fKartenAnz);
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
}

void TSerRelais::readFromStream(TReader& r)
{
    SetKartenAnz(r.ReadInteger());
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    SetBasisAdresse();
}

void TSerRelais::SimStart()
{
    TSerialBoard::SimStart();
    // After the base start, since pins rebuilt by SetKartenAnz do not yet know the flag.
    for (auto& port : PortListe)
        AusgaengeBeobachten(*port);
}

void TSerRelais::PortGeoeffnet(TCate&, uint64_t)
{
    fAbstand.RequestDelay = RahmenAbstandMs;
    fAbstand.Neustart();
    fInitFaellig = true;
    for (int k = 1; k <= fKartenAnz; ++k)
        Karte(k).Gesendet.Vergessen();
    fNaechsteKarte = 1;
}

void TSerRelais::Austausch(TCate& c, uint64_t jetzt)
{
    if (fInitFaellig) {
        if (fAbstand.Faellig(jetzt)) {
            fAbstand.Beantwortet(); // the chain never answers
            schreibe(c, SerRelaisRahmen(SerRelaisInit, 1, 0));
            fInitFaellig = false;
        }
        return;
    }
    if (!AusgabeGemeldet)
        return;
    for (int i = 0; i < fKartenAnz; ++i) {
        // Begins at fNaechsteKarte and wraps round, so a busy card cannot starve the others; with
        // three cards and fNaechsteKarte 2 the order is 2, 3, 1.
        const int k = (fNaechsteKarte - 1 + i) % fKartenAnz + 1;
        TSerRelaisOutPort& karte = Karte(k);
        const uint8_t b = karte.RelaisByte();
        if (!karte.Gesendet.Anders(b))
            continue;
        // Returns with AusgabeGemeldet still set, so a later step tries again.
        if (!fAbstand.Faellig(jetzt))
            return;
        fAbstand.Beantwortet();
        schreibe(c, SerRelaisRahmen(SerRelaisSetzen, uint8_t(karte.KartenNr()), b));
        // Noted only after the write, so a frame whose write throws still counts as unsent.
        karte.Gesendet.Gesendet(b);
        fNaechsteKarte = k % fKartenAnz + 1;
        return;
    }
    AusgabeGemeldet = false; // every card has its relays
}

void TSerRelais::schreibe(TCate& c, const std::array<uint8_t, 4>& rahmen)
{
    if (c.BaudRate() != TBaudRate::br19200) // another driver of the line may have changed it
        c.SetBaudRate(TBaudRate::br19200);
    c.Write(rahmen.data(), int32_t(rahmen.size()));
}
