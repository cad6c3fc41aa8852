/*
 * Computes simple analog functions, one small class each, on top of a shared base. A constant
 * table entry per class gives TBTSignal its names, pins, help number and dialog flag, and the base
 * builds, names and checks the pins from it. In each pass Simuliere reads the inputs by index and
 * writes the outputs; most blocks work from the present inputs alone, while TBT_Spiel and
 * TBTSample carry state that standby saves and restores. The blocks with a constant of their own
 * edit it through WertDialog and store it behind the base data in the stream.
 */
#include "components/analog/signalformer.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/inifile.h"

#include <QPainter>
#include <QPolygon>

namespace {

// The last field becomes HasteDialog and is true for gain, offset and trigger, the entries whose
// classes edit a constant in ShowDlg. Pin names are listed from the top, and their number is also
// the number of pins.
const TSignalArt signalGain{"TBTGain", {"GAIN", "GAIN", "GAIN"}, {"Verstärkung", "Gain", "Gain"}, {""}, {""}, 18406, true};
const TSignalArt signalOffset{"TBTOffset", {"BIAS", "BIAS", "BIAS"}, {"Offset", "Offset", "Offset"}, {"x"}, {"y"}, 18407, true};
const TSignalArt signalVerstaerker{"TBTVerstaerker", {"AMP", "AMP", "AMP"}, {"Verstärker", "Amplifier", "Amplificateur"},
                                   {"In", "A", "Off"}, {"Out"}, 18405, false};
const TSignalArt signalLimiter{"TBTLimiter", {"LIM", "LIM", "LIM"}, {"Begrenzer\rLimiter", "Limiter", "Limiteur"},
                               {"EN", "IN", "LiH", "LiL"}, {"A", "ClpH", "ClpL"}, 18450, false};
const TSignalArt signalRangeCheck{"TBTRangeCheck", {"RGC", "RGC", "RGC"},
                                  {"Bereichsprüfung", "Range check", "Testeur de limites"},
                                  {"XH", "X", "XL"}, {"OH", "OK", "OL"}, 18416, false};
const TSignalArt signalTotzone{"TBT_Totzone", {"DZN-", "DZN-", "DZN-"}, {"Totzone", "Dead zone", "Zone morte"},
                               {"X", "XL", "XH"}, {"Y"}, 18429, false};
const TSignalArt signalSpiel{"TBT_Spiel", {"HYS-", "HYS-", "HYS-"}, {"Spiel", "Play", "Lecture"}, {"X", "HYS"}, {"Y"}, 18428, false};
const TSignalArt signalVgl{"TBTAnalogVgl", {"AVG", "ACP", "CPA"},
                           {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique"},
                           {"A", "B"}, {"A>B", "A=B", "A<B"}, 18430, false};
const TSignalArt signalTrigger{"TBTTrigger", {"TRG", "TRG", "TRG"}, {"Trigger", "Trigger", "Trigger"}, {"E"}, {"A"}, 18415, true};
const TSignalArt signalSample{"TBTSample", {"S&H", "S&H", "S&H"}, {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur"},
                              {"E", "/Hld"}, {"A"}, 18425, false};

template <size_t N> int32_t signalAnzahl(const char* const (&l)[N])
{
    // Counts up to the first null entry, as unused places of a table array are null; the test
    // against N comes first so that a full array is not read past its end. {"In", "A", "Off"}
    // gives 3.
    int32_t n = 0;
    while (size_t(n) < N && l[n])
        ++n;
    return n;
}

// Middle of the box.
QPoint signalMitte(const TRect& g) { return {(g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2}; }

// Characteristic drawn as a polyline in red over black axes of 80 by 80 units.
void signalKennlinie(QPainter& c, const TRect& g, const QPolygon& linie)
{
    // The points of the line are relative to the middle of the box and y grows downward, so a
    // rising characteristic runs from positive to negative y.
    const QPoint m = signalMitte(g);
    c.save();
    c.setPen(Qt::black);
    c.drawLine(m.x() - 40, m.y(), m.x() + 40, m.y());
    c.drawLine(m.x(), m.y() - 40, m.x(), m.y() + 40);
    c.setPen(QPen(Qt::red, 2));
    c.drawPolyline(linie.translated(m));
    c.restore();
}

void signalDreieck(QPainter& c, const TIOBauteil& b, int halb, int y0)
{
    const QPoint m = signalMitte(b.Gehaeuse);
    // With the pins swapped, r = -1 mirrors the triangle so that its tip still points toward the
    // output side.
    const int r = b.PinTausch() ? -1 : 1;
    QPolygon p;
    // The first corner is repeated at the end because drawPolyline does not close the shape.
    p << QPoint(m.x() - r * halb, y0 + m.y() - halb) << QPoint(m.x() + r * halb, y0 + m.y())
      << QPoint(m.x() - r * halb, y0 + m.y() + halb) << QPoint(m.x() - r * halb, y0 + m.y() - halb);
    c.save();
    c.setPen(QPen(SymbolFarbe(b), 2));
    c.drawPolyline(p);
    c.restore();
}

void signalZentriert(QPainter& c, const TIOBauteil& b, int hoehe, int top, const QString& text)
{
    c.save();
    // The font has to be set before fontMetrics is asked, or the rectangle would get the height of
    // the previous font.
    c.setFont(SchriftMitHoehe(QStringLiteral("Arial"), hoehe));
    c.setPen(SymbolFarbe(b));
    c.drawText(QRect(b.Gehaeuse.Left, top, b.Gehaeuse.Width(), c.fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop, text);
    c.restore();
}

} // namespace

TBTSignal::TBTSignal(const TSignalArt& Art) : fArt(Art)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    // The prefix is fixed in the language in use at construction, whereas BiboName looks its text
    // up at each call.
    Praefix = SprachText(Art.Praefix[0], Art.Praefix[1], Art.Praefix[2]);
    HasteDialog = Art.Dialog;
    HelpContext = Art.HelpContext;
    SetEingangsAnz(signalAnzahl(Art.Eingaenge));
    SetAusgangsAnz(signalAnzahl(Art.Ausgaenge));
}

QString TBTSignal::BiboName() const { return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]); }

void TBTSignal::ErsetzeEingangsnamen()
{
    // Stops at the shorter of pins and names, so a pin count that differs from the table does not
    // run past either.
    for (size_t i = 0; i < E_Pin.size() && int32_t(i) < signalAnzahl(fArt.Eingaenge); ++i)
        E_Pin[i]->Text = QString::fromUtf8(fArt.Eingaenge[i]);
}

void TBTSignal::ErsetzeAusgangsnamen()
{
    const size_t n = A_Pin.size();
    // The table lists outputs from the top while A_Pin counts the other way. For the limiter with
    // three outputs, "A" goes to A_Pin[2], "ClpH" to A_Pin[1] and "ClpL" to A_Pin[0].
    for (size_t k = 0; k < n && int32_t(k) < signalAnzahl(fArt.Ausgaenge); ++k)
        A_Pin[n - 1 - k]->Text = QString::fromUtf8(fArt.Ausgaenge[k]);
}

void TBTSignal::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The pin counts come from the stream, but Simuliere uses fixed pin numbers, so they are
    // compared with the table before the block runs.
    PinAnzahlPruefen(*this, signalAnzahl(fArt.Eingaenge), signalAnzahl(fArt.Ausgaenge));
}

