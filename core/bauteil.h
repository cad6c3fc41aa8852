#pragma once
// Everything placed on a circuit sheet derives from TBauteil; everything with pins from
// TIOBauteil, which owns its TBauteilPin objects. The typed pin accessors below are the inner
// loop of every simulation pass: they are inline, allocate nothing and never look at texts
// (a text pin's number is parsed once, when its text is written).

#include "core/rect.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QtCore/qcontainerfwd.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

class QFont;
class QPainter;
class QTransform;
class TWriter;
class TReader;
class TPlatine;
class TSegment;
class TFrontElement;
struct TBenoetigteDateien;
class TIOBauteil;
class TPassKernBau;
namespace platform {
class IniFile;
}

// "Listenindex überschreitet das Maximum (%d)": a pin index outside the component's pin list.
class EListError : public std::out_of_range {
public:
    explicit EListError(int32_t index);
};

// A pin label: at most 10 characters, cut on assignment like the short strings the records were
// made of. A leading "$" marks a text pin; that is worked out here once, so the pass reads a flag.
class TPinText {
public:
    TPinText() = default;
    TPinText(const QString& s) { *this = s; }
    TPinText& operator=(const QString& s)
    {
        fText = s.left(MaxLaenge);
        fIstText = fText.startsWith(QLatin1Char('$'));
        return *this;
    }
    TPinText& operator=(const char* s) { return *this = QString::fromUtf8(s); }

    operator const QString&() const { return fText; }
    const QString& str() const { return fText; }
    bool istText() const { return fIstText; }
    bool isEmpty() const { return fText.isEmpty(); }
    qsizetype length() const { return fText.length(); }

    friend bool operator==(const TPinText& a, const QString& b) { return a.fText == b; }
    friend bool operator==(const TPinText& a, const TPinText& b) { return a.fText == b.fText; }

    static constexpr int MaxLaenge = 10;

private:
    bool fIstText = false; // first, so it shares the cache line with the pin's value
    QString fText;
};

// The 80-bit loads and stores of the FPU cost more than the rest of a pin access, so the
// Boolean accessors work on the value's bytes. A level is written as two stores, the low 16
// mantissa bits and then the 8 bytes above them (exponent and the top 48 mantissa bits), and the
// level test reads exactly those 8 bytes: a gate that reads what the gate before it wrote in the
// same pass gets the value forwarded from the store at once. (Reading the exponent word apart,
// or writing the value in one 16-byte store, makes the CPU wait for the store to reach the
// cache, which costs more than the whole gate.)
namespace bauteil_detail {
static_assert(std::numeric_limits<long double>::digits == 64, "pins hold the x87 80-bit extended float");

// The upper 8 bytes of 5.0 (exponent 0x4001, mantissa 0xA000...) and of 2.5 (0x4000, 0xA000...).
inline constexpr uint64_t ObenFuenf = 0x4001A00000000000u;
inline constexpr uint64_t ObenSchwelle = 0x4000A00000000000u;
inline constexpr uint64_t ObenUnendlich = 0x7FFF800000000000u; // +infinity, and NaNs below it
inline constexpr uint64_t ObenGrenze = 0x7FFF000000000000u;   // from here: infinity, NaN, negative

inline void SetzePegel(long double& ziel, bool hoch)
{
    const uint16_t unten = 0;
    const uint64_t oben = (uint64_t(0) - uint64_t(hoch)) & ObenFuenf;
    char* z = reinterpret_cast<char*>(&ziel);
    std::memcpy(z, &unten, 2);
    std::memcpy(z + 2, &oben, 8);
}

// x >= 2.5, the same answer the FPU gives, NaN and invalid encodings included.
inline bool PegelHoch(const long double& x)
{
    uint64_t oben; // sign and exponent, then the top 48 mantissa bits
    std::memcpy(&oben, reinterpret_cast<const char*>(&x) + 2, 8);
    if (oben == ObenUnendlich) [[unlikely]] {
        uint16_t unten;
        std::memcpy(&unten, &x, 2);
        return unten == 0; // infinity, not a NaN
    }
    // Finite and positive from 2.5 on, with the explicit integer bit of a normal number set;
    // the low mantissa bits cannot lift a value over the threshold, whose own are zero.
    constexpr uint64_t einsBit = uint64_t(1) << 47;
    return oben - ObenSchwelle < ObenGrenze - ObenSchwelle && (oben & einsBit) != 0;
}
} // namespace bauteil_detail

