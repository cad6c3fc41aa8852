/*
 * Two circuit components sample their inputs during a simulation and show them in a window docked
 * into their front-panel element: a scope with three inputs and a logic analyser with ten.
 * ElementEinrichten builds the window and fills it from the component's fields, ausFenster copies
 * the settings back before they are written, and ReadFromStream sets the fields and then the
 * window. Simuliere waits for a trigger, takes 100 samples at the chosen rate and stops. The
 * window may be missing, so the methods fetch it anew and test it before use.
 */
#include "panel/instrumentbauteile.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/fpinstrumente.h"
#include "panel/recorders/oszillograph.h"
#include "panel/recorders/rohwerte.h"
#include "panel/storedcolor.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>
#include <cstring>

namespace {

const TBauteilZeile instrumentKlassen[] = {
    {"TBT_Scope", &NeuesBauteil<TBT_Scope>, "Schreiber.bib"},
    {"TBT_Analyser", &NeuesBauteil<TBT_Analyser>, "Schreiber.bib"},
};

// 65280 is 0x00FF00; green is the middle byte, so it reads the same with red and blue swapped.
constexpr int32_t instrumentGruen = 65280; // as stored: 0x00BBGGRR

// An index past the pin list counts as not connected.
bool instrumentAngeschlossen(const TIOBauteil& B, size_t i)
{
    return i < B.E_Pin.size() && (B.E_Pin[i]->Belegt || B.E_Pin[i]->ConnectedTo);
}

} // namespace

void RegisterInstrumentBauteile()
{
    RegisterBauteile(instrumentKlassen);
    RegisterFPInstrumente();
}

// --- oscilloscope ---

TBT_Scope::TBT_Scope() : TDruckEinstellungen(120, 0.5L, false)
{
    SetKlassenName(QStringLiteral("TBT_Scope"));
    SetEingangsAnz(3);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TFP_Scope");
    Praefix = QStringLiteral("SCP");
    HelpContext = 18075;
    // The names go onto pins that exist, so this follows the setting of the pin count.
    ErsetzeEingangsnamen();
}

// No line here clears fScope after a delete; the code relies on the handle turning null by itself
// when the window is destroyed, so a second delete meets a null pointer.
TBT_Scope::~TBT_Scope() { delete fScope.data(); }

TOscillograph* TBT_Scope::Scope() const { return fScope.data(); }

QString TBT_Scope::BiboName() const
{
    return SprachText("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
}

void TBT_Scope::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"A", "B", "Trg"};
    // Stops at the shorter of the two lists, as the pin count need not match the names.
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBT_Scope::setPRIndex(int32_t i)
{
    TBTFront::setPRIndex(i);
    // The title contains the index, so it is built again once the base class has taken the new
    // one.
    SetScopeCaption();
}

void TBT_Scope::SetFrontplattenPointer(TFrontElement* P)
{
    // The window belongs to the element it is docked into.
    if (fScope && P != FrontplattenPointer())
        delete fScope.data();
    // The test above needs the old pointer, so the base class may take the new one only after it.
    TBTFront::SetFrontplattenPointer(P);
    // Null when P is null or an element of another class.
    fElement = dynamic_cast<TFP_Scope*>(P);
}

void TBT_Scope::ElementEinrichten(TFP_Element& E)
{
    auto* el = dynamic_cast<TFP_Scope*>(&E);
    if (!el)
        return;
    // Setting up the same component again replaces its window; without this the earlier one would
    // stay in the element.
    delete fScope.data();
    auto* s = new TOscillograph(el);
    fScope = s;
    el->Andocken(s);
    // The lambda holds a bare pointer to the element, which works as long as the window does not
    // outlive it.
    s->PB_Display->OnDblClick = [el] { el->FPEDblClick(); };
    SetScopeCaption();
    // Comes last, since it needs the window in place: settings read or kept while there was none
    // reach the controls here.
    SetScopeData();
}

