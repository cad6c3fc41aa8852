#pragma once
// The character and table display components: the hex display (a 4-bit code as one hexadecimal
// digit), the seven-segment display (each input drives one segment), the ASCII display
// (characters clocked in from an 8-bit bus) and the table (a row of formatted inputs with time
// and date on every falling edge of "|Add"). Each keeps a typed pointer to its element.

#include "core/grundbt.h"

#include <QChar>
#include <QPointer>
#include <cstdint>

class TASCII_Display;
class THexDisplay;
class T7Segment;
class TTabelle;

// Enters the four components and their element classes into the registries.
void RegisterAnzeigeBauteile();

class TBTTabelle final : public TBTFront {
public:
    TBTTabelle();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TTabelle* Tabelle() const;

    // Appends one row of the inputs with time and date; at the cap the oldest row goes.
    void OnAdd();
    static constexpr int32_t MaxZeilen = 30000;

    bool AddAlt = false;

private:
    QPointer<TTabelle> fTabelle;
    // Time and date texts, made again only when the second changes.
    int64_t fZeitSekunde = -1;
    QString fZeitText;
    QString fDatumText;
};

class TBTHexDisplay final : public TBTFront {
public:
    TBTHexDisplay();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    THexDisplay* Anzeige() const;

    QChar sAlt;

private:
    QPointer<THexDisplay> fAnzeige;
};

class TBT7Segment final : public TBTFront {
public:
    TBT7Segment();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    T7Segment* Anzeige() const;

    int32_t Segmente = 0;
    uint8_t sAlt = 0;

private:
    QPointer<T7Segment> fAnzeige;
};

class TBTASCII_Display final : public TBTFront {
public:
    TBTASCII_Display();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TASCII_Display* Anzeige() const;

    uint8_t LatchZeichen = 0;
    bool CLKAlt = false;

private:
    QPointer<TASCII_Display> fAnzeige;
};
