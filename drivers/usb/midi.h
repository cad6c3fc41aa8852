#pragma once
// MIDI: "MIDI OUT" sends one kind of short message built from its pins, "MIDI IN" receives one
// kind (optionally filtered by channel and first data byte) and hands it to its pins with a
// clock handshake, "MIDI THRU" connects an input device to an output device for the run. The
// fourteen message ports are rows of one table (kind, status, data layout, pin names). Devices
// are shared through the administrator: the first driver opens a device, the last one closes it.
//
// Threads: the backend's input thread offers each message to the receivers of its device under
// the administrator's lock; a receiver queues it (bounded, oldest dropped) and the pass takes it
// from there. Pins are written by the pass alone; the receive filters reach the input thread as a
// snapshot the pass takes of its filter pins.

#include "hardware/iointerface.h"
#include "platform/midi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class TCheckProp;
class TComboProp;
class TProp;

enum TMidiMessageType : int32_t {
    mmNote,
    mmPolyAftertouch,
    mmControlChange,
    mmProgramChange,
    mmChannelAftertouch,
    mmPitchWheel,
    mmTunerequest,
    mmTimingclock,
    mmStart,
    mmContinue,
    mmStop,
    mmActiveSensing,
    mmSystemReset,
    mmSongSelect,
    mmSongPosition,
    mmAnzahl
};

// Pin values to message bytes: rounded to the nearest (ties to even), limited to the range, a
// value that is no number counts as 0. ToMidi14Bit gives low 7 bits + high 7 bits x 256.
uint8_t ToMidiChannel(long double x);
uint8_t ToMidiByte(long double x);
uint16_t ToMidi14Bit(long double x);
constexpr uint32_t MakeMidiMessage(uint32_t status, uint32_t d1, uint32_t d2) { return status + d1 * 256 + d2 * 65536; }

// What a receive port accepts, and its queue. The input thread calls Anbieten; the pass takes
// messages with Holen and renews the filter snapshot with SetFilter.
class TMidiEmpfang {
public:
    static constexpr size_t Groesse = 1024;

    TMidiEmpfang(uint8_t status, bool notePaar, bool hatFilter2);
    // Input thread: queues the message when its status matches and the filters pass.
    void Anbieten(uint32_t Msg);
    // Pass: the oldest message, if any.
    bool Holen(uint32_t& Msg);
    bool Leer() const { return fAnzahl.load(std::memory_order_acquire) == 0; }
    void Leeren();
    // Messages dropped because the queue was full, since the last Leeren.
    uint64_t Verworfen() const { return fVerworfen.load(std::memory_order_relaxed); }
    // The filter switches and the values they compare with, as the pass read them.
    void SetFilter(bool f1, uint8_t kanal, bool f2, uint8_t d1);
    bool Passt(uint32_t Msg) const;

private:
    const uint8_t fStatus; // channel kinds: the high nibble; system kinds: the whole byte
    const bool fNotePaar;  // Note On and Note Off both
    const bool fHatFilter2;
    std::atomic<uint32_t> fFilter{0};
    uint32_t fFilterPass = 0; // the pass's copy: the shared word is only written on a change
    std::mutex fMutex;
    std::array<uint32_t, Groesse> fRing{};
    size_t fKopf = 0;
    std::atomic<size_t> fAnzahl{0};
    std::atomic<uint64_t> fVerworfen{0};
};

struct TMidiArtZeile;

// One port class of the table: a send port (MIDI OUT) or a receive port (MIDI IN) of one kind.
class TMidiPort : public TIOPort {
public:
    TMidiPort(TMidiMessageType Art, bool Empfang);
    ~TMidiPort() override;
    QString ClassName() const override;

    TMidiMessageType Art() const { return fArt; }
    const TMidiArtZeile& Zeile() const { return *fZeile; }
    TMidiEmpfang* Empfang() { return fEmpfang.get(); }

    bool fFilter1 = false;
    bool fFilter2 = false;
    int32_t MidiHandle = 0; // the administrator's handle: device number + 1, 0 none
    bool CLKSend = false;
    bool SndAlt = true;
    uint8_t ReceivedCount = 0;
    bool NoteIsOn = false;
    uint32_t CurrentValue = 0;
    uint8_t fOtherFkt = 0;
    // A send that did not go out in this run (the driver reports it once).
    bool SendeFehler = false;

