/*
 * Runs a user-written shared library as a component: the stored path is resolved and loaded, its
 * exports are looked up into a table of function pointers, and a simulation pass hands the library
 * arrays of inputs, outputs and user values. The plain entry points work on packed extended
 * numbers, the C ones on a double copy that is filled before a call and merged back after it. A
 * library may export several forms of one call; those present run in turn, and a later one
 * overwrites what an earlier one gave. The settings dialog works on a second load of the library
 * but shares the component's user values by reference.
 */
#include "components/analog/benutzerdll.h"
#include "core/benoetigtedateien.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "platform/ansicodepage.h"
#include "platform/winpath.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

// Holds an empty function until SetDLLDialog fills it. As a local static it is built on first use,
// so it can be set even while other globals are still being initialised.
TDLLDialog& dllDialog()
{
    static TDLLDialog d;
    return d;
}

// An entry point by its name, else by the name with a leading underscore.
template <typename Fn> void dllSuche(const platform::SharedLibrary& Lib, Fn& Ziel, const char* Name)
{
    // Cleared first, so a library that is not loaded leaves no pointer from an earlier one behind.
    Ziel = nullptr;
    if (!Lib.isLoaded())
        return;
    void* p = Lib.symbol(Name);
    if (!p) {
        char mitStrich[64] = "_";
        // The limit counts characters to append, without the zero: 1 for "_", up to 62 of Name and
        // the zero fill the 64 bytes exactly.
        std::strncat(mitStrich, Name, sizeof mitStrich - 2);
        p = Lib.symbol(mitStrich);
    }
    Ziel = reinterpret_cast<Fn>(p);
}

// The file to load for a stored path: a Windows library name that is not there may have been
// built for this system under the same name with ".so".
QString dllLadePfad(const QString& Pfad)
{
    // An empty path stays empty, which the callers take as "load nothing".
    if (Pfad.isEmpty())
        return Pfad;
    const QString nativ = platform::nativePath(Pfad);
    // "filter.dll" loses its last 4 characters and becomes "filter.so". When neither file exists
    // the original name is returned, and loading it then fails under the name the user knows.
    if (!QFileInfo::exists(nativ) && nativ.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        const QString so = platform::nativePath(Pfad.chopped(4) + QLatin1String(".so"));
        if (QFileInfo::exists(so))
            return so;
    }
    return nativ;
}

// The counts of the arrays bound every pin count a library may give.
int32_t dllPinZahl(uint8_t n) { return std::min<int32_t>(n, TBTDLL::MaxWerte); }

// A pin label from a name the library wrote.
QString dllLabel(const char* Text, qsizetype Laenge) { return platform::fromAnsi(Text, Laenge).left(10); }

// The first byte is the length and the text follows without a zero: 3, 'C', 'L', 'K' gives "CLK".
// An untouched zeroed buffer gives an empty label.
QString dllShortString(const unsigned char* Puffer)
{
    return dllLabel(reinterpret_cast<const char*>(Puffer + 1), Puffer[0]);
}

QString dllNullText(char* Puffer, size_t Groesse)
{
    Puffer[Groesse - 1] = 0; // a name without its zero ends at the buffer's end
    return dllLabel(Puffer, qsizetype(std::strlen(Puffer)));
}

} // namespace

void SetDLLDialog(TDLLDialog Dialog) { dllDialog() = std::move(Dialog); }

// Each pointer is overwritten, with null for a missing export, so the table never mixes two
// libraries. Binding to a library that did not load empties it completely.
void TDLLEinsprung::Binden(const platform::SharedLibrary& Lib)
{
    dllSuche(Lib, InitProc, "InitValues");
    dllSuche(Lib, InputNameFunc, "InputName");
    dllSuche(Lib, OutputNameFunc, "OutputName");
    dllSuche(Lib, ConfigureProc, "Configure");
    dllSuche(Lib, SimStartProc, "SimStart");
    dllSuche(Lib, SimStopProc, "SimStop");
    dllSuche(Lib, CalculateProc, "Calculate");
    dllSuche(Lib, CalculateProcEx, "CalculateEx");
    dllSuche(Lib, NumInputsFuncEx, "NumInputsEx");
    dllSuche(Lib, NumOutputsFuncEx, "NumOutputsEx");
    dllSuche(Lib, CInitProc, "CInitValues");
    dllSuche(Lib, CInputNameProc, "GetInputName");
    dllSuche(Lib, COutputNameProc, "GetOutputName");
    dllSuche(Lib, CConfigureProc, "CConfigure");
    dllSuche(Lib, CSimStartProc, "CSimStart");
    dllSuche(Lib, CSimStopProc, "CSimStop");
    dllSuche(Lib, CCalculateProc, "CCalculate");
    dllSuche(Lib, CCalculateProcEx, "CCalculateEx");
    dllSuche(Lib, CNumInputsFuncEx, "CNumInputsEx");
    dllSuche(Lib, CNumOutputsFuncEx, "CNumOutputsEx");
    dllSuche(Lib, NumInputsFunc, "NumInputs");
    dllSuche(Lib, NumOutputsFunc, "NumOutputs");
}