int32_t TBTSignal::WertDialog(const char* Zeile, long double& Wert)
{
    TBauteilDialog dlg(*this, getName());
    // Kept for the comparison after the dialog: turning the number into text and back can lose
    // digits of the long double, so only an edited text is converted.
    const QString vorher = NumberToText(Wert);
    QString text = vorher;
    // "Offset" is the same word in every language and has no row of its own in the translation
    // table (Translate would mark it as untranslated).
    const QString zeile = qstrcmp(Zeile, "Offset") == 0 ? QStringLiteral("Offset") : Translate(QString::fromUtf8(Zeile));
    dlg.Sheet().AddEditProp(zeile, &text, 0, 64);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // An untouched row keeps the value exactly as it was.
    if (text != vorher)
        Wert = TextToNumber(text);
    return ergebnis;
}

QString TBTSignal::WertHinweis(long double Wert) const
{
    return TGrundBT::HintText() + QLatin1Char('\r') + QStringLiteral("= ") + NumberToText(Wert);
}

// --- gain ---

TBTGain::TBTGain() : TBTSignal(signalGain) {}
void TBTGain::Simuliere() { SetExtended(0, GetExtended(0) * TheGain); }
void TBTGain::Reset() { SetExtended(0, 0); }
int32_t TBTGain::ShowDlg() { return WertDialog("Verstärkung", TheGain); }
QString TBTGain::HintText() const { return WertHinweis(TheGain); }