void TBT_Scope::SetScopeCaption()
{
    if (TOscillograph* s = fScope.data())
        s->setWindowTitle(SprachText("2-Kanal-Scope [", "2-Channel-Scope [", "Oscilloscope 2 canaux [") +
                          QString::number(PRIndex()) + QLatin1Char(']'));
}

// Carries the fields into the window, the counterpart of ausFenster. The stored position and size
// are not applied here.
void TBT_Scope::SetScopeData()
{
    TOscillograph* s = fScope.data();
    if (!s)
        return;
    s->CB_TimeBase->setCurrentIndex(ScopeTimebaseIndex);
    s->setTriggerIndex(ScopeTriggerIndex);
    s->setTriggerPositiv(ScopeTriggerPositiv);
    s->TriggerSchwelle = ScopeTriggerSchwelle;
    s->RangeACombo->setCurrentIndex(ScopeRangeAIndex);
    s->RangeBCombo->setCurrentIndex(ScopeRangeBIndex);
    s->SetFarbStil(ScopeFarbstil);
    // The ranges are derived from the same indices as the combo boxes, so that scale and display
    // agree before the redraw below.
    s->fRangeA = TOscillograph::getRangeFromIndex(ScopeRangeAIndex);
    s->fRangeB = TOscillograph::getRangeFromIndex(ScopeRangeBIndex);
    // Copies just the print settings, the base class that component and window share; the rest of
    // both objects stays as it is.
    static_cast<TDruckEinstellungen&>(*s) = *this;
    s->ZeichneKanaele();
}

// Copies the window's present settings into the fields. Without a window the fields keep their
// last values, so a component that has none writes back what it read.
void TBT_Scope::ausFenster()
{
    TOscillograph* s = fScope.data();
    if (!s)
        return;
    ScopeLeft = s->x();
    ScopeTop = s->y();
    ScopeWidth = s->width();
    ScopeHeight = s->height();
    ScopeTimebaseIndex = s->CB_TimeBase->currentIndex();
    ScopeTriggerIndex = s->getTriggerIndex();
    ScopeTriggerPositiv = s->fTriggerPositiv;
    ScopeTriggerSchwelle = s->TriggerSchwelle;
    ScopeRangeAIndex = s->RangeACombo->currentIndex();
    ScopeRangeBIndex = s->RangeBCombo->currentIndex();
    ScopeFarbstil = s->FarbStil();
    static_cast<TDruckEinstellungen&>(*this) = *s;
}

void TBT_Scope::WriteToStream(TWriter& w)
{
    TBTFront::WriteToStream(w);
    // The user changes the window, not the fields, so they have to be refreshed before anything of
    // the scope is written.
    ausFenster();
    // The order and types from here on are the stream format: six integers, a flag, a float, three
    // integers and the print block. ReadFromStream has to change in step.
    for (int32_t v : {ScopeLeft, ScopeTop, ScopeWidth, ScopeHeight, ScopeTimebaseIndex, ScopeTriggerIndex})
        w.WriteInteger(v);
    w.WriteBoolean(ScopeTriggerPositiv);
    w.WriteFloat(ScopeTriggerSchwelle);
    w.WriteInteger(ScopeRangeAIndex);
    w.WriteInteger(ScopeRangeBIndex);
    w.WriteInteger(ScopeFarbstil);
    DruckBlockSchreiben(w);
}

