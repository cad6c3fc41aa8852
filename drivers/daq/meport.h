#pragma once
// One digital port of a Meilhaus ME-1400 (8 bits, ports A .. F), ME-8100 (16 bits, ports A and B,
// an output with its output-enable pin and sink or source mode) or ME-1000 (32 bits, ports A ..
// D). The three cards are rows of one table; several ports of a card are several drivers.

#include "drivers/daq/meilhaus.h"

#include <QStringList>
#include <cstdint>

class TComboProp;

enum TMePortKarte : int32_t { mpME1400, mpME8100, mpME1000 };
enum TPortMode : int32_t { pmSink, pmSource };

struct TMePortArt;

class TMEDIOPort : public TMePort {
public:
    TMEDIOPort(TMeLauf& lauf, const TMePortArt& art);
    QString ClassName() const override;
    // The port's lines; not the ME-8100's output enable.
    bool RichtungWaehlbar(const TPin& p) const override;
    void SimStart() override;
    void MachEsJetzt() override;
    // The word and, on the ME-8100, the output enable go again, whatever they are.
    void AusgabenVergessen() override
    {
        PortStatusAlt = -1;
        OEUnbekannt = true;
    }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;

    // Names the port and makes its pins anew for this letter (one of the row's letters).
    void setPortChar(QChar c);
    // The library's number of the port.
    int32_t PortNummer() const;

    const TMePortArt& Art;
    QChar PortChar = u'A';
    // The value last written; unknown (no port value equals it) at every run start.
    int64_t PortStatusAlt = -1;
    TPortMode PortMode = pmSink;
    bool OE_Alt = false; // the output-enable state last acted on (ME-8100)
    bool OEUnbekannt = false; // the card's output enable is unknown (a card back): it goes again
};

class TMEPortTreiber : public TMeTreiber {
public:
    explicit TMEPortTreiber(TMePortKarte karte);
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void DialogChange();

    TMEDIOPort& ThePort() const { return *static_cast<TMEDIOPort*>(PortListe[0].get()); }

    const TMePortArt& Art;
    int32_t PortInt = 0;
    int32_t DirInt = 0;
    int32_t ModeInt = 0;

private:
    TComboProp* fPortCombo = nullptr;
    TComboProp* fDirCombo = nullptr;
    TComboProp* fModeRow = nullptr;
};

class TME1400 : public TMEPortTreiber {
public:
    TME1400() : TMEPortTreiber(mpME1400) {}
};
class TME8100 : public TMEPortTreiber {
public:
    TME8100() : TMEPortTreiber(mpME8100) {}
};
class TME1000 : public TMEPortTreiber {
public:
    TME1000() : TMEPortTreiber(mpME1000) {}
};