void TBTGain::WriteToStream(TWriter& w)
{
    TBTSignal::WriteToStream(w);
    // Follows the base data; ReadFromStream has to read it at the same place and in the same
    // format.
    w.WriteFloat(TheGain);
}

void TBTGain::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTSignal::ReadFromStream(r, Version);
    TheGain = r.ReadFloat();
}

void TBTGain::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    signalDreieck(aCanvas, *this, 12, 8);
    // Three significant digits for display only, so 1234.5 appears as 1.23e+03 while TheGain keeps
    // its full value.
    signalZentriert(aCanvas, *this, 25, Gehaeuse.Top + 1, QString::number(double(TheGain), 'g', 3));
}

// --- offset ---

TBTOffset::TBTOffset() : TBTSignal(signalOffset) {}
void TBTOffset::Simuliere() { SetExtended(0, GetExtended(0) + TheOffset); }
void TBTOffset::Reset() { SetExtended(0, 0); }
int32_t TBTOffset::ShowDlg() { return WertDialog("Offset", TheOffset); }
QString TBTOffset::HintText() const { return WertHinweis(TheOffset); }

void TBTOffset::WriteToStream(TWriter& w)
{
    TBTSignal::WriteToStream(w);
    w.WriteFloat(TheOffset);
}

void TBTOffset::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTSignal::ReadFromStream(r, Version);
    TheOffset = r.ReadFloat();
}

void TBTOffset::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // Negative numbers bring their own sign; 2.5 appears as "+2.5" and zero as "+0".
    const QString t = (TheOffset >= 0 ? QStringLiteral("+") : QString()) + QString::number(double(TheOffset), 'g', 3);
    signalZentriert(aCanvas, *this, 25, signalMitte(Gehaeuse).y() - 14, t);
}

// --- amplifier ---

TBTVerstaerker::TBTVerstaerker() : TBTSignal(signalVerstaerker) {}

void TBTVerstaerker::Simuliere()
{
    // The factors are limited before the multiplication: 1e20 times 1e12 is 1e32, far inside the
    // range, and the sum is limited once more. In = 2, A = 3 and Off = 1 give 7.
    const long double in = Limit(GetExtended(0), 1e20L);
    const long double a = Limit(GetExtended(1), 1e12L);
    const long double off = Limit(GetExtended(2), 1e20L);
    SetExtended(0, Limit(off + in * a, 1e20L));
}

void TBTVerstaerker::Reset() { SetExtended(0, 0); }
void TBTVerstaerker::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    signalDreieck(aCanvas, *this, 30, 0);
}

// --- limiter ---

TBTLimiter::TBTLimiter() : TBTSignal(signalLimiter) {}

void TBTLimiter::Simuliere()
{
    const bool en = GetBoolean(0);
    const long double x = GetExtended(1);
    const long double hi = GetExtended(2);
    const long double lo = GetExtended(3);
    // A value equal to a limit is not clipped. With LiH = 10 and LiL = 0, an input of 12 gives 10
    // and sets ClpH. With EN off the input passes unchanged and both flags stay off.
    const bool ueber = en && x > hi;
    const bool unter = en && x < lo;
    long double a = x;
    if (ueber)
        a = hi;
    // With LiH = 5, LiL = 8 and an input of 6 both comparisons hold: the output is 8 and both
    // flags are on.
    if (unter)
        a = lo; // below wins when both hold (hi < lo)
    SetzeOben(0, a);
    SetzeObenBool(1, ueber);
    SetzeObenBool(2, unter);
}

void TBTLimiter::Reset()
{
    for (int32_t k = 0; k < AusgangsAnz(); ++k)
        SetExtended(k, 0);
}

void TBTLimiter::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    signalKennlinie(aCanvas, Gehaeuse, QPolygon({QPoint(-40, 20), QPoint(-20, 20), QPoint(20, -20), QPoint(40, -20)}));
}

// --- range check ---

TBTRangeCheck::TBTRangeCheck() : TBTSignal(signalRangeCheck) {}

