/*
 * Turns pin levels into one-character device commands and reply bytes into pin values for an
 * eight-channel I/O module and a four-relay module. The free functions hold the protocol: command
 * tables, reply lengths, value conversion and which dialog rows are enabled. In the I/O module a
 * step first writes changed outputs, then deals with the one question held, and moves to the next
 * channel once that question is over. The channel index in the port ties it together: it selects
 * the pin, the command character and the owner of a reply. The relay module asks nothing and looks
 * at one relay per step.
 */
#include "drivers/serialdev/dlpio.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

namespace {

// Channels 1..8 in order.
constexpr char dlpHoch[] = "12345678";
constexpr char dlpTief[] = "QWERTYUI";
// The position in each string is the channel index from 0, so the order must match the pin order.
// Index 2 gives '3' for high, 'E' for low, 'D' for a digital read, 'C' for analog and '-' for
// temperature.
constexpr char dlpLeseDigital[] = "ASDFGHJK";
constexpr char dlpLeseAnalog[] = "ZXCVBNM,";
constexpr char dlpLeseTemperatur[] = "90-=OP[]";
constexpr char dlpRelaisEin[] = "1234";
constexpr char dlpRelaisAus[] = "QWER";
constexpr uint8_t dlpBinaer = '\\';

// Exactly 2.5 V counts as low. Both modules use this threshold.
bool dlpHochPegel(const TPin& p) { return p.GetStatus() > 2.5L; }

} // namespace

// The mask keeps the index inside the tables (8 wraps to 0), and a kind that is neither digital
// nor temperature is read as analog.
char DLPLeseBefehl(int32_t art, int kanal)
{
    const int k = kanal & 7;
    return art == dlpDigital ? dlpLeseDigital[k] : art == dlpTemperatur ? dlpLeseTemperatur[k] : dlpLeseAnalog[k];
}

char DLPAusgabeBefehl(bool hoch, int kanal) { return hoch ? dlpHoch[kanal & 7] : dlpTief[kanal & 7]; }

int DLPAntwortLaenge(int32_t art) { return art == dlpDigital ? 1 : 2; }

// The length is checked before any byte is read, so daten[1] is touched only when two bytes are
// there.
std::optional<long double> DLPWert(int32_t art, int32_t sensor, int32_t einheit, const uint8_t* daten, int anzahl)
{
    if (anzahl != DLPAntwortLaenge(art))
        return std::nullopt;
    if (art == dlpDigital)
        return daten[0] != 0 ? 5.0L : 0.0L;
    if (art == dlpTemperatur) {
        // Going through int16_t keeps the sign: 0xFF 0xFF is -1, which is -0.5 °C at half a degree
        // per step.
        const int16_t roh = int16_t(uint16_t(daten[0] | daten[1] << 8));
        // The DS18B20 counts sixteenths of a degree, the other two sensors halves. Bytes 0x91 0x01
        // are 401, so 25.0625 °C or 77.1125 °F; with a DS1820, 0x32 0x00 is 50, so 25 °C.
        long double t = (long double)roh / (sensor == dlpDS18B20 ? 16 : 2);
        if (einheit == dlpFahrenheit)
            t = t * 1.8L + 32;
        else if (einheit == dlpKelvin)
            t += 273.15L;
        return t;
    }
    const int wort = daten[0] << 8 | daten[1];
    if (wort > 1023) // a 10-bit converter
        return std::nullopt;
    // Full scale 1023 gives 5 V exactly; bytes 0x02 0x00 are 512, about 2.502 V.
    return (long double)wort * 5 / 1023;
}

TDLPFreigabe DLPFreigabe(int32_t modus, bool aus)
{
    if (aus)
        return {false, false, false, false};
    // The values follow the field order mode, direction, sensor, unit. A channel that is switched
    // off has all four rows disabled.
    return {true, modus == dlpDigital, modus == dlpTemperatur, modus == dlpTemperatur};
}

// ---------------------------------------------------------------------------------------------