// Where a pin's value lives. Outside a run that is the pin itself; a preparation moves the
// value of every output of the run into a slot of the run's value table, laid out in list order,
// so that a pass reads and writes one contiguous array however the pins lie in memory. The
// values sit 16 bytes apart; which pin owns a slot is kept in a parallel array the pass never
// touches. Reading and writing Value goes to wherever the value is; the table gives every value
// back to its pin before it goes, and a pin that goes first takes itself off the table.
class TPinWert;
struct TPinSlot {
    long double* Wert;
    TPinWert** Besitzer; // the pin's value at Wert, nullptr once it went
};

class TPinWert {
public:
    TPinWert() = default;
    // A copied pin has a value of its own.
    TPinWert(const TPinWert& a) : fEigen(*a.fOrt) {}
    TPinWert& operator=(const TPinWert& a) { *fOrt = *a.fOrt; return *this; }
    ~TPinWert()
    {
        if (fBesitzer)
            *fBesitzer = nullptr;
    }

    operator long double&() { return *fOrt; }
    operator const long double&() const { return *fOrt; }
    TPinWert& operator=(long double x) { *fOrt = x; return *this; }
    TPinWert& operator+=(long double x) { *fOrt += x; return *this; }
    TPinWert& operator-=(long double x) { *fOrt -= x; return *this; }
    long double& Ref() { return *fOrt; }
    const long double& Ref() const { return *fOrt; }

    // The value moves into S (from the pin or from another table's slot).
    void InSlot(TPinSlot S)
    {
        *S.Wert = *fOrt;
        *S.Besitzer = this;
        if (fBesitzer)
            *fBesitzer = nullptr;
        fOrt = S.Wert;
        fBesitzer = S.Besitzer;
    }
    // Back into the pin, before the slot goes.
    void Zurueck()
    {
        fEigen = *fOrt;
        fOrt = &fEigen;
        fBesitzer = nullptr;
    }

private:
    long double* fOrt = &fEigen;
    TPinWert** fBesitzer = nullptr; // in a table: this pin's entry among the owners
    long double fEigen = 0;
};
static_assert(sizeof(TPinWert) == 32, "the owner's place fills what aligning the value leaves free");

// One pin. Output pins share a net through VerbundeneAusgaenge; an input reads the output that
// drives its net through ConnectedTo. The fields the pass touches come first.
class TBauteilPin {
public:
    TPinText Text;                         // label; "$..." marks a text pin
    TBauteilPin* ConnectedTo = nullptr;    // inputs: the output driving the net, or none
    bool Invertiert = false;
    bool Belegt = false;                   // a wire is attached
    TPinWert Value;                        // for an output the value of its net
    long double Soll = 0;                  // outputs on a shared net: what this one drives
    std::vector<TBauteilPin*> VerbundeneAusgaenge; // outputs: every output on the net, self included
    QPoint Pos;                            // free end of the stub, where wires attach
    TSegment* S = nullptr;                 // the wire segment at this pin
    int32_t Laenge = 40;

    const QString& StringValue() const { return fStringValue; }
    // Stores the text and its number (Value); "True" reads as 5.0.
    void SetStringValue(const QString& s);

    // The number this pin gives a reader: the text's number for a text pin, else Value.
    long double Zahl() const { return ZahlRef(); }
    // Zahl() >= 2.5. The value is tested before the text flag is looked at: that order keeps
    // the level test off the path that waits for the flag.
    bool ZahlHoch() const
    {
        const bool hoch = bauteil_detail::PegelHoch(Value.Ref());
        if (Text.istText()) [[unlikely]]
            return bauteil_detail::PegelHoch(fStringZahl);
        return hoch;
    }

private:
    const long double& ZahlRef() const
    {
        if (Text.istText()) [[unlikely]]
            return fStringZahl;
        return Value;
    }

    QString fStringValue;
    long double fStringZahl = 0; // TextToNumber(fStringValue), kept with the text
};