void TBTRangeCheck::Simuliere()
{
    const long double xh = GetExtended(0);
    const long double x = GetExtended(1);
    const long double xl = GetExtended(2);
    // The lower limit belongs to the range, the upper does not: with XL = 0 and XH = 10, 0 gives
    // OK and 10 gives OH. If the limits cross, as with XH = 2, XL = 5 and X = 3, OH and OL are on
    // together.
    SetzeObenBool(0, x >= xh);
    SetzeObenBool(1, xl <= x && x < xh);
    SetzeObenBool(2, x < xl);
}

void TBTRangeCheck::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = signalMitte(Gehaeuse);
    aCanvas.save();
    // Filled first, since the lines drawn afterwards lie on top of it.
    aCanvas.fillRect(QRect(m.x() - 12, m.y() - 30, 24, 60), QColor(192, 192, 192));
    aCanvas.setPen(QPen(Qt::blue, 2));
    aCanvas.drawLine(m.x() - 30, m.y() + 20, m.x() - 12, m.y() + 20);
    aCanvas.setPen(QPen(QColor(0, 255, 0), 2));
    aCanvas.drawLine(m.x() - 12, m.y(), m.x() + 12, m.y());
    aCanvas.setPen(QPen(Qt::red, 2));
    aCanvas.drawLine(m.x() + 12, m.y() - 20, m.x() + 30, m.y() - 20);
    aCanvas.setPen(Qt::black);
    aCanvas.drawRect(QRect(m.x() - 32, m.y() - 32, 64, 64));
    aCanvas.restore();
}

// --- dead zone ---

TBT_Totzone::TBT_Totzone() : TBTSignal(signalTotzone) {}

void TBT_Totzone::Simuliere()
{
    const long double x = GetExtended(0);
    const long double xl = GetExtended(1);
    const long double xh = GetExtended(2);
    long double y;
    // The nearer limit is subtracted, so the output leaves zero without a jump. With XL = -1 and
    // XH = 1, 3 gives 2, 0.5 gives 0 and -4 gives -3.
    if (xl < xh) {
        if (x >= xh)
            y = x - xh;
        else if (x < xl)
            y = x - xl;
        else
            y = 0;
    } else {
        // Limits that are equal or crossed leave no zone; the input is then only shifted by XL.
        y = x - xl;
    }
    SetExtended(0, y);
}

void TBT_Totzone::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    signalKennlinie(aCanvas, Gehaeuse, QPolygon({QPoint(-40, 30), QPoint(-15, 0), QPoint(15, 0), QPoint(40, -30)}));
}

// --- backlash ---

TBT_Spiel::TBT_Spiel() : TBTSignal(signalSpiel) {}

void TBT_Spiel::Simuliere()
{
    const long double x = GetExtended(0);
    const long double hys = GetExtended(1);
    // The window from LGrenze to HGrenze keeps its centre and takes its width from HYS anew in
    // each pass, so HYS may change while running without moving the output.
    const long double c = (HGrenze - LGrenze) / 2 + LGrenze;
    LGrenze = c - hys / 2;
    HGrenze = c + hys / 2;
    // An input beyond the window pushes it along, and the output is the centre of the moved
    // window. With HYS = 2 and a window from -1 to 1, an input of 5 moves it to 3 .. 5 and gives
    // 4. Going back to 3.5 leaves 4; going on to 2 moves the window to 2 .. 4 and gives 3.
    if (x > HGrenze) {
        HGrenze = x;
        LGrenze = x - hys;
        Ausgang = x - hys / 2;
        SetExtended(0, Ausgang);
    }
    if (x < LGrenze) {
        LGrenze = x;
        HGrenze = x + hys;
        Ausgang = x + hys / 2;
        SetExtended(0, Ausgang);
    }
}

void TBT_Spiel::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString s = StandbySektion(*this, S);
    // All three values are needed: the limits say where the next movement starts, and the output
    // cannot wait for one. They are stored in double precision.
    f.writeFloat(s, QStringLiteral("Output"), double(Ausgang));
    f.writeFloat(s, QStringLiteral("HLimit"), double(HGrenze));
    f.writeFloat(s, QStringLiteral("LLimit"), double(LGrenze));
}

bool TBT_Spiel::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString s = StandbySektion(*this, S);
    Ausgang = f.readFloat(s, QStringLiteral("Output"), 0);
    HGrenze = f.readFloat(s, QStringLiteral("HLimit"), 0);
    LGrenze = f.readFloat(s, QStringLiteral("LLimit"), 0);
    // Written here because Simuliere sets the output only when the input pushes the window.
    SetExtended(0, Ausgang);
    return true;
}