    void MachEsJetzt() override;
    void SimStart() override;
    void setFilter1(bool aktiv);
    void setFilter2(bool aktiv);
    // Input thread (through the administrator).
    void OnMidiMessage(uint32_t Msg)
    {
        if (fEmpfang)
            fEmpfang->Anbieten(Msg);
    }
    void ProcessNextMessage(uint32_t Msg);
    // The filter pins into the receiver's snapshot.
    void FilterUebergeben();

private:
    void senden();
    TPin* pin(int8_t i) const { return i >= 0 ? PinListe[size_t(i)].get() : nullptr; }

    TMidiMessageType fArt;
    const TMidiArtZeile* fZeile;
    std::unique_ptr<TMidiEmpfang> fEmpfang;
};

class TMIDIInterface : public TIOInterface {
public:
    TMIDIInterface();
    ~TMIDIInterface() override;

    TMidiMessageType fMidiMessageType = mmPolyAftertouch;
    int32_t MsgInt = 0;
    int32_t MidiHandle = 0;
    int32_t MidiThruHandle = 0;
    int32_t ThruIndex = 0;
    bool FilterBool1 = false;
    bool FilterBool2 = false;
    TMidiPort* MidiPort = nullptr;
    // Set by the administrator (input thread) when the device went away during the run.
    std::atomic<bool> GeraetWeg{false};

    virtual void SetMidiMessageType(int32_t Value);
    void OpenMidi();
    void CloseMidi();

    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    QString Praefix() override { return QStringLiteral("MIDI-"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("MIDI"); }

    // The kind names of the dialog, in kind order.
    static const QStringList& MessageTypeStrings();

protected:
    enum class TRolle { Aus, Ein, Thru };
    explicit TMIDIInterface(TRolle Rolle);
    // The MIDI IN dialog's kind combo: the port and the filter rows follow at once.
    void OnMessageTypeChange();

    const TRolle fRolle;

private:
    void geraetMelden(const QString& Text, int32_t Nr, bool Eingang);
    void oeffnenMelden(const QString& Grund, int32_t Nr, bool Eingang);
    void filterZeilen();

    bool fWegGemeldet = false;
    bool fSendeFehlerGemeldet = false;
    bool fVerbunden = false;
    TComboProp* fKindCombo = nullptr;
    TProp* fFilterCaption = nullptr;
    TCheckProp* fFilter1Prop = nullptr;
    TCheckProp* fFilter2Prop = nullptr;
};

class TMIDIReceiveInterface : public TMIDIInterface {
public:
    TMIDIReceiveInterface();
};

class TMIDIThruInterface : public TMIDIInterface {
public:
    TMIDIThruInterface();
};

// The shared device handles. A handle is the device number + 1 (0: none, or the open failed).
class TMidiAdministrator : public platform::MidiEmpfaenger {
public:
    TMidiAdministrator();
    ~TMidiAdministrator() override;

    struct TMidiClient {
        TMIDIInterface* MidiKomponente;
        int32_t UsedDeviceNo;
        int32_t MidiHandle;
        TMidiEmpfang* Empfang; // none for thru
    };

    // Every call adds one client; a failed open leaves the client a handle of 0 and says why.
    int32_t GetMidiInHandle(TMIDIInterface* Komponente, int32_t DevNo, TMidiEmpfang* Empfang, QString& Fehler);
    void ReleaseMidiInHandle(TMIDIInterface* Komponente);
    // DevNo < 0 ("Kein"): no client, handle 0.
    int32_t GetMidiOutHandle(TMIDIInterface* Komponente, int32_t DevNo, QString& Fehler);
    void ReleaseMidiOutHandle(TMIDIInterface* Komponente);
    bool Senden(int32_t Handle, uint32_t Msg);

    size_t InClients() const;
    size_t OutClients() const;

    void midiNachricht(int eingang, uint32_t nachricht) override;
    void midiVerloren(bool eingang, int nr) override;

private:
    int32_t get(std::vector<TMidiClient>& Liste, bool Eingang, TMIDIInterface* Komponente, int32_t DevNo,
                TMidiEmpfang* Empfang, QString& Fehler);
    void release(std::vector<TMidiClient>& Liste, bool Eingang, TMIDIInterface* Komponente);

    mutable std::mutex fMutex;
    std::vector<TMidiClient> MidiInClients;
    std::vector<TMidiClient> MidiOutClients;
};

// The one administrator; the main window makes it at its start.
TMidiAdministrator& MidiAdministrator();

// The device lists of the dialogs: entry 0 Translate("Kein"), then the devices, so an index is a
// device setting (BasisAdresse, ThruIndex).
void FillMidiDeviceLists();
const QStringList& MidiInDeviceNames();
const QStringList& MidiOutDeviceNames();