void TDLPModul::setComParams()
{
    Leitung8N1(fBaud);
}

void TDLPModul::writeToStream(TWriter& w)
{
    RecordMitComIndexSchreiben(w);
}

void TDLPModul::readFromStream(TReader& r)
{
    RecordMitComIndexLesen(r);
}

// ---------------------------------------------------------------------------------------------

TDLP_IO8Port::TDLP_IO8Port()
{
    Name = Translate(QStringLiteral("Kanäle"));
    KanalArt = TKanalArt::Analog;
    const QString kanal = Translate(QStringLiteral("Kanal"));
    for (int i = 1; i <= 8; ++i) {
        TPin* p = neuerPin(kanal + QLatin1Char(' ') + QString::number(i), QStringLiteral("CH%1").arg(i), 0, 5.0L, true);
        // A new channel starts as an analog input; the pin dialog or a loaded record can change
        // that.
        p->PinType = ptAnalogue;
    }
    setIstEingang(true);
}

TDLP_IO8::TDLP_IO8() : TDLPModul(TBaudRate::br115200)
{
    Name = QStringLiteral("DLP-IO8");
    Antworten.FristMs = AntwortFristMs;
    // An answer carries no channel: a question is asked again until answered (Nachfrage).
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    fPort = neuerPort(std::make_unique<TDLP_IO8Port>());
    getPinListe();
    SetBasisAdresse();
}

void TDLP_IO8::getKonfigData()
{
    TDLPModul::getKonfigData();
    // The handler captures this, so a click on a pin in the dialog opens the editor for that pin.
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
}

void TDLP_IO8::setKonfigData()
{
    TDLPModul::setKonfigData();
    getPinListe();
    SetBasisAdresse();
}

void TDLP_IO8::readFromStream(TReader& r)
{
    TDLPModul::readFromStream(r);
    // Only a digital channel can be an output, whatever a record says.
    for (auto& p : fPort->PinListe)
        if (p->PinType != ptDigital)
            p->Direction = pdInput;
    getPinListe();
}

// Runs on each edit in the pin dialog and once before it is shown. Direction falls back to input
// when the mode is not digital, but stays as chosen when the channel is merely switched off.
void TDLP_IO8::DialogChange(int32_t modus, bool aus)
{
    Freigabe = DLPFreigabe(modus, aus);
    if (!aus && modus != dlpDigital && DirCombo && DirCombo->ItemIndex() != 0)
        DirCombo->SetItemIndex(0);
    if (ModeCombo && DirCombo && SensorCombo && UnitCombo) {
        ModeCombo->SetEnabled(Freigabe.Modus);
        DirCombo->SetEnabled(Freigabe.Richtung);
        SensorCombo->SetEnabled(Freigabe.Sensor);
        UnitCombo->SetEnabled(Freigabe.Einheit);
    }
}

