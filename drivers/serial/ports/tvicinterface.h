#pragma once
// The base of the drivers that reach PC I/O ports directly (parallel port, port registers, 8255,
// ISA cards). At the start of a run it declares the driver's range, falls back to a port-I/O
// library where the backend grants nothing, and when no way reaches the ports it says so once
// per run and keeps the driver inactive: its inputs keep their values, nothing is written.

#include "hardware/iointerface.h"

#include <cstdint>

class TPropDialog;

// The message of this run has been shown; every SimStop clears it.
extern bool PortWarnungAktiv;

// The base address from the dialog's hexadecimal text; a text that is no number gives 0.
uint16_t HexTextToInt(const QString& text);

// Bit i set when pin i of the port is above 2.5 (the first 16 pins).
uint16_t PinsHoch(const TIOPort& port);

class TTVicInterface : public TIOInterface {
public:
    TTVicInterface();
    void SimStart() override;
    void SimStop() override;
    // Grants BasisAdresse .. BasisAdresse + PortAnzahl() - 1.
    int enable_NT_Ports() override;

protected:
    // The base part of getKonfigData; the dialog with the pin editor on this driver's ports, or
    // none where the program has no dialogs.
    TPropDialog* KonfigDialog();
    // How many consecutive ports from the base address the driver uses.
    virtual int PortAnzahl() const { return 1; }
    // The first of them; a driver that packs more than the address into BasisAdresse says where.
    virtual int32_t PortBasis() const { return BasisAdresse; }
    // No way reaches the ports: the driver is inactive for the run, the message shown once.
    void PortZugriffFehlt();
    // Runs once with the run's message, after it was shown.
    virtual void PortWarnungGezeigt() {}
};

// The drivers of Kolter cards: the message also opens the card maker's page, the first link
// of the driver's class in the hardware links file.
class TKolterPortInterface : public TTVicInterface {
protected:
    void PortWarnungGezeigt() override;
};