// --- the component ---

TBTDLL::TBTDLL()
    : fStringMem(new char[size_t(MaxWerte) * TextGroesse]())
{
    // The text memory is zeroed by its initialiser, so each buffer starts as an empty string; the
    // loop below points entry i at byte i * TextGroesse of that one block.
    SetKlassenName(QStringLiteral("TBTDLL"));
    Praefix = QStringLiteral("DLL");
    HasteDialog = true;
    HelpContext = 18515;
    BauteilVersion = 5;
    for (int32_t i = 0; i < MaxWerte; ++i)
        fStringValues[size_t(i)] = fStringMem.get() + size_t(i) * TextGroesse;
}

TBTDLL::~TBTDLL() = default;

QString TBTDLL::BiboName() const { return SprachText("DLL-Import", "DLL import", "Import DLL"); }

// Must be called from inside a catch handler: the bare throw raises the current exception again
// just to read its message, and with none active it would end the program.
void TBTDLL::BibliotheksFehler(const char* Einsprung)
{
    QString grund;
    try {
        throw;
    } catch (const std::exception& e) {
        grund = QString::fromUtf8(e.what());
    } catch (...) {
        grund = SprachText("unbekannte Ausnahme", "unknown exception", "exception inconnue");
    }
    // All three values go in with one arg call, so a "%2" that happens to be in the file name
    // stays text.
    const QString text = SprachText("Die Bibliothek \"%1\" meldet in %2 einen Fehler: %3",
                                    "The library \"%1\" reported an error in %2: %3",
                                    "La biblioth\xc3\xa8que \"%1\" a signal\xc3\xa9 une erreur dans %2 : %3")
                             .arg(DateiName(), QLatin1String(Einsprung), grund);
    throw std::runtime_error(text.toStdString());
}

// Every call into a library goes through here: what the library throws becomes our error.
#define TESSEL_DLL_RUFE(Name, Aufruf) \
    do { \
        try { \
            Aufruf; \
        } catch (...) { \
            BibliotheksFehler(Name); \
        } \
    } while (false)

void TBTDLL::SetDLLFile(const QString& Pfad)
{
    // The table is emptied together with the unload because its pointers lead into the library's
    // code. If a later step throws, no pointer of the old library is left to call.
    fLib.unload();
    fE = {};
    fDLLFile = Pfad;
    const QString datei = dllLadePfad(Pfad);
    if (!datei.isEmpty())
        fLib.load(datei); // a library that does not load leaves the component without pins
    fE.Binden(fLib);
    // The pins come before the init calls, so the Ex counts are asked with the user values as they
    // stood until now, and an error in a count call leaves init unrun.
    UpdateDllPins();
    if (fE.InitProc)
        TESSEL_DLL_RUFE("InitValues", fE.InitProc(OutputValues.Bytes, UserValues.Bytes));
    if (fE.CInitProc) {
        // The C init works on the double copy, which has to hold what InitValues may just have
        // written; afterwards only the elements it changed go back.
        CUserFuellen();
        TESSEL_DLL_RUFE("CInitValues", fE.CInitProc(COutputValues.data(), CUserValues.data()));
        CUserZurueck();
    }
}