void TDLP_IO8::ConfigClick(TPin* pin)
{
    if (!pin)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    // The pin type's number doubles as the combo index; a type beyond temperature is shown as
    // analog.
    int32_t modus = pin->PinType <= ptTemperature ? int32_t(pin->PinType) : 0;
    int32_t richtung = pin->Direction == pdOutput ? 1 : 0;
    bool aus = pin->Options[DLPOptAus] == 1;
    TPropSheet& s = dlg.PropScrollBox();
    ModeCombo = s.AddComboProp(Translate(QStringLiteral("Modus")), &modus,
                               {Translate(QStringLiteral("Analog")), Translate(QStringLiteral("Digital")),
                                Translate(QStringLiteral("Temperatur"))},
                               150);
    DirCombo = s.AddComboProp(Translate(QStringLiteral("Richtung")), &richtung,
                              {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 150);
    SensorCombo = s.AddComboProp(Translate(QStringLiteral("Sensor")), &pin->Options[DLPOptSensor],
                                 {QStringLiteral("DS1820"), QStringLiteral("DS18S20"), QStringLiteral("DS18B20")}, 150);
    UnitCombo = s.AddComboProp(Translate(QStringLiteral("Einheit")), &pin->Options[DLPOptEinheit],
                               {QStringLiteral("°C"), QStringLiteral("°F"), QStringLiteral("°K")}, 150);
    DisCheckbox = s.AddCheckProp(Translate(QStringLiteral("Kanal deaktivieren")), &aus);
    // Reads the controls themselves, because the local variables need not hold the new choice
    // while the dialog is open.
    const auto aenderung = [this](TProp&) { DialogChange(ModeCombo->ItemIndex(), DisCheckbox->Checked()); };
    for (TProp* row : {static_cast<TProp*>(ModeCombo), static_cast<TProp*>(DirCombo), static_cast<TProp*>(SensorCombo),
                       static_cast<TProp*>(UnitCombo), static_cast<TProp*>(DisCheckbox)})
        row->OnChange = aenderung;
    DialogChange(modus, aus);
    if (dlg.ShowModal() == 1) {
        // An index outside the three modes, such as -1 for no selection, becomes analog before it
        // is cast to a pin type.
        modus = modus >= dlpAnalog && modus <= dlpTemperatur ? modus : dlpAnalog;
        pin->PinType = TPinType(modus);
        // Keeps the rule that only a digital channel may be an output, which the loading code
        // enforces as well.
        pin->Direction = modus == dlpDigital && richtung == 1 ? pdOutput : pdInput;
        pin->Options[DLPOptAus] = aus ? 1 : 0;
    }
    // The pointers are valid only during the dialog; DialogChange tests the combos for null.
    ModeCombo = DirCombo = SensorCombo = UnitCombo = nullptr;
    DisCheckbox = nullptr;
}

void TDLP_IO8::SimStart()
{
    fPort->RequestPending = false;
    TDLPModul::SimStart();
    AusgaengeBeobachten(*fPort);
    // A temperature channel shows the median of its last three readings (from the first one on:
    // the start's zeros of unconnected pins are no readings).
    for (auto& p : fPort->PinListe) {
        p->HistoryLen = p->PinType == ptTemperature ? 3 : 0;
        p->ClearHistory();
    }
}

void TDLP_IO8::PortGeoeffnet(TCate& c, uint64_t)
{
    // What waits may be the reply of a channel still held: judged, not flushed.
    if (!LeitungWartet())
        c.FlushInQue();
    // Must precede the first question, since DLPWert decodes raw bytes and not text.
    c.Write(&dlpBinaer, 1);
    // A channel whose replies may still come (asked in the last run, or before the port was lost)
    // stays this driver's question: asked again first, or waited for.
    fPort->RequestPending = Nachfrage.Gehalten();
    // The held question's number is the channel passed to Fragen, so the turn resumes there and a
    // late reply reaches the right pin.
    if (fPort->RequestPending)
        fPort->Channel = uint8_t(Nachfrage.Frage() & 7);
    // -1 equals neither level, so the next scan sends each active output again, low ones included.
    fGesendet.fill(-1);
}

// Scans the pins only after a change was reported, and sends only levels that differ from the last
// one sent.
void TDLP_IO8::ausgeben(TCate& c)
{
    if (!AusgabeGemeldet)
        return;
    AusgabeGemeldet = false;
    for (size_t k = 0; k < fPort->PinListe.size(); ++k) {
        const TPin& pin = *fPort->PinListe[k];
        if (pin.Direction != pdOutput || pin.Options[DLPOptAus] == 1)
            continue;
        const int8_t hoch = dlpHochPegel(pin) ? 1 : 0;
        if (hoch == fGesendet[k])
            continue;
        const char b = DLPAusgabeBefehl(hoch, int(k));
        c.Write(&b, 1);
        fGesendet[k] = hoch;
    }
}

void TDLP_IO8::Austausch(TCate& c, uint64_t jetzt)
{
    using S = TNachfrage::TStand;
    // Comes before the early returns below, so an unanswered question does not delay an output.
    ausgeben(c);
    const S stand = FrageStand(jetzt, fDaten);
    if (stand == S::Frei && fPort->RequestPending) {
        // The channel's question is over (answered, its twins come or their time up).
        fPort->RequestPending = false;
        // Moves on before the pin is looked up, so the next channel can be asked in this same
        // step.
        weiter();
    }
    TPin& pin = *fPort->PinListe[fPort->Channel];
    const int kanal = fPort->Channel;
    const int32_t art = pin.PinType <= ptTemperature ? int32_t(pin.PinType) : dlpAnalog;
    if (stand == S::Wartet || stand == S::Zwillinge) {
        // An answer carries no channel: while the question is held, every reply is this
        // channel's, the late one and its twins alike.
        if (!fDaten.Sammle(c))
            return;
        const auto lesen = [&] {
            const auto w = DLPWert(art, pin.Options[DLPOptSensor], pin.Options[DLPOptEinheit], fDaten.Daten(), fDaten.Anzahl());
            if (w)
                pin.SetStatus(*w);
            return w.has_value();
        };
        // While the verdict is to hold, the collected bytes stay in the buffer; otherwise it is
        // set up afresh for a further reply to the same question.
        if (AntwortUrteilen(c, fDaten.Anzahl(), lesen) == TAntwortUrteil::Halten)
            return;
        fDaten.Erwarte(DLPAntwortLaenge(art));
        return;
    }
    if (stand == S::Frei) {
        // A channel that is switched off reads 0 and uses up its turn without a command.
        if (pin.Options[DLPOptAus] == 1) {
            pin.SetStatus(0);
            weiter();
            return;
        }
        if (pin.Direction == pdOutput) {
            weiter(); // written by ausgeben
            return;
        }
    }
    // A new question, or the one given up asked again (a late answer to it still counts).
    const char b = DLPLeseBefehl(art, kanal);
    // When the question does not go out, the channel and the pending flag stay as they are and a
    // later step tries again.
    if (!Fragen(c, &b, 1, kanal, jetzt))
        return;
    fDaten.Erwarte(DLPAntwortLaenge(art));
    fPort->RequestPending = true;
}

// ---------------------------------------------------------------------------------------------

TDLP_IOR4Port::TDLP_IOR4Port()
{
    Name = Translate(QStringLiteral("Kanäle"));
    KanalArt = TKanalArt::Relais;
    const QString relais = Translate(QStringLiteral("Relais"));
    for (int i = 1; i <= 4; ++i)
        neuerPin(relais + QLatin1Char(' ') + QString::number(i), QStringLiteral("RL%1").arg(i), 0, 5.0L, false);
    setIstEingang(false);
}

TDLP_IOR4::TDLP_IOR4() : TDLPModul(TBaudRate::br9600)
{
    Name = QStringLiteral("DLP-IOR4");
    fPort = neuerPort(std::make_unique<TDLP_IOR4Port>());
    getPinListe();
    SetBasisAdresse();
    SetHelpContext(37000);
}

void TDLP_IOR4::PortGeoeffnet(TCate& c, uint64_t)
{
    c.FlushInQue();
    // The array starts as zeros, which would pass for "low already sent"; -1 makes the first round
    // write all four relays.
    fGesendet.fill(-1);
}

// A changed relay waits for its turn, at most four steps. The index runs 0, 1, 2, 3 and wraps to 0
// through the mask.
void TDLP_IOR4::Austausch(TCate& c, uint64_t)
{
    const int k = fPort->Channel;
    const int8_t hoch = dlpHochPegel(*fPort->PinListe[size_t(k)]) ? 1 : 0;
    if (hoch != fGesendet[size_t(k)]) {
        const char b = hoch ? dlpRelaisEin[k] : dlpRelaisAus[k];
        c.Write(&b, 1);
        fGesendet[size_t(k)] = hoch;
    }
    fPort->Channel = uint8_t((k + 1) & 3);
}
