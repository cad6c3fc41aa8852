#pragma once
// The operator components of the media elements: the picture projector selects a picture by
// number, the media player starts, stops and positions its medium and reports the position in
// percent, the browser opens the address on its text input and follows five command inputs.
// The browser engine loads asynchronously on the user-interface thread, so a navigation only
// starts a load and the pass goes on; the engine's busy state keeps one navigation at a time.

#include "core/grundbt.h"

#include <QPointer>
#include <QString>

class TFP_Browser;
class TMediPlayer;
class TProjektor;

// Enters the three components and their element classes into the registries.
void RegisterMedienBauteile();

// A stack of three pages or slides, the symbol of the projector and the browser.
class TBTStapelSymbol : public TBTFront {
public:
    void Paint(QPainter& aCanvas) override;
};

class TBTProjektor final : public TBTStapelSymbol {
public:
    TBTProjektor();
    ~TBTProjektor() override;
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void Simuliere() override;
    void Reset() override;
    TProjektor* Projektor() const;

    long double AltWert = -1.0L;

private:
    QPointer<TProjektor> fProjektor;
};

class TBTMediaPlayer final : public TBTFront {
public:
    TBTMediaPlayer();
    ~TBTMediaPlayer() override;
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    // The element's reset hotkey: stop, and position to the "POS" input.
    void OnReset();
    // The medium's file (the compiler copies it along).
    QString Datei() const;
    TMediPlayer* Player() const;

    bool AltRun = false;
    bool AltStop = false;
    bool AltReset = false;
    long double AltPos = 0.0L;

private:
    long double posEingang() const;
    void positionieren(long double p);

    QPointer<TMediPlayer> fPlayer;
};

class TBTBrowser final : public TBTStapelSymbol {
public:
    TBTBrowser();
    ~TBTBrowser() override;
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void Simuliere() override;
    void Reset() override;
    TFP_Browser* Browser() const;

    QString AltURL;
    bool RfrAlt = false;
    bool NavAlt = false;
    bool FwdAlt = false;
    bool BckAlt = false;
    bool HmeAlt = false;

private:
    QPointer<TFP_Browser> fBrowser;
    uint64_t fStand = 0;
    bool fEigeneLadung = false; // this component asked the browser for a page since the reset
};