void TBT_Scope::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // The base class has just read its part, so the pins are checked against the three inputs
    // Simuliere reads, and then named anew.
    PinAnzahlPruefen(*this, 3, 0);
    ErsetzeEingangsnamen();
    // The scope's values go into locals first and reach the fields together, so a read that throws
    // on the way leaves those fields unchanged.
    int32_t v[6];
    for (int32_t& x : v)
        x = r.ReadInteger();
    const bool positiv = r.ReadBoolean();
    const long double schwelle = r.ReadFloat();
    // Declarators are evaluated from left to right, so these three reads keep the stream's order;
    // as arguments of one call they would not have to.
    const int32_t a = r.ReadInteger(), b = r.ReadInteger(), stil = r.ReadInteger();
    // Streams before version 40 have no print block; the present print settings then stay.
    if (Version >= 40)
        DruckBlockLesen(r); // checks its comment count before taking anything
    ScopeLeft = v[0];
    ScopeTop = v[1];
    ScopeWidth = v[2];
    ScopeHeight = v[3];
    ScopeTimebaseIndex = v[4];
    ScopeTriggerIndex = v[5];
    ScopeTriggerPositiv = positiv;
    ScopeTriggerSchwelle = schwelle;
    ScopeRangeAIndex = a;
    ScopeRangeBIndex = b;
    ScopeFarbstil = stil;
    SetScopeData();
}

void TBT_Scope::Reset()
{
    Count = 0;
    // Sampling time is counted from here, not from an earlier run.
    AltZeit = platform::perfCounter();
    TOscillograph* s = fScope.data();
    if (!s)
        return;
    s->SetAufnahme(false);
    // Flattens both traces to zero over positions 0 to 100.
    for (int j = 0; j <= 100; ++j) {
        s->Add(j, 0, 0, false);
        s->Add(j, 1, 0, false);
    }
}

// Each call does at most two things: while idle it looks for the trigger, and while recording it
// takes one sample if a period has passed. The sample uses the input values read at the start of
// the call.
void TBT_Scope::Simuliere()
{
    TOscillograph* s = fScope.data();
    if (!s)
        return;
    const long double a = GetExtended(0), b = GetExtended(1);
    // Modes not handled below start a capture at once.
    bool start = true;
    if (!s->fAufnahme) {
        const int modus = s->getTriggerIndex();
        if (modus == 1) {
            start = s->StartTaste;
        } else if (modus >= 2 && modus <= 4) {
            // Modes 2, 3 and 4 watch channel A, channel B and the trigger input.
            const long double quelle = modus == 2 ? a : modus == 3 ? b : GetExtended(2);
            const long double schwelle = s->TriggerSchwelle;
            // The start needs a crossing, not a level. Rising with threshold 2: a step from 1.5 to
            // 2.3 starts, the next value 2.5 does not, as the one before it was already above.
            start = s->fTriggerPositiv ? quelle >= schwelle && TriggerWertAlt < schwelle
                                       : quelle <= schwelle && TriggerWertAlt >= schwelle;
            TriggerWertAlt = quelle;
        }
        if (start) {
            // Time base and connections are taken once per capture, so a change made during it
            // counts from the next one.
            TaktFaktor = s->GetTimerInterval();
            s->SetAufnahme(true);
            s->StartTaste = false;
            Count = 0;
            s->AngeschlossenA = instrumentAngeschlossen(*this, 0);
            s->AngeschlossenB = instrumentAngeschlossen(*this, 1);
        }
    }
    const int64_t jetzt = platform::perfCounter();
    if (!s->fAufnahme) {
        // While idle the reference time follows the clock; otherwise the wait for a trigger would
        // count as sampling time and the first samples would come in a burst.
        AltZeit = jetzt;
        return;
    }
    // 100 samples span the 10 divisions: one sample lasts TaktFaktor / 10000 seconds.
    const int64_t periode = std::llround(double(TaktFaktor) * double(platform::perfFrequency()) / 10000.0);
    // With TaktFaktor 50 and a clock of 10,000,000 ticks a second, periode is 50,000 ticks or 5
    // ms, and a full capture takes half a second.
    if (jetzt - AltZeit < periode)
        return;
    // Advances by one period instead of jumping to the present time, so a late call does not shift
    // the later samples; the following calls catch up, one sample each.
    AltZeit += periode;
    // Above 20, that is more than 2 ms a sample, the flag goes to Add with each sample; at faster
    // rates the traces are drawn once, when the capture is full.
    const bool sofort = TaktFaktor > 20;
    if (s->AngeschlossenA)
        s->Add(Count, 0, a, sofort);
    if (s->AngeschlossenB)
        s->Add(Count, 1, b, sofort);
    // Count runs on for a channel that is not connected too, so both share one time axis.
    if (++Count >= 100) {
        s->SetAufnahme(false);
        Count = 0;
        if (!sofort)
            s->ZeichneKanaele();
    }
}