class TBauteil {
public:
    TBauteil() = default;
    virtual ~TBauteil();
    TBauteil(const TBauteil&) = delete;
    TBauteil& operator=(const TBauteil&) = delete;

    // Adds the files a stand-alone program needs for this component (data files it reads,
    // driver libraries, kept passwords; core/benoetigtedateien.h); most need none.
    virtual void BenoetigteDateien(TBenoetigteDateien& D) const;

    virtual void Paint(QPainter& aCanvas);
    virtual void Markieren(bool aStatus);
    virtual bool istMarkiert() const;
    // p in device pixels; Abbildung maps circuit coordinates to the device (the sheet's zoom).
    virtual bool angeklickt(QPoint p, const QTransform& Abbildung) const;
    virtual QPoint* MausAufAnschluss(QPoint P, const QTransform& Abbildung);
    virtual TBauteil* MausInvertiertAnschluss(QPoint P, const QTransform& Abbildung);
    virtual void verschieben(QPoint delta);
    virtual TRect MaxRect() const;
    virtual void WriteToStream(TWriter& w);
    // Version is the file's version byte, not BauteilVersion.
    virtual void ReadFromStream(TReader& r, uint8_t Version);
    virtual void Takt();
    virtual int32_t ShowDlg();
    virtual QString HintText() const;
    virtual void SaveStandby(platform::IniFile& f, const QString& S);
    virtual bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly);

    // The class name streams write for it: the name of the registry row that made it, or the
    // one its class gives itself when made directly. Empty for an unnamed object.
    const QString& KlassenName() const { return fKlassenName; }
    void SetKlassenName(const QString& Name) { fKlassenName = Name; }

    QPoint Pos;
    TPlatine* Schaltung = nullptr;

protected:
    bool fMarkiert = false;

public:
    int32_t BauteilVersion = 0;
    int32_t RasterMass = 20;
    bool WillsteTakt = false;
    bool HasteDialog = false;
    bool Simulation = false;       // pin stubs in state colours
    bool StatusZeichnen = false;   // level marks at the pins
    bool ZustandZeichnenFlag = false;
    bool PinStatusZeichnenFlag = false;
    bool PrintFlag = false;        // black on white for the printer and the clipboard picture
    int32_t HelpContext = 0;
    void* Node = nullptr;          // the component's item in the object tree

private:
    QString fKlassenName;
};

// A position read from a record (component, wire end, text label): on the sheet, 0 to
// PlatinenGroesse both ways, as editing keeps everything; anything else is refused (EReadError),
// so no geometry computed from a file can leave 32 bits.
QPoint PlatinenPosition(int32_t x, int32_t y);

// The wiring layer marks the wire at a pin together with its component and has it redrawn.
extern std::function<void(TSegment* S, bool Markiert)> OnSegmentMarkieren;

// The most pins of one side a component record may ask for: the box of a component with more
// would not fit the 20,000-unit sheet ((499 + 1) x 40 = 20,000). Larger counts are refused
// before any pin is made.
inline constexpr int32_t MaxPinAnzahl = 499;

struct TPinAnzahl {
    int32_t Eingaenge = 0;
    int32_t Ausgaenge = 0;
};

// A component whose pass is nothing but one logic combination of all its inputs (each read as
// GetBoolean reads it) driven into output 0 (as SetBoolean drives it) may name the combination:
// the circuit then evaluates it inside its own pass loop instead of calling Simuliere, with the
// same result. A class that names one must do nothing else in its pass and must not change its
// pins or their labels during a run unless it is RunTimeEditable (the gates are final).
enum class TLogikKern : uint8_t { Keiner, Und, Nand, Oder, Nor, Exor };

class TIOBauteil : public TBauteil {
public:
    using TBauteilEvent = std::function<void(TIOBauteil* Sender)>;

    TIOBauteil();
    ~TIOBauteil() override;

    void Markieren(bool aStatus) override;
    bool angeklickt(QPoint p, const QTransform& Abbildung) const override;
    void verschieben(QPoint delta) override;
    TRect MaxRect() const override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    QString HintText() const override;

