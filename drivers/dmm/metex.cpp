/*
 * Turns the meters' fixed-width lines into channel values and a display text. MetexDekodieren
 * works on a scratch copy of the values, so a refused buffer changes nothing. metexAnwenden hands
 * it the meter's present values, because an overloaded channel keeps its last reading, and writes
 * the result back once it is accepted. Both CreateMesswert methods go through this pair and differ
 * in the TMetexArt they pass. On the request side, TME32 puts a one-shot timer before its "D", and
 * that tick runs on the shared timer thread.
 */
#include "drivers/dmm/metex.h"

#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

std::string_view trimmen(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool enthaelt(std::string_view s, std::string_view t) { return s.find(t) != std::string_view::npos; }

// A value text as the meters send it: an optional sign (blanks may follow it), digits with a
// point. Anything else ("inf" and "nan" too) is no number.
bool zahlLesen(std::string_view s, double& wert)
{
    bool negativ = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negativ = s.front() == '-';
        s = trimmen(s.substr(1));
    }
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    // The end pointer is checked because from_chars stops at the first character it can't use:
    // "1.2.3" would otherwise pass as 1.2. A lone "." fails through the error code.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), wert, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    if (negativ)
        wert = -wert;
    return true;
}

double dekade(std::string_view u) { return double(DekadeVon(QByteArrayView(u.data(), qsizetype(u.size())))); }

bool ueberlauf(std::string_view wert) { return enthaelt(wert, "OL") || enthaelt(wert, "O.L"); }

// The display text: the first line, with °C for temperatures and dB for levels.
void metexText(std::string_view zeile, QByteArray& text)
{
    // Copies a full line unchecked; MetexDekodieren has already made sure that at least one is
    // there.
    char t[MetexZeile];
    std::memcpy(t, zeile.data(), MetexZeile);
    const std::string_view s(t, MetexZeile);
    if (enthaelt(s, "TM") || enthaelt(s, "TE")) {
        const size_t c = s.find('C');
        if (c != std::string_view::npos && c > 0)
            t[c - 1] = char(0xB0);
    }
    // s looks at t itself, so each pass leaves one capital 'D' fewer for the next search, and the
    // loop ends.
    for (size_t db = s.find("DB"); db != std::string_view::npos; db = s.find("DB"))
        t[s.find('D')] = 'd';
    text = QByteArray(t, MetexZeile);
}

} // namespace

bool MetexDekodieren(TMetexArt Art, const char* Daten, int Laenge, double* Werte, int Kanaele, QByteArray& Text)
{
    const bool vc = Art == TMetexArt::VC6x0;
    // The Overrange channel has no line of its own. With 5 channels a Metex buffer must hold 4 *
    // 14 = 56 bytes, a VC6x0 buffer 5 * 14 = 70. The upper limit on Kanaele also keeps the copy
    // into neu within its bounds.
    const int messKanaele = vc ? Kanaele : Kanaele - 1;
    if (messKanaele < 1 || Kanaele > MetexMaxKanaele || Laenge != messKanaele * MetexZeile)
        return false;
    double neu[MetexMaxKanaele];
    std::memcpy(neu, Werte, sizeof(double) * size_t(Kanaele));
    const std::string_view erste(Daten, MetexZeile);
    QByteArray text;
    if (vc)
        text = QByteArray(Daten, MetexZeile);
    else
        metexText(erste, text);

    // An overload on line 1 holds every channel, as the meter's display does; on another line
    // only its own channel.
    const bool alleHalten = !vc && ueberlauf(erste.substr(2, 7));
    bool ueber = alleHalten;
    double faktor = 1.0;
    for (int i = 0; i < messKanaele && !alleHalten; ++i) {
        const std::string_view zeile(Daten + i * MetexZeile, MetexZeile);
        std::string_view einheit = trimmen(zeile.substr(9, 4));
        const std::string_view wert = trimmen(zeile.substr(2, 7));
        // neu[i] keeps the previous reading. The line's unit is skipped too, so faktor stays that
        // of an earlier line.
        if (ueberlauf(wert)) {
            ueber = true;
            continue;
        }
        // Changing the unit here makes the factor below follow it. Text holds just the first line,
        // so the 'k' is written for channel 1 alone, over the character before "Hz".
        if (vc && einheit == "Hz" && trimmen(zeile.substr(0, 2)) != "FG") {
            einheit = "kHz";
            if (i == 0) {
                const qsizetype hz = text.indexOf("Hz");
                if (hz > 0)
                    text[hz - 1] = 'k';
            }
        }
        // A line without a unit takes the factor of the last line that had one, or 1.0 when there
        // was none.
        if (!einheit.empty())
            faktor = dekade(einheit);
        double zahl;
        // One bad value refuses the whole buffer, even when earlier lines were read, so channels
        // of different answers don't mix.
        if (!zahlLesen(wert, zahl))
            return false;
        neu[i] = faktor * zahl;
    }
    if (!vc)
        neu[Kanaele - 1] = ueber ? 5.0 : 0.0;
    std::memcpy(Werte, neu, sizeof(double) * size_t(Kanaele));
    Text = std::move(text);
    return true;
}