void TBT_Scope::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m((Gehaeuse.Left + Gehaeuse.Right) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2 - 14);
    // A square of 76 around a point 14 above the middle of the case.
    const QRect r(m.x() - 38, m.y() - 38, 76, 76);
    aCanvas.save();
    aCanvas.fillRect(r, QColor(128, 128, 128));
    aCanvas.setPen(QPen(Qt::white, 0));
    aCanvas.drawLine(r.left(), m.y(), r.right(), m.y());
    if (TOscillograph* s = fScope.data())
        s->ZeichneDisplay(aCanvas, r, false);
    // The pin states are drawn with the caller's canvas settings, so the restore comes before
    // them.
    aCanvas.restore();
    ZeichnePinStatus(aCanvas);
}

// --- logic analyser data ---

TAnalyserData::TAnalyserData()
{
    for (size_t i = 0; i < Texte.size(); ++i)
        Texte[i] = QStringLiteral("Data ") + QString::number(i);
}

// Fills a fixed block of Groesse bytes: the names with a length byte each, the flags from offset
// 248, then 16-bit little-endian numbers up to offset 259. Lesen uses the same offsets, so both
// change together, and the names have to end before 248.
void TAnalyserData::Schreiben(TWriter& w) const
{
    // Zeroed, so the unused tail of a short name is written as zeros.
    uint8_t b[Groesse] = {};
    for (size_t i = 0; i < Texte.size(); ++i) {
        // Cut after the conversion, because the limit counts stored bytes, not characters.
        const QByteArray a = platform::toAnsi(Texte[i]).left(NamenLaenge);
        uint8_t* z = b + i * (NamenLaenge + 1);
        z[0] = uint8_t(a.size());
        std::memcpy(z + 1, a.constData(), size_t(a.size()));
    }
    b[248] = Systemtakt;
    b[249] = Zeitbasis;
    b[250] = Extern;
    // Some offsets are odd, so the numbers go through Qt's byte-wise helper rather than an int16_t
    // pointer.
    const auto i16 = [&b](int at, int16_t v) { qToLittleEndian(v, b + at); };
    i16(251, SystemTaktIndex);
    i16(253, ZeitBasisIndex);
    b[255] = 0; // never on top
    i16(256, Left);
    i16(258, Top);
    w.Write(b, Groesse);
}

void TAnalyserData::Lesen(TReader& r)
{
    uint8_t b[Groesse] = {};
    r.Read(b, Groesse);
    for (size_t i = 0; i < Texte.size(); ++i) {
        const uint8_t* z = b + i * (NamenLaenge + 1);
        // The length byte comes from the stream; the limit keeps a value such as 200 from reading
        // into the next fields.
        Texte[i] = platform::fromAnsi(reinterpret_cast<const char*>(z + 1), std::min<int>(z[0], NamenLaenge));
    }
    // Any nonzero byte counts as true. Byte 255 is skipped on reading.
    Systemtakt = b[248] != 0;
    Zeitbasis = b[249] != 0;
    Extern = b[250] != 0;
    SystemTaktIndex = qFromLittleEndian<int16_t>(b + 251);
    ZeitBasisIndex = qFromLittleEndian<int16_t>(b + 253);
    Left = qFromLittleEndian<int16_t>(b + 256);
    Top = qFromLittleEndian<int16_t>(b + 258);
}

// --- logic analyser ---