    virtual void Simuliere();
    virtual void Reset();
    // Fire OnOptimieren always; rebuild the pins only when the count changes.
    virtual void SetEingangsAnz(int32_t Anz);
    virtual void SetAusgangsAnz(int32_t Anz);
    virtual void ErsetzeEingangsnamen();
    virtual void ErsetzeAusgangsnamen();
    virtual void SimulationStop();
    virtual void SimulationStart();
    virtual int32_t BauteilBreite() const;
    virtual void setPRIndex(int32_t i);
    virtual QString BiboName() const;
    // Prefixes the component's sections in settings and retained-state files may still be filed
    // under: its prefix in another language, or one an earlier version gave it. A section missing
    // under the present name is taken over from them (AlteSektionUebernehmen). None by default.
    virtual QStringList AltePraefixe() const;
    // Until a name is set the component is named after its palette caption. (A C++ base
    // constructor cannot ask the derived class for it, so the default is taken when asked.)
    virtual QString getName() const;
    virtual void setName(const QString& aName);
    virtual void SetFrontplattenPointer(TFrontElement* P);
    virtual TLogikKern LogikKern() const { return TLogikKern::Keiner; }
    // A class whose pass is a fixed function of its inputs and a few bytes of state may hand the
    // compiled pass a kernel instead (core/passkern.h); false runs Simuliere.
    virtual bool PassKern(TPassKernBau& Bau);
    // The most inputs and outputs a record of this class may bring, checked before any pin is
    // made: the counts the component has. A class whose counts are a setting widens this (up to
    // MaxPinAnzahl) and checks the exact counts after reading.
    virtual TPinAnzahl PinGrenze() const { return {fEingangsAnz, fAusgangsAnz}; }

    int32_t EingangsAnz() const { return fEingangsAnz; }
    int32_t AusgangsAnz() const { return fAusgangsAnz; }
    int32_t PRIndex() const { return fPRIndex; }
    bool PinTausch() const { return fPinTausch; }
    TFrontElement* FrontplattenPointer() const { return fFrontPlattenPointer; }

    void SetPinTausch(bool B);
    void BerechnePositionen();

    // Typed pin accessors: i is an input index for the getters, an output index for the setters.
    bool GetBoolean(int32_t i) const;
    long double GetExtended(int32_t i) const;
    uint16_t GetWord(int32_t i) const;
    long double GetDigitalExtended(int32_t i) const;
    QString GetString(int32_t i) const;
    void SetBoolean(int32_t i, bool B);
    void SetExtended(int32_t i, long double x);
    void SetDigitalExtended(int32_t i, long double E);
    void SetString(int32_t i, const QString& S);

    // Txt at (X, Y) in Arial of the canvas font's size, turned by Winkel degrees.
    void DrehTextOut(QPainter& ACanvas, int X, int Y, int Winkel, const QString& Txt);
    // A caption reading upwards in the middle of the box, shrunk until it fits.
    void ZeichneBeschriftung(QPainter& aCanvas, const QString& S, const QColor& Farbe);

    TRect Gehaeuse;
    std::vector<TBauteilPin*> E_Pin; // owned
    std::vector<TBauteilPin*> A_Pin; // owned; the output k-th from the top is at count-1-k
    QString FrontplattenTyp;         // class of the front-panel element, at most 20 characters
    QString Praefix;                 // name prefix, at most 10 characters
    TBauteilEvent OnAnschluesse;     // after the pins were rebuilt
    TBauteilEvent OnOptimieren;      // before every change of a pin count
    TBauteilPin* HiloPointer = nullptr;
    QColor FunctionColor = Qt::black;
    bool RunTimeEditable = false;

protected:
    const TBauteilPin& Eingang(int32_t i) const
    {
        if (static_cast<uint32_t>(i) >= E_Pin.size()) [[unlikely]]
            ListenIndexFehler(i);
        return *E_Pin[static_cast<size_t>(i)];
    }
    TBauteilPin& Ausgang(int32_t i)
    {
        if (static_cast<uint32_t>(i) >= A_Pin.size()) [[unlikely]]
            ListenIndexFehler(i);
        return *A_Pin[static_cast<size_t>(i)];
    }
    const TBauteilPin& Ausgang(int32_t i) const { return const_cast<TIOBauteil*>(this)->Ausgang(i); }

private:
    [[noreturn]] static void ListenIndexFehler(int32_t i);
    static void SetzeNetzWert(TBauteilPin& p, long double v);
    void LoeschePins(std::vector<TBauteilPin*>& Liste);

