#include "drivers/dmm/modelle.h"

#include "drivers/dmm/lcdmeter.h"
#include "drivers/dmm/metex.h"
#include "drivers/dmm/pollmeter.h"
#include "drivers/dmm/textmeter.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc870.h"
#include "drivers/dmm/vc8x0.h"
#include "drivers/dmm/vc9x0.h"

#include <iterator>

namespace {

template <class T> TSerialMultimeter* neu(TModell m) { return new T(m); }

using B = TBaudRate;
using D = TDataBits;
using S = TStopBits;
using P = TParity;

// Indexed by protocol number. Rows without a factory keep their class name until their
// protocol is built. For meters that poll, the frame timer column is the poll period.
// Frame shapes. A line's length counts its end. Where the protocol fixes no end, a meter's line
// end is one of its open bytes and its frame is what it sends in one go: a burst of at least the
// bytes the decoder reads ("at least N").
namespace rf = rahmenfeld;
using A = TRahmenArt;
// The answer to "D": 14 characters a line, the 14th the line end, which is not examined (any
// byte); the value field holds a number or an overload text. An answer of another length than
// whole frames is none.
constexpr TRahmenForm zeile14{.Laenge = 14, .Ganz = true, .Pruefen = &rf::MetexWerte};
constexpr TRahmenForm vierZeilen14{.Laenge = 56, .Ganz = true, .Pruefen = &rf::MetexWerte};
// Three words, more than five characters with the CR.
constexpr TRahmenForm pr506Form{.Art = A::Zeile, .Laenge = 6, .Ende = "\r", .Pruefen = &rf::DreiWorte};
// Bursts of at least the characters the decoder reads, each meter of its own fixed layout: its
// length, learnt from its bursts, tells noise before a frame or a frame cut short with the next
// behind it, where the fields (free text read through extracted numbers, open bytes) cannot.
constexpr TRahmenForm vc350Form{.Art = A::Stoss, .Laenge = 12, .EineLaenge = true, .Pruefen = &rf::VC350};
constexpr TRahmenForm h8903Form{.Art = A::Stoss, .Laenge = 16, .EineLaenge = true, .Pruefen = &rf::HyTec8903};
constexpr TRahmenForm h8711Form{.Art = A::Stoss, .Laenge = 15, .EineLaenge = true, .Pruefen = &rf::HyTec8711};
constexpr TRahmenForm h8851Form{.Art = A::Stoss, .Laenge = 9, .EineLaenge = true, .Pruefen = &rf::HyTec8851};
constexpr TRahmenForm h8856Form{.Art = A::Stoss, .Laenge = 23, .EineLaenge = true, .Pruefen = &rf::HyTec8856};
constexpr TRahmenForm sartoriusForm{.Art = A::Stoss, .Laenge = 13, .EineLaenge = true, .Pruefen = &rf::Sartorius};
constexpr TRahmenForm pce910Form{.Art = A::Stoss, .Laenge = 16, .EineLaenge = true, .Pruefen = &rf::PCE910};
constexpr TRahmenForm ut70bForm{.Art = A::Stoss, .Laenge = 12, .EineLaenge = true, .Pruefen = &rf::UT70B};
constexpr TRahmenForm ut70dForm{.Art = A::Stoss, .Laenge = 12, .Vorsatz = 0xE2, .EineLaenge = true, .Pruefen = &rf::UT70D};
// VC 920/940/960: the decoder reads 9 bytes, the protocol names no end and bounds no length;
// meters send the 9 bytes alone or with more and CR LF, the longest in the two 99-byte portions
// of a frame cycle. The fields hold no byte that could tell a
// frame cut short with the next glued behind it (every function and range code has a unit): the
// meter's own length, learnt from its frames, tells it. A meter without end bytes has its bursts
// read by that length.
constexpr TRahmenForm vc9x0Form{.Art = A::Zeile, .Laenge = 9, .MaxLaenge = 198, .Ende = "\r\n", .EndeOffen = true, .EineLaenge = true};
// The first number of a line. Its text is free, so a line's tail after a pause, or noise before
// a line, reads as a line too: the meter's own length, learnt from its lines, tells them.
constexpr TRahmenForm h82xxxForm{.Art = A::Zeile, .Laenge = 2, .EineLaenge = true, .Pruefen = &rf::EineZahl};
constexpr TRahmenForm vc8x0Form{.Laenge = 14, .Pruefen = &rf::VC8x0Ende};
constexpr TRahmenForm dt4000Form{.Laenge = 14, .Pruefen = &rf::IndexNibbles};
// Fixed lengths with CR LF as their last two bytes (open bytes may be CR or LF too).
constexpr TRahmenForm dpmForm{.Laenge = 11, .Pruefen = &rf::CRLFAmEnde};
constexpr TRahmenForm crlf14{.Laenge = 14, .Pruefen = &rf::CRLFAmEnde};
constexpr TRahmenForm ut61eForm{.Laenge = 14, .Pruefen = &rf::UT61E};
// Nine bytes with CR LF: the decoder reads seven; the meter may send the nine before its CR LF.
constexpr TRahmenForm ut803Form{.Art = A::Zeile, .Laenge = 9, .MaxLaenge = 11, .Ende = "\r\n", .EineLaenge = true,
                                .Pruefen = &rf::UT803};
// A 16-character frame, none of its bytes an end or start.
constexpr TRahmenForm lx1108Form{.Laenge = 16};
constexpr TRahmenForm benningForm{.Laenge = 11, .Pruefen = &rf::Zeichen0bis6};
// Frames of at least 23 bytes; the meter ends them with CR LF, which its protocol does not name:
// a meter may send them without it. Lines of "at least N" bytes: a piece glued before a line is
// a longer line of the same kind, which only the meter's own length tells.
constexpr TRahmenForm vc870Form{.Art = A::Zeile, .Laenge = 23, .Ende = "\r\n", .EndeOffen = true, .EineLaenge = true};
constexpr TRahmenForm vc850Form{.Art = A::Zeile, .Laenge = 13, .Ende = "\r\n", .EineLaenge = true};
// Cut at LF, 14 characters with it.
constexpr TRahmenForm pt3430Form{.Art = A::Zeile, .Laenge = 14, .MaxLaenge = 14, .Ende = "\n"};
// STX and the fields of two readings (the decoder checks that they are all there).
constexpr TRahmenForm gdmForm{.Art = A::Start, .Laenge = 13, .Anfang = 0x02};

const TProtokollZeile protokolle[ModellAnzahl] = {
    {"TMetex", &neu<TMetex>, true, B::br1200, D::db7, S::sb2, P::None, 2, true, 200, 0, zeile14},
    {"TMetex", &neu<TMetex>, true, B::br9600, D::db7, S::sb2, P::None, 5, true, 200, 0, vierZeilen14},
    {"TPR506", &neu<TTextMeter>, false, B::br1200, D::db7, S::sb2, P::None, 2, true, 200, 0, pr506Form},
    {"TGDM70x", &neu<TGDM70x>, true, B::br9600, D::db8, S::sb1, P::None, 2, false, 200, 0, gdmForm},
    {"TME32", &neu<TME32>, true, B::br2400, D::db7, S::sb2, P::None, 2, true, 200, 400, zeile14},
    {"TME32", &neu<TME32>, true, B::br600, D::db7, S::sb2, P::None, 2, true, 400, 400, zeile14},
    {"TVC350", &neu<TTextMeter>, true, B::br1200, D::db8, S::sb1, P::None, 2, true, 200, 0, vc350Form},
    {"TVC6x0", &neu<TVC6x0>, true, B::br4800, D::db7, S::sb2, P::None, 1, false, 200, 0, zeile14},
    {"TVC350", &neu<TTextMeter>, true, B::br1200, D::db8, S::sb1, P::None, 2, true, 200, 0, vc350Form},
    {"TAnemometer8903", &neu<TTextMeter>, true, B::br2400, D::db8, S::sb1, P::None, 2, false, 200, 0, h8903Form},
    {"THygrometer8711", &neu<TTextMeter>, true, B::br1200, D::db7, S::sb1, P::None, 2, false, 300, 0, h8711Form},
    {"TME32", &neu<TME32>, true, B::br600, D::db7, S::sb2, P::None, 2, true, 400, 400, zeile14},
    {"TSartoriusWaage", &neu<TTextMeter>, true, B::br1200, D::db7, S::sb1, P::Odd, 2, false, 200, 0, sartoriusForm},
    {"TVC6x5", &neu<TVC6x5>, true, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0},
    {"TVC8x0", &neu<TVC8x0>, false, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0, vc8x0Form},
    {"THC608", &neu<THC608>, true, B::br9600, D::db7, S::sb1, P::None, 1, false, 200, 0},
    {"TThermometer8851", &neu<TTextMeter>, true, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0, h8851Form},
    {"TManometer82xxx", &neu<TTextMeter>, true, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0, h82xxxForm},
    {"TThermometer8851", &neu<TTextMeter>, true, B::br2400, D::db8, S::sb1, P::None, 2, false, 200, 0, h8856Form},
    {"TGDM70x", &neu<TGDM70x>, true, B::br9600, D::db8, S::sb1, P::None, 2, false, 200, 0, gdmForm},
    {"TDT_4000ZC", &neu<TDT_4000ZC>, true, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0, dt4000Form},
    {"TVC9x0", &neu<TVC9x0>, false, B::br2400, D::db8, S::sb1, P::None, 1, false, 200, 0, vc9x0Form},
    {"TLX1108", &neu<TTextMeter>, false, B::br9600, D::db8, S::sb1, P::None, 4, false, 200, 0, lx1108Form},
    {"TMetexMS1280", &neu<TMetexMS1280>, true, B::br9600, D::db8, S::sb1, P::None, 3, true, 200, 0},
    {"TVA18B", &neu<TVA18B>, true, B::br2400, D::db8, S::sb1, P::None, 1, false, 300, 0},
    {"TDPM8xx", &neu<TDPM8xx>, true, B::br2400, D::db7, S::sb1, P::Odd, 1, false, 300, 0, dpmForm},
    {"TBenningMM10", &neu<TBenningMM10>, true, B::br19200, D::db8, S::sb1, P::None, 1, false, 300, 0, benningForm},
    {"TUT803", &neu<TUT803>, false, B::br19200, D::db7, S::sb1, P::Odd, 2, true, 200, 0, ut803Form},
    {"TUT70D", &neu<TUT70D>, false, B::br9600, D::db8, S::sb1, P::None, 2, true, 200, 0, ut70dForm},
    {"TUT70B", &neu<TUT70B>, false, B::br2400, D::db7, S::sb1, P::Odd, 2, true, 200, 0, ut70bForm},
    {"TVC870", &neu<TVC870>, false, B::br9600, D::db8, S::sb1, P::None, 3, true, 200, 0, vc870Form},
    // DTR on and RTS off: the framework's line flags for meters.
    {"TVC850", &neu<TVC850>, false, B::br2400, D::db8, S::sb1, P::Odd, 2, true, 200, 0, vc850Form},
    {"TUT803II", &neu<TUT803II>, false, B::br19200, D::db7, S::sb1, P::None, 2, true, 200, 0, ut803Form},
    {"TUT61E", &neu<TUT61E>, false, B::br19200, D::db7, S::sb1, P::Odd, 2, true, 200, 0, ut61eForm},
    {"TManometer910", &neu<TTextMeter>, true, B::br9600, D::db8, S::sb1, P::None, 2, false, 200, 0, pce910Form},
    {"TPCE_T390", &neu<TPCE_T390>, false, B::br9600, D::db8, S::sb1, P::None, 4, false, 200, 0},
    {"TPeakTech3430", &neu<TPeakTech3430>, true, B::br19200, D::db7, S::sb1, P::None, 2, true, 300, 0, pt3430Form},
    {"TPeakTech2025A", &neu<TPeakTech2025A>, true, B::br9600, D::db8, S::sb1, P::None, 2, true, 200, 0, crlf14},
    {"TPeakTech2025A", &neu<TPeakTech2025A>, true, B::br9600, D::db8, S::sb1, P::None, 2, true, 200, 0, crlf14},
    {"TPeakTech2025A", &neu<TPeakTech2025A>, true, B::br9600, D::db8, S::sb1, P::None, 2, true, 200, 0, crlf14},
};

const TProtokollZeile plainZeile = {"TSerialMultimeter", nullptr, false};

const TModellName modellNamen[] = {
    {"M 3610 D", MetexStandard}, {"M 3640 D", MetexStandard}, {"M 3650 D", MetexStandard},
    {"M 3830", MetexStandard},   {"M 3850", MetexStandard},   {"M 4650 CR", MetexStandard},
    {"MS 9150", MetexStandard},  {"MS 9160", MetexStandard},  {"Protek 506", Protek506},
    {"M 3860 M", Metex4Kanal},   {"M 4660", Metex4Kanal},     {"GDM 703", GDM7xx},
    {"GDM 705", GDM7xx},         {"ME-22", ME22},             {"ME-32", ME32},
    {"VC 350 (alt)", VC350alt},  {"VC 630", VC6xxStandard},   {"VC 650", VC6xxStandard},
    {"VC 670", VC6xxStandard},   {"VC 350 (neu)", VC350neu},  {"MXD 4660A", Metex4Kanal},
    {"M 3850 M", Metex4Kanal},   {"ME-42", ME42},             {"VC 635", VC6x5Standard},
    {"VC 655", VC6x5Standard},   {"VC 675", VC6x5Standard},   {"GDM 704", GDM7xx},
    {"VC 820", VC8x0},           {"VC 840", VC8x0},           {"VC 608", HC608},
    {"DMM 750", Scope_DMM750},   {"DT 4000 ZC", DT4000ZC},    {"MAS-345", ME42},
    {"DVM 345 DI", ME42},        {"UT60E", VC8x0},            {"VC 920", VC9x0},
    {"VC 960", VC9x0},           {"LX 1108", LX1108},         {"MS-1280", MetexMS1280},
    {"VC 940", VC9x0},           {"VA18B", VA18B},            {"Benning MM10", Benning_MM10},
    {"UT803", UT803},            {"UT70D", UT70D},            {"UT70B", UT70B},
    {"VC 870", VC870},           {"VC 850", VC850},           {"VC 830", VC850},
    {"UT803-V2", UT803II},       {"UT61E", UT61E},            {"PeakTech 3430", PeakTech3430},
    {"PeakTech 2025A", PeakTech2025A}, {"PeakTech 2035A", PeakTech2035A}, {"PeakTech 2040", PeakTech2040},
};
static_assert(std::size(modellNamen) == 54);

} // namespace

const TProtokollZeile& ProtokollZeile(int Modell)
{
    return Modell >= 0 && Modell < ModellAnzahl ? protokolle[Modell] : plainZeile;
}

std::span<const TModellName> ModellNamen() { return modellNamen; }

QStringList ModellNamenListe()
{
    QStringList l;
    for (const TModellName& m : modellNamen)
        l << QString::fromLatin1(m.Name);
    return l;
}

TSerialMultimeter* NeuesMultimeter(int Modell)
{
    const TProtokollZeile& z = ProtokollZeile(Modell);
    if (z.Erzeuge)
        return z.Erzeuge(TModell(Modell));
    return new TSerialMultimeter;
}