TBT_Analyser::TBT_Analyser() : TDruckEinstellungen(120, 0.5L, false)
{
    SetKlassenName(QStringLiteral("TBT_Analyser"));
    SetEingangsAnz(10);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TFP_Analyser");
    Praefix = QStringLiteral("AN");
    HelpContext = 18080;
    WillsteTakt = true;
    // Green for all channels until a stream or the window brings other colours.
    AnalyserFarben.fill(instrumentGruen);
    ErsetzeEingangsnamen();
}

TBT_Analyser::~TBT_Analyser() { delete fAnalyser.data(); }

TMyAnalyser* TBT_Analyser::Analyser() const { return fAnalyser.data(); }

QString TBT_Analyser::BiboName() const
{
    return SprachText("8-Kanal-Analyser", "Logic analyser", "Analyseur\rlogique");
}

void TBT_Analyser::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|Trg", "|Ext"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBT_Analyser::setPRIndex(int32_t i)
{
    TBTFront::setPRIndex(i);
    SetAnalyserCaption();
}

void TBT_Analyser::SetFrontplattenPointer(TFrontElement* P)
{
    if (fAnalyser && P != FrontplattenPointer())
        delete fAnalyser.data();
    // As with the scope, the old pointer is compared before the base class replaces it.
    TBTFront::SetFrontplattenPointer(P);
    fElement = dynamic_cast<TFP_Analyser*>(P);
}

void TBT_Analyser::ElementEinrichten(TFP_Element& E)
{
    auto* el = dynamic_cast<TFP_Analyser*>(&E);
    if (!el)
        return;
    delete fAnalyser.data();
    auto* a = new TMyAnalyser(el);
    fAnalyser = a;
    el->Andocken(a);
    // Hands the element its own present colour once more, now that the new window is docked.
    el->SetHintergrundfarbe(el->HintergrundFarbe());
    el->SetHint(getName()); // a record read afterwards brings its own
    SetAnalyserCaption();
    SetAnalyserData();
}

void TBT_Analyser::SetAnalyserCaption()
{
    if (TMyAnalyser* a = fAnalyser.data())
        a->setWindowTitle(SprachText("8-Kanal-Analyser [", "Logic analyser [", "Analyseur logique [") +
                          QString::number(PRIndex()) + QLatin1Char(']'));
}

// Carries the fields into the window. It runs for a new window and after reading, and does nothing
// while there is none; the fields then wait for ElementEinrichten.
void TBT_Analyser::SetAnalyserData()
{
    TMyAnalyser* a = fAnalyser.data();
    if (!a)
        return;
    TFP_Analyser* el = fElement.data();
    if (el)
        a->OnDisplayDblClick = [el] { el->FPEDblClick(); };
    for (size_t i = 0; i < 8; ++i) {
        TLabel_D* l = a->Text[i];
        l->setText(AnalyserData.Texte[i]);
        if (el)
            l->OnDblClick = [el] { el->FPEDblClick(); };
        // Trace and label share one colour, so that a label can be matched to its line.
        const QColor farbe = QColor::fromRgb(ColorFromStored(AnalyserFarben[i]));
        a->Kanal[i]->Farbe = farbe;
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, farbe);
        l->setPalette(p);
    }
    a->RB_System->setChecked(AnalyserData.Systemtakt);
    a->RB_Time->setChecked(AnalyserData.Zeitbasis);
    a->RB_Ext->setChecked(AnalyserData.Extern);
    // setChecked does not emit clicked, so the handler of the chosen source is called by hand. If
    // more than one flag is set, the system clock comes first, then the time base, then the
    // external clock.
    if (AnalyserData.Systemtakt)
        a->RB_SystemClick();
    else if (AnalyserData.Zeitbasis)
        a->RB_TimeClick();
    else if (AnalyserData.Extern)
        a->RB_ExtClick();
    a->CB_Systemtakt->setCurrentIndex(AnalyserData.SystemTaktIndex);
    a->CB_TimeBase->setCurrentIndex(AnalyserData.ZeitBasisIndex);
    // The list is filled before its index is chosen, since refilling a combo box can lose the
    // selection.
    a->FillTriggerCombo();
    a->setTriggerIndex(AnalyserTriggerIndex);
    a->cb_Fill->setChecked(AnalyserFill);
    a->setFuellen(AnalyserFill);
    a->setTriggerPositiv(true); // the edge is not stored
    a->SetPositions();
    static_cast<TDruckEinstellungen&>(*a) = *this;
    a->ZeichneKanaele();
}