    TFrontElement* fFrontPlattenPointer = nullptr;
    QString fName;
    bool fNameGesetzt = false;
    int32_t fEingangsAnz = 0;
    int32_t fAusgangsAnz = 0;
    int32_t fPRIndex = 0;
    bool fPinTausch = false;
};

// A font of the given family with the canvas's "height" rule of the records and drawing code:
// a positive height is the cell height (ascent + descent), a negative one the character height.
QFont SchriftMitHoehe(const QString& Familie, int Hoehe);

inline bool TIOBauteil::GetBoolean(int32_t i) const
{
    const TBauteilPin& p = Eingang(i);
    const TBauteilPin* q = p.ConnectedTo;
    if (!q)
        return !p.Invertiert; // an open input reads high
    return q->ZahlHoch() != p.Invertiert;
}

inline long double TIOBauteil::GetExtended(int32_t i) const
{
    const TBauteilPin& p = Eingang(i);
    const TBauteilPin* q = p.ConnectedTo;
    if (!q)
        return p.Invertiert ? -0.0L : 0.0L;
    const long double x = q->Zahl();
    return p.Invertiert ? -x : x;
}

inline uint16_t TIOBauteil::GetWord(int32_t i) const
{
    long double x = GetExtended(i);
    if (x > 65535.0L)
        x = 65535.0L;
    else if (!(x >= 0.0L)) // below 0, and NaN, which has no whole number
        x = 0.0L;
    return static_cast<uint16_t>(std::nearbyint(x)); // halves to even
}

inline long double TIOBauteil::GetDigitalExtended(int32_t i) const
{
    const TBauteilPin& p = Eingang(i);
    const TBauteilPin* q = p.ConnectedTo;
    if (!q)
        return p.Invertiert ? 0.0L : 5.0L;
    const long double x = q->Zahl();
    if (p.Invertiert)
        return x > 2.5L ? 0.0L : 5.0L;
    return x;
}

inline void TIOBauteil::SetBoolean(int32_t i, bool B)
{
    TBauteilPin& p = Ausgang(i);
    const bool b = B != p.Invertiert;
    if (p.VerbundeneAusgaenge.size() < 2) [[likely]] {
        bauteil_detail::SetzePegel(p.Value.Ref(), b);
        return;
    }
    // Outputs on one net combine as a logical OR.
    bauteil_detail::SetzePegel(p.Soll, b);
    bool hoch = false;
    for (const TBauteilPin* a : p.VerbundeneAusgaenge)
        hoch |= a->Soll > 2.5L;
    for (TBauteilPin* a : p.VerbundeneAusgaenge)
        bauteil_detail::SetzePegel(a->Value.Ref(), hoch);
}

inline void TIOBauteil::SetzeNetzWert(TBauteilPin& p, long double v)
{
    if (p.VerbundeneAusgaenge.size() < 2) [[likely]] {
        p.Value = v;
        return;
    }
    // Outputs on one net driven by numbers add up.
    p.Soll = v;
    long double summe = 0;
    for (const TBauteilPin* a : p.VerbundeneAusgaenge)
        summe += a->Soll;
    for (TBauteilPin* a : p.VerbundeneAusgaenge)
        a->Value = summe;
}

inline void TIOBauteil::SetExtended(int32_t i, long double x)
{
    TBauteilPin& p = Ausgang(i);
    SetzeNetzWert(p, p.Invertiert ? -x : x);
}

inline void TIOBauteil::SetDigitalExtended(int32_t i, long double E)
{
    TBauteilPin& p = Ausgang(i);
    if (p.Invertiert) {
        if (E == 5.0L)
            E = 0.0L;
        else if (E == 0.0L)
            E = 5.0L;
        else
            E = -E;
    }
    SetzeNetzWert(p, E);
}

inline void TIOBauteil::SetString(int32_t i, const QString& S)
{
    Ausgang(i).SetStringValue(S);
}