void TBTDLL::UpdateDllPins()
{
    // Starting from zero pins means that a count call that throws leaves the component without
    // any, not with those of the previous library.
    SetEingangsAnz(0);
    SetAusgangsAnz(0);
    int32_t ein = 0, aus = 0;
    if (fE.NumInputsFunc)
        TESSEL_DLL_RUFE("NumInputs", ein = fE.NumInputsFunc());
    if (fE.NumOutputsFunc)
        TESSEL_DLL_RUFE("NumOutputs", aus = fE.NumOutputsFunc());
    // The Ex counts may depend on the user values and override the plain ones: NumInputs = 3 and
    // NumInputsEx = 5 give 5, and CNumInputsEx would override both. The C form reads CUserValues
    // as they stand; they are not refilled here.
    if (fE.NumInputsFuncEx)
        TESSEL_DLL_RUFE("NumInputsEx", ein = fE.NumInputsFuncEx(UserValues.Bytes));
    if (fE.NumOutputsFuncEx)
        TESSEL_DLL_RUFE("NumOutputsEx", aus = fE.NumOutputsFuncEx(UserValues.Bytes));
    if (fE.CNumInputsFuncEx)
        TESSEL_DLL_RUFE("CNumInputsEx", ein = fE.CNumInputsFuncEx(CUserValues.data()));
    if (fE.CNumOutputsFuncEx)
        TESSEL_DLL_RUFE("CNumOutputsEx", aus = fE.CNumOutputsFuncEx(CUserValues.data()));
    SetEingangsAnz(dllPinZahl(uint8_t(ein)));
    SetAusgangsAnz(dllPinZahl(uint8_t(aus)));
}

void TBTDLL::ErsetzeEingangsnamen()
{
    // With both name functions present the C name replaces the other. Without either, the labels
    // stay untouched.
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        if (fE.InputNameFunc) {
            // A fresh zeroed buffer for each pin keeps a library that writes nothing from
            // repeating the previous pin's name.
            unsigned char s[TESSEL_DLL_NAME_GROESSE] = {};
            TESSEL_DLL_RUFE("InputName", fE.InputNameFunc(uint8_t(i), s));
            E_Pin[i]->Text = dllShortString(s);
        }
        if (fE.CInputNameProc) {
            char s[TESSEL_DLL_NAME_GROESSE] = {};
            TESSEL_DLL_RUFE("GetInputName", fE.CInputNameProc(uint8_t(i), s));
            E_Pin[i]->Text = dllNullText(s, sizeof s);
        }
    }
}

void TBTDLL::ErsetzeAusgangsnamen()
{
    for (size_t i = 0; i < A_Pin.size(); ++i) {
        TBauteilPin& p = Ausgang(int32_t(i));
        if (fE.OutputNameFunc) {
            unsigned char s[TESSEL_DLL_NAME_GROESSE] = {};
            TESSEL_DLL_RUFE("OutputName", fE.OutputNameFunc(uint8_t(i), s));
            p.Text = dllShortString(s);
        }
        if (fE.COutputNameProc) {
            char s[TESSEL_DLL_NAME_GROESSE] = {};
            TESSEL_DLL_RUFE("GetOutputName", fE.COutputNameProc(uint8_t(i), s));
            p.Text = dllNullText(s, sizeof s);
        }
    }
}

// Puts each input into both number formats, so one reading serves the plain and the C calls of a
// pass.
void TBTDLL::EingaengeLesen()
{
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i) {
        const long double x = GetDigitalExtended(i);
        InputValues.Set(i, x);
        CInputValues[size_t(i)] = double(x);
    }
    // The last user value, element 100, belongs to the program and is set again on each reading,
    // whatever the library wrote there. It must be set before CUserFuellen, which carries it into
    // the double copy.
    UserValues.Set(MaxWerte - 1, PRIndex());
}

void TBTDLL::TexteLesen()
{
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i) {
        const QByteArray a = platform::toAnsi(GetString(i));
        // Longer texts are cut to MaxTextLaenge bytes, which leaves room for the zero in the
        // input's own buffer.
        const size_t laenge = std::min<size_t>(size_t(a.size()), size_t(MaxTextLaenge));
        char* p = fStringMem.get() + size_t(i) * TextGroesse;
        std::memcpy(p, a.constData(), laenge);
        p[laenge] = 0;
    }
}

// Sets the last byte of each buffer to zero after a library call. AusgaengeSchreiben measures the
// texts with strlen, which would otherwise run on into the next buffer, or past the block after
// the last one.
void TBTDLL::PufferAbschliessen()
{
    for (int32_t i = 0; i < MaxWerte; ++i)
        fStringMem[size_t(i) * TextGroesse + MaxTextLaenge] = 0;
}

// DoubleWerte selects the array the preceding call wrote to. An output the library left alone
// keeps its element, so the value of an earlier call is sent again.
void TBTDLL::AusgaengeSchreiben(bool DoubleWerte, bool MitTexten)
{
    const int32_t n = AusgangsAnz();
    for (int32_t k = 0; k < n; ++k) {
        if (MitTexten) {
            const char* p = fStringMem.get() + size_t(k) * TextGroesse;
            SetString(k, platform::fromAnsi(p, qsizetype(std::strlen(p))));
        }
        SetExtended(k, DoubleWerte ? (long double)COutputValues[size_t(k)] : OutputValues.Get(k));
    }
}