void TBT_Analyser::ausFenster()
{
    TMyAnalyser* a = fAnalyser.data();
    if (!a)
        return;
    for (size_t i = 0; i < 8; ++i) {
        AnalyserData.Texte[i] = a->Text[i]->text();
        // The colour is taken from the channel, not from its label.
        AnalyserFarben[i] = ColorToStored(a->Kanal[i]->Farbe.rgb());
    }
    AnalyserData.Systemtakt = a->RB_System->isChecked();
    AnalyserData.Zeitbasis = a->RB_Time->isChecked();
    AnalyserData.Extern = a->RB_Ext->isChecked();
    // The record stores 16-bit numbers, hence the casts here and below.
    AnalyserData.SystemTaktIndex = int16_t(a->CB_Systemtakt->currentIndex());
    AnalyserData.ZeitBasisIndex = int16_t(a->CB_TimeBase->currentIndex());
    AnalyserData.Left = int16_t(a->x());
    AnalyserData.Top = int16_t(a->y());
    AnalyserTriggerIndex = a->getTriggerIndex();
    AnalyserWidth = a->width();
    AnalyserHeight = a->height();
    // One flag is stored for all eight channels, and channel 0 stands for them.
    AnalyserFill = a->Kanal[0]->WillsteFuellen;
    static_cast<TDruckEinstellungen&>(*this) = *a;
}

void TBT_Analyser::WriteToStream(TWriter& w)
{
    TBTFront::WriteToStream(w);
    ausFenster();
    AnalyserData.Schreiben(w);
    w.WriteInteger(AnalyserTriggerIndex);
    w.WriteInteger(AnalyserWidth);
    w.WriteInteger(AnalyserHeight);
    w.WriteBoolean(AnalyserFill);
    // Eight raw values without a count in front; the reader relies on that number.
    for (int32_t f : AnalyserFarben)
        RohInt32Schreiben(w, f);
    DruckBlockSchreiben(w);
}

void TBT_Analyser::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 10, 0);
    ErsetzeEingangsnamen();
    TAnalyserData daten;
    daten.Lesen(r);
    // These values stand for streams before version 3, which end after the fixed block: first
    // trigger mode, 300 by 165, no filling, green traces.
    int32_t trigger = 0, breite = 300, hoehe = 165;
    bool fuellen = false;
    std::array<int32_t, 8> farben;
    farben.fill(instrumentGruen);
    if (Version >= 3) {
        trigger = r.ReadInteger();
        breite = r.ReadInteger();
        hoehe = r.ReadInteger();
        fuellen = r.ReadBoolean();
        for (int32_t& f : farben)
            f = RohInt32Lesen(r);
    }
    if (Version >= 40)
        DruckBlockLesen(r);
    // Taken over only when everything has been read, as in the scope.
    AnalyserData = daten;
    AnalyserTriggerIndex = trigger;
    AnalyserWidth = breite;
    AnalyserHeight = hoehe;
    AnalyserFill = fuellen;
    AnalyserFarben = farben;
    SetAnalyserData();
}

void TBT_Analyser::Reset()
{
    // The remembered levels start low, so a trigger input that is already high at the first call
    // counts as a rising edge.
    ExtAlt = TrigAlt = false;
    Count = MaxCount = TaktCount = 0;
    if (TMyAnalyser* a = fAnalyser.data())
        a->SetAufnahme(false);
}

