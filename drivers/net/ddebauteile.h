#pragma once
// The DDE components: a server publishes the texts of its inputs as items named after the
// circuit, the component and the input (MAIN_DDES1_S0); a client puts the text of another
// program's item (or one of this program's own) on its output; the poke client also sends the
// text at its data input to the item when its clock falls. The links themselves are
// drivers/net/ddeconv.h.

#include "core/ddeclientdienst.h"
#include "core/ddeserverdienst.h"
#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "drivers/net/ddeconv.h"

#include <memory>
#include <span>
#include <vector>

// One item per input, in input order; clearing detaches and frees them.
using TDDEServerList = std::vector<std::unique_ptr<TDDEServerItem>>;

class TBT_DDE_Server : public TGrundBT, public TDDEServerDienst {
public:
    TBT_DDE_Server();
    // Hands the turn on when it holds it.
    ~TBT_DDE_Server() override;
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override;
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {16, 0}; }
    void Reset() override;
    void Simuliere() override;
    void FreeServers() override;
    void CreateServers() override;

    TDDEServerList DDEServers;
    int32_t AktKanal = 0;
    bool Busy = false;
};

// The server component whose turn it is to publish; none at first.
extern TBT_DDE_Server* AktDDEServer;

class TBT_DDE_Client : public TGrundBT, public TDDEClientDienst {
public:
    TBT_DDE_Client();
    ~TBT_DDE_Client() override;
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override;
    QString BiboName() const override;
    void ErsetzeAusgangsnamen() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Reset() override;
    void SimulationStop() override;
    void Simuliere() override;
    void DDEClientVerbinden(TPlatine& Schaltung) override;

    QString altValue;
    TDDEClientItem DDEClientItem;
    // The conversation the circuit assigned: shared, not owned; the item forgets it when the
    // conversation goes at the end of a run.
    TDDEClientConv* DDEClientConv() const { return DDEClientItem.DdeConv(); }
    QString ServerName;
    QString ServerTopic;
    QString ServerItem;
    bool LinkOK = false;

protected:
    int32_t festeEingaenge_ = 0; // the client has none, the poke client two

private:
    uint32_t altStand_ = 0;        // the item's arrival count last looked at
    uint64_t naechsterVersuch_ = 0; // tick of the next link attempt while the link is down
};

class TBT_DDE_Client_Poke : public TBT_DDE_Client {
public:
    TBT_DDE_Client_Poke();
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void Simuliere() override;

    // The clock level of the last pass; kept between runs.
    bool CLK_Alt = false;
};

// A poke carries at most this many bytes of text.
constexpr int DDEPokeMaxBytes = 1000;

std::span<const TBauteilZeile> DDEKlassen();
