#pragma once
// Components that reach outside the circuit: a program or document started when an input falls
// (from settings or from text pins), and a numbered command with a value sent to the sound
// generator program, which listens on a per-user local socket.

#include "core/grundbt.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QUrl;

class TBTEXE : public TGrundBT {
public:
    enum TFensterZustand : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

    TBTEXE();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    bool E_Alt = false;
    QString Datei;
    QString Param;
    QString ActionString;
    int32_t WindowState = wsNormal;
};

class TBTEXEPARAM : public TGrundBT {
public:
    TBTEXEPARAM();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    bool E_Alt = false;
};

class TBtSendMessage : public TGrundBT {
public:
    TBtSendMessage();
    ~TBtSendMessage() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    long double E_Alt = -30000;
    uint16_t wParam = 33;

private:
    int fSocket = -1; // kept connected between messages; -1 when none
};

// The texts of the 54 function codes, "Links"/"Rechts" in the current language.
QStringList SendMessageFunktionen();

// Where the sound generator listens: "tessel-tonrix" in the user's runtime folder. Tests point it
// elsewhere (empty restores the default).
QString TonrixSocketPfad();
void SetTonrixSocketPfad(const QString& Pfad);

// One message on that socket: 12 bytes, little-endian: uint32 message (0x0400), uint32 function
// code, int32 value.
constexpr uint32_t TonrixNachricht = 0x0400;

// Parameters as arguments, without a shell: blanks separate, single or double quotes group (an
// unclosed one runs to the end), nothing else is special.
QStringList ArgumenteTeilen(const QString& Parameter);

// An old program-start text: "\"file\" parameters", or a file alone without quotes.
void AlteProgrammZeileTeilen(const QString& Text, QString& Datei, QString& Param);

// Whether a pin text may be handed to the desktop's handler: an http, https or mailto address.
bool IstOeffenbareAdresse(const QString& Text);

// Hands an address or a chosen document to the desktop's handler; tests replace it.
extern std::function<bool(const QUrl&)> SystemOeffnen;