void TBT_Analyser::Takt()
{
    // Counts only during a capture. In mode mTime, Simuliere takes a sample when the count reaches
    // TaktFaktor and sets it back to zero.
    if (TMyAnalyser* a = fAnalyser.data(); a && a->fAufnahme)
        ++TaktCount;
}

// Works in three steps: read the inputs, look for the trigger, and take a sample if the clock
// source chosen at the start of the capture says one is due. The old levels are stored at the end,
// after both edge tests have used them.
void TBT_Analyser::Simuliere()
{
    TMyAnalyser* a = fAnalyser.data();
    if (!a)
        return;
    const bool t = GetBoolean(8), e = GetBoolean(9);
    int byte = 0;
    // Input 0 becomes the lowest bit: with D0 and D2 high, byte is 5.
    for (int i = 0; i < 8; ++i)
        byte |= int(GetBoolean(i)) << i;
    const int modus = a->getTriggerIndex();
    const bool positiv = a->fTriggerPositiv;
    bool quelle = false;
    bool start = false;
    if (modus == 0)
        start = a->StartTaste;
    else if (modus == 1)
        start = true;
    else if (modus >= 2 && modus <= 10) {
        // Mode 2 watches the trigger input, modes 3 to 10 the data inputs 0 to 7; mode 5 tests bit
        // 2.
        quelle = modus == 2 ? t : ((byte >> (modus - 3)) & 1) != 0;
        start = positiv ? quelle && !TrigAlt : !quelle && TrigAlt;
    }
    if (start && !a->fAufnahme) {
        // Source and dividers are fixed for the whole capture. With neither time base nor external
        // clock checked, mMax applies.
        Modus = a->RB_Time->isChecked() ? mTime : a->RB_Ext->isChecked() ? mExt : mMax;
        MaxFaktor = a->GetSytemTaktFaktor();
        TaktFaktor = a->GetZeitBasisFaktor();
        a->SetAufnahme(true);
        a->StartTaste = false;
        Count = 0;
    }
    if (a->fAufnahme) {
        bool faellig = false;
        switch (Modus) {
        // The sample falls on the call after the count has reached the divider: with MaxFaktor 3,
        // three calls count up and the fourth samples; with 0, every call does.
        case mMax:
            // >=: the divider of a new capture may lie below a count kept from an earlier one.
            if (MaxCount >= MaxFaktor) {
                faellig = true;
                MaxCount = 0;
            } else
                ++MaxCount;
            break;
        case mTime:
            if (TaktCount >= TaktFaktor) {
                faellig = true;
                TaktCount = 0;
            }
            break;
        // Samples on the falling edge of the external input: high at the last call, low now.
        case mExt: faellig = ExtAlt && !e; break;
        }
        if (faellig) {
            a->Add(Count, byte);
            // After 100 samples the capture ends and the traces are drawn in one go.
            if (++Count >= 100) {
                a->SetAufnahme(false);
                Count = 0;
                a->ZeichneKanaele();
            }
        }
    }
    // Stored while idle too, so that the first external edge of a capture is a real one.
    ExtAlt = e;
    // Also followed during a capture: a source that rose meanwhile and stays high does not start
    // the next one. In modes 0 and 1 the old level is kept.
    if (modus >= 2 && modus <= 10)
        TrigAlt = quelle;
}

void TBT_Analyser::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 20));
    aCanvas.setPen(Qt::black);
    // The area is 30 shorter than the case, which puts the centred text 15 above the middle.
    aCanvas.drawText(QRect(Gehaeuse.Left, Gehaeuse.Top, Gehaeuse.Width(), Gehaeuse.Height() - 30), Qt::AlignCenter,
                     SprachText("Logik-Analyser", "Logic analyser", "Analyseur logique"));
    aCanvas.restore();
}