// UserValues is the master: when the two arrays are out of step, the double copy is overwritten,
// even if it was the one that changed. A call that throws before CUserZurueck therefore loses its
// changes to the copy at the next fill.
void TBTDLL::CUserFuellen()
{
    // The conversions of 101 extended values cost more than the rest of a pass; they are needed
    // only when one of the two arrays changed since they were last in step.
    if (fBildGueltig && std::memcmp(UserValues.Bytes, fUserBild, sizeof fUserBild) == 0 &&
        std::memcmp(CUserValues.data(), fCUserBild.data(), sizeof fCUserBild) == 0)
        return;
    for (int32_t i = 0; i < MaxWerte; ++i)
        CUserValues[size_t(i)] = double(UserValues.Get(i));
    // The comparison is by bytes, so a NaN counts as unchanged and does not force a refill in
    // every pass.
    std::memcpy(fUserBild, UserValues.Bytes, sizeof fUserBild);
    fCUserBild = CUserValues;
    fBildGueltig = true;
}

// Needs a CUserFuellen before the library call, since the image recorded there tells which
// elements the call changed.
void TBTDLL::CUserZurueck()
{
    // What the call changed goes back; the rest keeps its full precision (a value the library
    // did not touch is not rounded to a double on its way through).
    if (std::memcmp(CUserValues.data(), fCUserBild.data(), sizeof fCUserBild) == 0)
        return; // nothing changed: both still as they were filled
    // If the library turns element 3 from 0.1 into 0.5, only element 3 is written; an extended 0.1
    // in element 4 keeps the digits a double cannot hold.
    for (int32_t i = 0; i < MaxWerte; ++i)
        if (std::memcmp(&CUserValues[size_t(i)], &fCUserBild[size_t(i)], sizeof(double)) != 0)
            UserValues.Set(i, CUserValues[size_t(i)]);
    // Both images are renewed, so the next CUserFuellen finds the arrays in step and returns at
    // once.
    std::memcpy(fUserBild, UserValues.Bytes, sizeof fUserBild);
    fCUserBild = CUserValues;
}

// Calls each calculation the library exports, in fixed order, and sends its outputs on before the
// next one runs. User values pass from one to the next, the C calls by way of the double copy.
void TBTDLL::Simuliere()
{
    EingaengeLesen();
    // Converting texts is costly and only the Ex calls look at them, so other libraries skip it.
    const bool mitTexten = fE.CalculateProcEx || fE.CCalculateProcEx;
    if (mitTexten) [[unlikely]]
        TexteLesen();
    if (fE.CalculateProc) {
        TESSEL_DLL_RUFE("Calculate", fE.CalculateProc(InputValues.Bytes, OutputValues.Bytes, UserValues.Bytes));
        AusgaengeSchreiben(false, false);
    }
    if (fE.CCalculateProc) {
        CUserFuellen();
        TESSEL_DLL_RUFE("CCalculate",
                        fE.CCalculateProc(CInputValues.data(), COutputValues.data(), CUserValues.data()));
        AusgaengeSchreiben(true, false);
        CUserZurueck();
    }
    if (fE.CalculateProcEx) {
        // The table of buffer pointers is the library's to read; it is set again before each
        // call, so a library that changed it cannot make us read elsewhere.
        for (int32_t i = 0; i < MaxWerte; ++i)
            fStringValues[size_t(i)] = fStringMem.get() + size_t(i) * TextGroesse;
        TESSEL_DLL_RUFE("CalculateEx", fE.CalculateProcEx(InputValues.Bytes, OutputValues.Bytes, UserValues.Bytes,
                                                          fStringValues.data()));
        PufferAbschliessen();
        AusgaengeSchreiben(false, true);
    }
    if (fE.CCalculateProcEx) {
        // Filled again because CalculateEx may have changed UserValues since the last C call. The
        // text buffers are not reread: this call finds them as CalculateEx left them.
        CUserFuellen();
        for (int32_t i = 0; i < MaxWerte; ++i)
            fStringValues[size_t(i)] = fStringMem.get() + size_t(i) * TextGroesse;
        TESSEL_DLL_RUFE("CCalculateEx", fE.CCalculateProcEx(CInputValues.data(), COutputValues.data(),
                                                            CUserValues.data(), fStringValues.data()));
        PufferAbschliessen();
        AusgaengeSchreiben(true, true);
        CUserZurueck();
    }
}

