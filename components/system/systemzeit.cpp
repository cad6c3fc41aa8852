/*
 * Puts the local wall clock on a component's outputs as four numbers and, when there are five
 * outputs, a formatted text. The base class does the work in each pass: it takes one snapshot of
 * the time, has the derived class split it through Zahlen, and calls Text only when the first
 * three numbers have changed. The two derived classes add just those two functions and a constant
 * row of names for the base constructor.
 */
#include "components/system/systemzeit.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/timetext.h"
#include "platform/clock.h"

#include "components/logic/logikbauteil.h"

#include <QPainter>

TBTSysZeitBasis::TBTSysZeitBasis(const TArt& Art) : fArt(Art)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    Praefix = QString::fromLatin1(Art.Praefix);
    HelpContext = Art.Hilfe;
    // Building the pins calls ErsetzeAusgangsnamen, which reads fArt, so fArt has to be bound
    // before this; the initialiser list sees to that.
    SetAusgangsAnz(5);
}

QString TBTSysZeitBasis::ArtBiboName() const { return SprachText(fArt.Namen[0], fArt.Namen[1], fArt.Namen[2]); }

void TBTSysZeitBasis::ErsetzeAusgangsnamen()
{
    // With four outputs the text output is the one left out.
    const size_t erster = A_Pin.size() >= 5 ? 0 : 1;
    // With four outputs the names start at entry 1, so the time component's pin 0 becomes H and
    // its pin 3 ms.
    for (size_t i = 0; i < A_Pin.size() && erster + i < 5; ++i)
        A_Pin[i]->Text = QString::fromUtf8(fArt.Ausgaenge[erster + i]);
}

void TBTSysZeitBasis::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 5, 4);
    ErsetzeAusgangsnamen();
}

void TBTSysZeitBasis::Reset()
{
    // No moment yields a negative key, so the next pass is sure to write the text again.
    fTextSchluessel = -1;
    TGrundBT::Reset();
}

void TBTSysZeitBasis::Simuliere()
{
    const platform::LocalTime t = platform::localTime(); // read once: the parts belong together
    int32_t z[4] = {};
    Zahlen(t, z);
    const bool mitText = A_Pin.size() >= 5;
    const int32_t erster = mitText ? 1 : 0;
    if (mitText) {
        // Two decimal digits for each later part keep the keys distinct: 14:05:09 gives 140509,
        // and 7 March 2024 gives 20240307.
        const int64_t schluessel = (int64_t(z[0]) * 100 + z[1]) * 100 + z[2];
        if (schluessel != fTextSchluessel) {
            fTextSchluessel = schluessel;
            sNeu = Text(t);
            SetString(0, sNeu);
        }
    }
    for (int32_t i = 0; i < 4; ++i)
        SetExtended(erster + i, z[i]);
}

QString TBTSysZeitBasis::HintText() const
{
    return TGrundBT::HintText() + QStringLiteral("\r") + Text(platform::localTime());
}

void TBTSysZeitBasis::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 80, LogikMitteX(*this) - 22, LogikMitteY(*this) - 38, QString::fromLatin1(fArt.Symbol));
}

// --- the two clocks ---

namespace {

// The base keeps a reference to its row and no copy, so a row must outlive every component made
// from it.
const TBTSysZeitBasis::TArt sysZeitUhr{"TBTSysTime", "TM", 18220, "T",
                                       {"Systemzeit", "System time", "Heure système"},
                                       {"$", "H", "M", "S", "ms"}};
const TBTSysZeitBasis::TArt sysZeitDatum{"TBTSysDate", "DT", 18225, "D",
                                         {"Systemdatum", "System date", "Date système"},
                                         {"$", "Y", "M", "D", "DOW"}};

} // namespace

TBTSysTime::TBTSysTime() : TBTSysZeitBasis(sysZeitUhr) {}

void TBTSysTime::Zahlen(const platform::LocalTime& T, int32_t (&Z)[4]) const
{
    Z[0] = T.hour;
    Z[1] = T.minute;
    Z[2] = T.second;
    Z[3] = T.ms;
}

QString TBTSysTime::Text(const platform::LocalTime& T) const { return UhrzeitText(T.hour, T.minute, T.second); }

TBTSysDate::TBTSysDate() : TBTSysZeitBasis(sysZeitDatum) {}

void TBTSysDate::Zahlen(const platform::LocalTime& T, int32_t (&Z)[4]) const
{
    Z[0] = T.year;
    Z[1] = T.month;
    Z[2] = T.day;
    Z[3] = T.dayOfWeek;
}

QString TBTSysDate::Text(const platform::LocalTime& T) const { return DatumText(T.year, T.month, T.day); }
