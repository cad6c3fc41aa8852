#pragma once
// The "DLL import" component: a shared library written by the user computes its outputs from
// its inputs in every pass. The library decides the pins and their names, is told when a run
// starts and stops, keeps 101 values of its own that are saved with the project, and may offer
// its own settings. The interface is the C header components/analog/tessel_userlib.h.
//
// Libraries are loaded by absolute path only; the library stays loaded until another file is
// set or the component is freed. An exception escaping a library call stops the run with a
// message that names the library.

#include "core/grundbt.h"
#include "platform/library.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#define TESSEL_USERLIB_NO_PROTOTYPES
#include "components/analog/tessel_userlib.h"

// The 22 entry points of a library, each none when it lacks the export (and its "_" form).
struct TDLLEinsprung {
    TNumInputsFunc NumInputsFunc = nullptr;
    TNumOutputsFunc NumOutputsFunc = nullptr;
    TNumInputsFuncEx NumInputsFuncEx = nullptr;
    TNumOutputsFuncEx NumOutputsFuncEx = nullptr;
    TCNumInputsFuncEx CNumInputsFuncEx = nullptr;
    TCNumOutputsFuncEx CNumOutputsFuncEx = nullptr;
    TInputNameFunc InputNameFunc = nullptr;
    TOutputNameFunc OutputNameFunc = nullptr;
    TCInputNameProc CInputNameProc = nullptr;
    TCOutputNameProc COutputNameProc = nullptr;
    TInitProc InitProc = nullptr;
    TCInitProc CInitProc = nullptr;
    TSimStartProc SimStartProc = nullptr;
    TCSimStartProc CSimStartProc = nullptr;
    TSimStopProc SimStopProc = nullptr;
    TCSimStopProc CSimStopProc = nullptr;
    TCalculateProc CalculateProc = nullptr;
    TCCalculateProc CCalculateProc = nullptr;
    TCalculateProcEx CalculateProcEx = nullptr;
    TCCalculateProcEx CCalculateProcEx = nullptr;
    TConfigureProc ConfigureProc = nullptr;
    TCConfigureProc CConfigureProc = nullptr;

    // Looks every entry point up in Lib (none when it is not loaded).
    void Binden(const platform::SharedLibrary& Lib);
};

// The packed extended array of the interface, with element access.
struct TDLLWerte {
    TDLLParam Bytes{};
    long double Get(int32_t i) const { return tessel_ext_get(Bytes, i); }
    void Set(int32_t i, long double x) { tessel_ext_set(Bytes, i, x); }
};

class TBTDLL : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    static constexpr int32_t MaxWerte = TESSEL_DLL_WERTE;
    static constexpr int32_t TextGroesse = TESSEL_DLL_TEXT_GROESSE;
    static constexpr int32_t MaxTextLaenge = TextGroesse - 1;

    TBTDLL();
    ~TBTDLL() override;

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStop() override;
    QString BiboName() const override;
    TPinAnzahl PinGrenze() const override { return {MaxWerte, MaxWerte}; }

    // Frees the library in use, loads Pfad (a name ending in ".dll" that does not exist is
    // also looked for as ".so"), binds the entry points, takes the pins from the library and
    // runs its init calls. The path is kept whether or not it loaded.
    void SetDLLFile(const QString& Pfad);
    const QString& DLLFile() const { return fDLLFile; }
    bool DLLGeladen() const { return fLib.isLoaded(); }
    const TDLLEinsprung& Einsprung() const { return fE; }
    // Pin counts and labels from the library.
    void UpdateDllPins();

    TDLLWerte InputValues, OutputValues, UserValues;
    std::array<double, MaxWerte> CInputValues{}, COutputValues{}, CUserValues{};
    // Text buffer i (input i in, output i out).
    const char* TextPuffer(int32_t i) const { return fStringValues[size_t(i)]; }

private:
    void EingaengeLesen();
    void TexteLesen();
    void AusgaengeSchreiben(bool DoubleWerte, bool MitTexten);
    void CUserFuellen();
    void CUserZurueck();
    void PufferAbschliessen();
    void StartOderStop(bool Stop);
    [[noreturn]] void BibliotheksFehler(const char* Einsprung);
    QString DateiName() const;

    QString fDLLFile;
    platform::SharedLibrary fLib;
    TDLLEinsprung fE;
    std::unique_ptr<char[]> fStringMem; // MaxWerte buffers of TextGroesse bytes
    std::array<char*, MaxWerte> fStringValues{};
    // Both user arrays as they stood when last brought in step: while neither has changed the
    // double copy needs no refill, and after a C call only the elements it changed go back.
    TDLLParam fUserBild{};
    std::array<double, MaxWerte> fCUserBild{};
    bool fBildGueltig = false;
};

// What the settings dialog works on: its own library of the chosen path and the user values of
// the component. The dialog (on widgets) shows Zeilen(), offers Einstellungen() while
// EinstellungenMoeglich() and returns its path on OK.
class TDLLDlgDaten {
public:
    TDLLDlgDaten(const QString& Pfad, TDLLWerte& UValues, std::array<double, TBTDLL::MaxWerte>& CUValues);

    QString Pfad;
    // Loads the library of Pfad again and lists the entry points found.
    void Neuladen();
    // One line per entry point found ("NumInputs = 3", bare names for the rest), in the order
    // the dialog shows them; empty when none was found.
    const QStringList& Zeilen() const { return fZeilen; }
    bool EinstellungenMoeglich() const { return fE.ConfigureProc || fE.CConfigureProc; }
    // The settings button: Configure with the component's own values (changed at once), then
    // CConfigure with their double copy (taken over on OK only); then the list is rebuilt.
    // Returns what the library threw, empty when nothing.
    QString Einstellungen();
    // When the dialog closes.
    void Freigeben();

private:
    TDLLWerte& fUValues;
    std::array<double, TBTDLL::MaxWerte>& fCUValues;
    platform::SharedLibrary fLib;
    TDLLEinsprung fE;
    QStringList fZeilen;
};

// The settings dialog, put in place by the program (no dialog: Cancel). It gets the component
// and the data to work on and returns the modal result (1 OK, 2 Cancel); on OK Pfad is the
// library chosen.
using TDLLDialog = std::function<int32_t(TBTDLL&, TDLLDlgDaten&)>;
void SetDLLDialog(TDLLDialog Dialog);