// Start and stop share one path because their entry points have matching signatures. The inputs
// are read first so the library sees current values, and the outputs are sent on so it can set
// them at once; texts take no part.
void TBTDLL::StartOderStop(bool Stop)
{
    EingaengeLesen();
    if (TSimStartProc ext = Stop ? fE.SimStopProc : fE.SimStartProc) {
        TESSEL_DLL_RUFE(Stop ? "SimStop" : "SimStart", ext(InputValues.Bytes, OutputValues.Bytes, UserValues.Bytes));
        AusgaengeSchreiben(false, false);
    }
    if (TCSimStartProc c = Stop ? fE.CSimStopProc : fE.CSimStartProc) {
        CUserFuellen();
        TESSEL_DLL_RUFE(Stop ? "CSimStop" : "CSimStart", c(CInputValues.data(), COutputValues.data(), CUserValues.data()));
        AusgaengeSchreiben(true, false);
        CUserZurueck();
    }
}

void TBTDLL::Reset()
{
    // TextPuffer reads through this table too, so a run begins with each entry on its own buffer
    // again.
    for (int32_t i = 0; i < MaxWerte; ++i)
        fStringValues[size_t(i)] = fStringMem.get() + size_t(i) * TextGroesse;
    StartOderStop(false);
}

void TBTDLL::SimulationStop() { StartOderStop(true); }

#undef TESSEL_DLL_RUFE

// ReadFromStream expects this order: base data, path, then all 101 values in full extended
// precision.
void TBTDLL::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(fDLLFile);
    for (int32_t i = 0; i < MaxWerte; ++i)
        w.WriteFloat(UserValues.Get(i));
}

void TBTDLL::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    const bool mitWerten = BauteilVersion >= 5;
    const QString pfad = r.ReadString();
    // The saved values are parked here because SetDLLFile runs the library's init calls, which may
    // write to UserValues. They are put in place after it and so win over the defaults.
    TDLLWerte werte;
    if (mitWerten)
        for (int32_t i = 0; i < MaxWerte; ++i)
            werte.Set(i, r.ReadFloat());
    // A project saved with a ".dll" name is also looked for with ".so". If that is not found
    // either, the first result is passed on.
    QString gefunden = FindDataFile(pfad);
    if (!pfad.isEmpty() && !QFileInfo::exists(gefunden) && pfad.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        const QString so = FindDataFile(pfad.chopped(4) + QLatin1String(".so"));
        if (QFileInfo::exists(so))
            gefunden = so;
    }
    SetDLLFile(gefunden);
    if (mitWerten) {
        UserValues = werte;
        // The double copy has to match before the pins are counted again: the counts taken inside
        // SetDLLFile did not know the saved values.
        CUserFuellen();
        UpdateDllPins();
    }
    // WriteToStream always writes the values, so data from an older version counts as version 5
    // from now on.
    BauteilVersion = 5;
}

int32_t TBTDLL::ShowDlg()
{
    // Brings element 100 and the double copy up to date before the dialog gets references to both
    // arrays.
    UserValues.Set(MaxWerte - 1, PRIndex());
    CUserFuellen();
    const std::array<double, MaxWerte> vorher = CUserValues;
    TDLLDlgDaten daten(fDLLFile, UserValues, CUserValues);
    daten.Neuladen();
    const TDLLDialog& d = dllDialog();
    // Without a dialog the result is 2, Cancel. Changes CConfigure made to the double copy are
    // then dropped by the next CUserFuellen, while those of Configure are already in UserValues.
    const int32_t ergebnis = d ? d(*this, daten) : 2;
    daten.Freigeben();
    if (ergebnis == 1) {
        SetDLLFile(daten.Pfad);
        // Only what the double copy changed is taken over: a wholesale copy would undo what
        // Configure set meanwhile and round every other value to double.
        if (fE.CConfigureProc)
            for (int32_t i = 0; i < MaxWerte; ++i)
                if (std::memcmp(&CUserValues[size_t(i)], &vorher[size_t(i)], sizeof(double)) != 0)
                    UserValues.Set(i, CUserValues[size_t(i)]);
        // The Ex counts take the user values, which may have changed just above.
        UpdateDllPins();
    }
    return ergebnis;
}

