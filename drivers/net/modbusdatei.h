#pragma once
// The three lists of a Modbus request list (device presets, request presets, sequence) and
// their body in the typed value encoding: in "*.mbdef" files and inside the list driver's record.
// Counts and values are checked while reading; a body is read whole into fresh lists, so a
// failed read changes nothing.

#include "drivers/net/modbusanfrage.h"

class TModbusListen {
public:
    TModbusConnectDataList ConnectDataList;
    TModbusRequestList PresetList;
    TModbusRequestList SequenceList;

    void Leeren();
    // Moves every element of q behind this one's.
    void Anhaengen(TModbusListen&& q);
    // Every setting copied (the live connections stay).
    void Kopieren(const TModbusListen& q);
};

void ModbusListenSchreiben(TWriter& w, const TModbusListen& l);
// Reads a body into `neu` (expected empty); raises EReadError on a bad or cut body.
void ModbusListenLesen(TReader& r, TModbusListen& neu);

// The folder the request-list dialogs start in: "ModbusClient" in the per-user data folder,
// created when missing; trailing '/'.
QString ModbusClientOrdner();
// Writes the lists to a file, atomically; false with the reason in `fehler`.
bool ModbusDateiSpeichern(const QString& pfad, const TModbusListen& l, QString& fehler);
// Reads a file and replaces the lists (or appends to them with `importieren`); on any failure the
// lists stay as they were and `fehler` names the file and what could not be read.
bool ModbusDateiLesen(const QString& pfad, TModbusListen& l, bool importieren, QString& fehler);
