#pragma once
// A chain of cascaded eight-relay cards on one COM port (cards 1 .. 60 by their place in the
// chain). Each card gets its relay byte when its pins change; the cards' answers are not read.
// Frames go out at least 10 ms apart, the time a frame needs to pass along the chain, counted by
// the clock between steps instead of waiting inside one.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>

// Command, card, data and their exclusive or.
std::array<uint8_t, 4> SerRelaisRahmen(uint8_t befehl, uint8_t karte, uint8_t daten);
constexpr uint8_t SerRelaisInit = 0x01;   // initialise the chain (card 1, data 0)
constexpr uint8_t SerRelaisSetzen = 0x03; // set a card's relays

class TSerRelaisOutPort : public TSerialPort {
public:
    TSerRelaisOutPort();
    QString ClassName() const override { return QStringLiteral("TSerRelaisOutPort"); }
    // Makes the card's eight pins anew ("Relais i", short "<card>K<i>").
    void SetKartenNr(int k);
    int KartenNr() const { return fKartenNr; }
    // Bit i-1 for relay i, on above 2.5.
    uint8_t RelaisByte() const { return uint8_t(getPortDWord()); }
    uint8_t PortStatusAlt() const { return Gesendet.Alt(); }

    TChangeGate<uint8_t> Gesendet; // unknown after every (re)opening of the port

private:
    int fKartenNr = 1;
};

class TSerRelais : public TSerialBoard {
public:
    static constexpr int MaxKarten = 60;
    static constexpr uint32_t RahmenAbstandMs = 10;

    TSerRelais();
    QString ClassName() const override { return QStringLiteral("TSerRelais"); }
    QString Praefix() override { return QStringLiteral("SREL"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("CONRAD REL"); }

    // 19200 baud, 8N1, lines left as they are.
    void setComParams() override;
    // The card-count row only while no run is going on and the program is not compiled.
    void getKonfigData() override;
    void setKonfigData() override;
    // Card count (Int), the driver record, the COM index as a tagged Int.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;

    // 1 .. 60 (clamped): the cards' ports and pins are made anew.
    void SetKartenAnz(int32_t n);
    int32_t KartenAnz() const { return fKartenAnz; }
    TSerRelaisOutPort& Karte(int k) { return static_cast<TSerRelaisOutPort&>(*PortListe[size_t(k - 1)]); }

    int32_t KartenInt = 1; // the card-count row's value while the dialog is open

protected:
    // The initialisation frame, then every card's relays (the cards may have been powered anew).
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    // At most one frame: the initialisation, else the next card (in turn after the last one
    // sent) whose relays differ from those it was sent.
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void schreibe(TCate& c, const std::array<uint8_t, 4>& rahmen);

    int32_t fKartenAnz = 0;
    TDelayForm fAbstand;        // RahmenAbstandMs between frames
    bool fInitFaellig = false;  // the initialisation frame is still to go
    int fNaechsteKarte = 1;     // the card looked at first in the next search
};
