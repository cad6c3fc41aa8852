#pragma once
// Text components with memory or selection: the first-in first-out text buffer, the text hold
// and the text multiplexer. Buffer and hold keep their texts in the retained state.

#include "components/logic/tabellenbauteil.h"

// "$", "|W", "|R", "/CLR", "N" in; "$Data" (the block taken by the last read) and "$Buf" out.
// Write and read act on falling edges; /CLR low empties everything and ignores the edges.
class TBTStrBuffer final : public TTabellenBauteil {
public:
    TBTStrBuffer();
    void Simuliere() override;
    void Reset() override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    QString Buffer;
    QString Data;
    bool WAlt = false;
    bool RAlt = false;
};

// The input text while /Hld is high (or open), the last one while it is low.
class TBTStrHold final : public TTabellenBauteil {
public:
    TBTStrHold();
    void Simuliere() override;
    void Reset() override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    QString HoldString;
};

enum TMuxType : int32_t { Mux2, Mux4, Mux8, Mux16 };

// EN, S0.., $0..: the selected data input's text while EN is high, else the empty text. The type
// follows from the input count of the record: 4, 7, 12 or 21.
class TBTStrMux final : public TTabellenBauteil {
public:
    TBTStrMux();
    void ErsetzeEingangsnamen() override;
    TPinAnzahl PinGrenze() const override { return {21, 1}; }
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;

    TMuxType getMuxType() const;
    void setMuxType(TMuxType t);

protected:
    void PinsPruefen() override;
};