TMetex::TMetex(TModell Modell)
{
    ZeileAnwenden(ProtokollZeile(Modell));
    Comm->SetPort(NoPort);
}

void TMetex::ErsteAnfrage()
{
    TSerialMultimeter::ErsteAnfrage();
    TSerialMultimeter::ErsteAnfrage();
}

namespace {

// Applies the meter's DatenPuffer to its channels. werte has room for 8 channels; a meter with
// more is refused by the decoder before anything is written. The Overrange channel holds 0.0 or
// 5.0, so 2.5 tells the two apart.
bool metexAnwenden(TSerialMultimeter& m, TMetexArt art)
{
    double werte[MetexMaxKanaele] = {};
    const int n = std::min(m.KanalAnz(), MetexMaxKanaele);
    for (int i = 0; i < n; ++i)
        werte[i] = double(m.GetMesswert(i + 1));
    QByteArray text;
    if (!MetexDekodieren(art, m.DatenPuffer.constData(), int(m.DatenPuffer.size()), werte, m.KanalAnz(), text))
        return false;
    for (int i = 0; i < n; ++i)
        m.SetMesswert(i + 1, werte[i]);
    // The text shows line 1; an overload on another line sets the Overrange channel all the same.
    m.SetMesswertString(text, art == TMetexArt::Metex && n > 0 && werte[n - 1] >= 2.5);
    return true;
}

} // namespace

bool TMetex::CreateMesswert() { return metexAnwenden(*this, TMetexArt::Metex); }

TME32::TME32(TModell Modell) : TMetex(Modell)
{
    // A protocol row with AnfrageMs 0 gets a delay of 400 ms.
    KTimer.SetInterval(ProtokollZeile(Modell).AnfrageMs ? ProtokollZeile(Modell).AnfrageMs : 400);
    KTimer.SetResolution(10);
    KTimer.OnTimer = [this](TMMTimer&) { OnKTimer(); };
}

// Every timer first: a tick must not run while the object is being taken apart.
TME32::~TME32() { TimerStoppen(); }

// Enabling a running timer plans it anew, so a second request within the delay postpones the
// pending "D" instead of adding another. Throws EMMTimer when the timer can't be started.
void TME32::Request_DMM_Data() { KTimer.SetEnabled(true); }

void TME32::OnKTimer()
{
    // The timer is periodic; switching it off first makes each request send one "D".
    KTimer.SetEnabled(false);
    // Nothing above the tick catches exceptions, so one that got out would end the timer thread
    // and with it the program.
    try {
        Comm->Write("D", 1);
    } catch (...) {
        // The next request tries again.
    }
}

void TME32::TimerStoppen()
{
    TMetex::TimerStoppen();
    // Called from another thread, this waits until a running tick is over, so OnKTimer is not
    // still at work on return. A later Request_DMM_Data starts the timer again.
    KTimer.SetEnabled(false);
}

TVC6x0::TVC6x0(TModell Modell) : TMetex(Modell) {}

bool TVC6x0::CreateMesswert() { return metexAnwenden(*this, TMetexArt::VC6x0); }