void TBT_Spiel::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = signalMitte(Gehaeuse);
    aCanvas.save();
    aCanvas.setPen(QPen(Qt::black, 2));
    aCanvas.drawLine(m.x() - 35, m.y() + 25, m.x() - 8, m.y() + 5);
    aCanvas.drawLine(m.x() + 8, m.y() - 5, m.x() + 35, m.y() - 25);
    aCanvas.setPen(QPen(Qt::black, 1));
    for (int i = -8; i <= 8; i += 4)
        aCanvas.drawLine(m.x() + i - 3, m.y() + 6, m.x() + i + 3, m.y() - 6);
    aCanvas.restore();
}

// --- comparator ---

TBTAnalogVgl::TBTAnalogVgl() : TBTSignal(signalVgl) {}

void TBTAnalogVgl::Simuliere()
{
    const long double a = GetExtended(0);
    const long double b = GetExtended(1);
    // The comparison is exact, without tolerance: 1 against 1.000001 gives A<B. One output is on
    // for ordinary numbers; a NaN on either input turns all three off.
    SetzeObenBool(0, a > b);
    SetzeObenBool(1, a == b);
    SetzeObenBool(2, a < b);
}

void TBTAnalogVgl::Reset()
{
    for (int32_t k = 0; k < AusgangsAnz(); ++k)
        SetBoolean(k, false);
}

void TBTAnalogVgl::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, SprachText("Vergl.", "Comp.", "Comp."), Qt::black);
}

// --- threshold trigger ---

TBTTrigger::TBTTrigger() : TBTSignal(signalTrigger) {}
// Decided afresh in each pass and without hysteresis; with a threshold of 5, an input of exactly 5
// leaves the output off.
void TBTTrigger::Simuliere() { SetBoolean(0, GetExtended(0) > Wert); }
void TBTTrigger::Reset() { SetBoolean(0, false); }
int32_t TBTTrigger::ShowDlg() { return WertDialog("Schwelle", Wert); }
QString TBTTrigger::HintText() const { return WertHinweis(Wert); }

void TBTTrigger::WriteToStream(TWriter& w)
{
    TBTSignal::WriteToStream(w);
    // The threshold is stored as a 10-byte extended number, not with WriteFloat as gain and offset
    // are. The reader must take exactly these 10 bytes, or whatever follows in the stream is read
    // from the wrong place.
    unsigned char b[10];
    ExtendedToBytes(Wert, b);
    w.Write(b, 10);
}

void TBTTrigger::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTSignal::ReadFromStream(r, Version);
    unsigned char b[10];
    r.Read(b, 10);
    Wert = BytesToExtended(b);
}

void TBTTrigger::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = signalMitte(Gehaeuse);
    const QColor f = SymbolFarbe(*this);
    aCanvas.save();
    aCanvas.setPen(f);
    aCanvas.fillRect(QRect(m.x() - 8, m.y() - 12, 16, 24), f);
    aCanvas.drawLine(m.x() - 30, m.y() + 12, m.x() - 8, m.y() + 12);
    aCanvas.drawLine(m.x() + 8, m.y() - 12, m.x() + 30, m.y() - 12);
    aCanvas.restore();
}

// --- sample and hold ---

TBTSample::TBTSample() : TBTSignal(signalSample) {}

void TBTSample::Simuliere()
{
    // While /Hld is on the output follows the input; when it goes off the last value stays. An
    // input of 3 with /Hld on, then 7 with it off, still gives 3.
    if (GetBoolean(1))
        Hold = GetExtended(0);
    SetExtended(0, Hold);
}

void TBTSample::Reset()
{
    // Hold is cleared along with the output, otherwise the next pass with /Hld off would bring the
    // old value back.
    Hold = 0;
    SetExtended(0, 0);
}

void TBTSample::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Hold"), double(Hold));
}

bool TBTSample::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Hold = f.readFloat(StandbySektion(*this, S), QStringLiteral("Hold"), 0);
    // Shows the restored value at once; with /Hld off the following passes keep writing it from
    // Hold.
    SetExtended(0, Hold);
    return true;
}

void TBTSample::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = signalMitte(Gehaeuse);
    SymbolText(aCanvas, *this, 40, m.x() - 30, m.y() - 20, QStringLiteral("S&H"));
}