// Accepts both separators, as a path may come from another system: "C:\libs\filter.dll" gives
// "filter.dll". Without a separator lastIndexOf gives -1, and mid(0) returns the whole name.
QString TBTDLL::DateiName() const
{
    QString s = fDLLFile;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TBTDLL::HintText() const
{
    const QString h = TGrundBT::HintText();
    return fDLLFile.isEmpty() ? h : h + QLatin1Char('\r') + DateiName();
}

void TBTDLL::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    QString name = DateiName();
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "filter.v2.dll" is drawn as "filter.v2". A dot in first place
    // is kept, since cutting there would leave nothing.
    if (punkt > 0)
        name.truncate(punkt);
    ZeichneBeschriftung(aCanvas, name, Qt::black);
}

// --- the dialog's data ---

TDLLDlgDaten::TDLLDlgDaten(const QString& aPfad, TDLLWerte& UValues, std::array<double, TBTDLL::MaxWerte>& CUValues)
    : Pfad(aPfad), fUValues(UValues), fCUValues(CUValues)
{
}

// Loads into the dialog's own library object, so trying another path leaves the component's
// library in use. If nothing loads, the table is all null and the list stays empty.
void TDLLDlgDaten::Neuladen()
{
    Freigeben();
    const QString datei = dllLadePfad(Pfad);
    if (!datei.isEmpty())
        fLib.load(datei);
    fE.Binden(fLib);
    fE.InitProc = nullptr; // the dialog never initialises
    fE.CInitProc = nullptr;
    fZeilen.clear();
    // The number is listed as the library gives it: 200 shows as 200, although the component would
    // take 101 pins.
    auto zahl = [](auto f) {
        try {
            return int(f());
        } catch (...) {
            return 0; // the list is for looking at; the component's own call reports it
        }
    };
    if (fE.NumInputsFunc)
        fZeilen << QStringLiteral("NumInputs = %1").arg(zahl(fE.NumInputsFunc));
    if (fE.NumOutputsFunc)
        fZeilen << QStringLiteral("NumOutputs = %1").arg(zahl(fE.NumOutputsFunc));
    const std::pair<bool, const char*> namen[] = {
        {fE.NumInputsFuncEx, "NumInputsEx"},   {fE.NumOutputsFuncEx, "NumOutputsEx"},
        {fE.CNumInputsFuncEx, "CNumInputsEx"}, {fE.CNumOutputsFuncEx, "CNumOutputsEx"},
        {fE.InputNameFunc, "InputName"},       {fE.CInputNameProc, "GetInputName"},
        {fE.OutputNameFunc, "OutputName"},     {fE.COutputNameProc, "GetOutputName"},
        {fE.SimStartProc, "SimStart"},         {fE.SimStopProc, "SimStop"},
        {fE.CSimStartProc, "CSimStart"},       {fE.CSimStopProc, "CSimStop"},
        {fE.CalculateProc, "Calculate"},       {fE.CCalculateProc, "CCalculate"},
        {fE.CalculateProcEx, "CalculateEx"},   {fE.CCalculateProcEx, "CCalculateEx"},
        {fE.ConfigureProc, "Configure"},       {fE.CConfigureProc, "CConfigure"},
    };
    for (const auto& [da, name] : namen)
        if (da)
            fZeilen << QLatin1String(name);
}

// If Configure throws, CConfigure is not called. The error comes back as text, so the dialog stays
// open.
QString TDLLDlgDaten::Einstellungen()
{
    QString fehler;
    try {
        if (fE.ConfigureProc)
            fE.ConfigureProc(fUValues.Bytes);
        if (fE.CConfigureProc)
            fE.CConfigureProc(fCUValues.data());
    } catch (const std::exception& e) {
        fehler = QString::fromUtf8(e.what());
    } catch (...) {
        fehler = SprachText("unbekannte Ausnahme", "unknown exception", "exception inconnue");
    }
    // Reloading waits until the handlers are left: the exception object may depend on code in the
    // library, which is unloaded here. The message was copied before.
    Neuladen();
    return fehler;
}

// The pointers go with the library, so EinstellungenMoeglich is false until the next Neuladen.
void TDLLDlgDaten::Freigeben()
{
    fLib.unload();
    fE = {};
}

namespace {

// The library as it was found on reading (a ".so" in place of a ".dll" name).
void benutzerDllBenoetigt(const TBauteil& B, TBenoetigteDateien& D) { D.Datei(static_cast<const TBTDLL&>(B).DLLFile()); }


} // namespace

// Passes on the path even when the library did not load.
void TBTDLL::BenoetigteDateien(TBenoetigteDateien& D) const { benutzerDllBenoetigt(*this, D); }
