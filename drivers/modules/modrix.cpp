/*
 * Carries out the module's commands as 20-byte records over a serial port or a network tunnel,
 * keeps the configuration image up to date from the replies, and turns modes, values and sources
 * into display text. SendRequest arms the deadlines and the expected command, and GetResponse
 * checks against them until the exchange ends. Austausch loops over the two for callers that can
 * wait, and operation adds Uebernehmen, so the image changes only after a complete reply. Only one
 * request can be out at a time, since the deadlines, the buffer and the command byte are shared.
 * Cate or aUDP must be set beforehand, or sending fails.
 */
#include "drivers/modules/modrix.h"

#include "base/publics.h"
#include "base/translate.h"
#include "drivers/modules/netconfig.h"
#include "drivers/serial/cate.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

struct ModrixModusZeile {
    // ModeToString decodes both texts as UTF-8 and cuts the short form at the first "(", so the
    // part before the bracket has to make sense alone: "PWM AUSGANG(8 BIT, 50 Hz)" becomes "PWM
    // AUSGANG". Rows are found by position, so their order must follow TChannelMode.
    const char* de;
    const char* en;
};

// German and English long texts of the 23 modes, by mode number.
constexpr ModrixModusZeile modrixModi[ModrixModi] = {
    {"DEAKTIVIERT", "DISABLED"},
    {"ADC-EINGANG", "ADC INPUT"},
    {"DIGITAL-EINGANG (5V-LOGIK)", "DIGITAL INPUT (5V LOGIC)"},
    {"DIGITAL-EINGANG (PULLUP)", "DIGITAL INPUT (PULLUP)"},
    {"DIGITAL-AUSGANG (5V-LOGIK)", "DIGITAL OUTPUT (5V LOGIC)"},
    {"PWM AUSGANG(8 BIT, 50 Hz)", "PWM OUTPUT(8 BIT, 50 Hz)"},
    {"SERVO-AUSGANG (PWM 50Hz; 1...2ms)", "SERVO OUTPUT (PWM 50Hz; 1...2ms)"},
    {"BLINK-AUSGANG (T = 2n * 100ms)", "BLINK OUTPUT (T = 2n * 100ms)"},
    {"BLINK-AUSGANG (T = 2n * 1s)", "BLINK OUTPUT (T = 2n * 1s)"},
    {"PULS-AUSGANG (TH = n * 100ms)", "PULSE OUTPUT (TH = n * 100ms)"},
    {"PULSE-AUSGANG (TH = (n * 1s)", "PULSE OUTPUT (TH = (n * 1s)"},
    {"PWM RAMPE AUFWÄRTS (1x)", "PWM UP  RAMP (ONE SHOT)"},
    {"PWM RAMPE AUFWÄRTS (DAUERND)", "PWM UP SWEEP (CONTINIOUS)"},
    {"SERVO RAMPE AUFWÄRTS(1x)", "SERVO UP RAMP (ONE SHOT)"},
    {"SERVO RAMPE AUFWÄRTS (DAUERND)", "SERVO UP  SWEEP (CONTINIOUS)"},
    {"PWM RAMPE ABWÄRTS (1x)", "PWM DOWN RAMP (ONE SHOT)"},
    {"PWM RAMPE ABWÄRTS (DAUERND)", "PWM DOWN SWEEP (CONTINIOUS)"},
    {"SERVO RAMPE ABWÄRTS (1x)", "SERVO DOWN RAMP (ONE SHOT)"},
    {"SERVO RAMPE (DAUERND)", "SERVO DOWN SWEEP (CONTINIOUS)"},
    {"PWM RAMPE AUF/AB (1x)", "PWM UP/DOWN RAMP (ONE SHOT)"},
    {"PWM RAMPE AUF/AB (DAUERND)", "PWM UP/DOWN SWEEP (CONTINIOUS)"},
    {"SERVO RAMPE AUF/AB (1x)", "SERVO UP/DOWN RAMPS (ONE SHOT)"},
    {"SERVO RAMPE AUF/AB (DAUERND)", "SERVO UP/DOWN SWEEPS (CONTINIOUS)"},
};

// Covers the plain servo mode as well as its ramps and sweeps; ModusErlaubt ties this whole group
// to channels 13 to 18.
bool modrixServoModus(int m)
{
    return m == Pm_servo || m == Pm_servorampup || m == Pm_servosweepup || m == Pm_servorampdown ||
           m == Pm_servosweepdown || m == Pm_servorampupdown || m == Pm_servosweepupdown;
}

// The modes that run once per start: pulses and single ramps. Blinking and sweeps repeat by
// themselves, so SourceToString has no trigger source to show for them.
bool modrixTriggerModus(int m)
{
    return m == Pm_pulse100ms || m == Pm_pulse1s || m == Pm_pwmrampup || m == Pm_servorampup ||
           m == Pm_pwmrampdown || m == Pm_servorampdown || m == Pm_pwmrampupdown || m == Pm_servorampupdown;
}

// One decimal with the program's separator: 1.5 becomes "1,5 s" where that separator is a comma.
QString modrixZeit(double sekunden)
{
    QString s = QString::number(sekunden, 'f', 1);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s + QStringLiteral(" s");
}

void modrixWartenStandard(uint32_t ms)
{
    // Painting goes on; clicks and keys wait until the exchange is over, so no second exchange
    // starts inside this one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Sleeps 5 ms at most even when asked for 100, so that painting gets its turn again soon.
    // Austausch calls again with whatever time is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms, 5)));
}

} // namespace

int ModrixSprache() { return SprachIndex == 0 ? 0 : 1; }

TModrix::TModrix() : Warten(modrixWartenStandard) {}

TRequest TModrix::Anfrage(char command, uint8_t channelNo)
{
    TRequest r;
    r.Command = uint8_t(command);
    r.ChannelNo = channelNo;
    return r;
}

bool TModrix::SendRequest(const TRequest& anfrage, uint64_t jetzt, uint32_t pauseMs)
{
    // Cleared before anything can fail, so after an unsuccessful send GetResponse answers Keine
    // instead of waiting for an older request.
    fAusstehend = false;
    PortFehler = false;
    if (Cate) {
        int32_t n = 0;
        try {
            // A late reply must not answer this request.
            if (Cate->InQueLen() > 0)
                ++Spaete;
            // Has to come before the write; flushed afterwards, it could throw away the start of
            // the new reply.
            Cate->FlushInQue();
            n = Cate->Write(anfrage.Bytes(), int32_t(sizeof(TRequest)));
        } catch (const ECommError&) {
            PortFehler = true;
            n = -1;
        }
        // A record written only in part counts as a failed send, just like an exception, but
        // PortFehler stays false then, as the port itself raised nothing.
        if (n != int32_t(sizeof(TRequest))) {
            NoResponse = true;
            return false;
        }
        NoResponse = false;
        // The read time-out starts after the module's processing pause, so a long pause such as
        // the 2000 ms of WriteToEEPROM does not eat into it.
        fFrist = jetzt + pauseMs + Cate->ReadTimeout;
    } else if (aUDP) {
        // Empties the socket for the same reason as the serial flush. Here the count returned by
        // Leeren is added, while the serial side adds one per send however many bytes were
        // waiting.
        Spaete += aUDP->Leeren();
        if (!LanboxSendTxData(*aUDP, anfrage.Bytes(), int(sizeof(TRequest)), int(sizeof(TRequest)))) {
            NoResponse = true;
            return false;
        }
        fFrist = jetzt + pauseMs + NetzFristMs;
        // The socket gets the wait as a duration and fFrist holds it as a tick; both must describe
        // the same end. Sent at tick 1000 with a pause of 100 and NetzFristMs 3000, the reply is
        // looked for from 1100 and given up at 4100.
        aUDP->Erwarten(jetzt, pauseMs + NetzFristMs);
    } else {
        NoResponse = true;
        return false;
    }
    fPuffer.Erwarte(int(sizeof(TRequest)));
    fFrueh = jetzt + pauseMs;
    fAusstehend = true;
    // Kept so that GetResponse can compare the echoed command byte, the one mark in the record
    // that ties a reply to its request.
    fBefehl = anfrage.Command;
    return true;
}

TModrixStand TModrix::GetResponse(TRequest& antwort, uint64_t jetzt)
{
    if (!fAusstehend)
        return TModrixStand::Keine;
    // Before this tick the transport is not read at all, so the reply stays in the queue however
    // often the caller asks.
    if (jetzt < fFrueh)
        return TModrixStand::Wartet;
    bool fertig = false;
    bool fehler = false;
    bool falsch = false;
    if (Cate) {
        try {
            // Bytes may arrive over several calls; fPuffer keeps what has come so far, and fertig
            // turns true once the 20 are together.
            fertig = fPuffer.Sammle(*Cate);
            // Bytes behind the 20 (garbage before the reply shifts it onto them, or a second
            // reply): the record cannot be told from its neighbours.
            falsch = fertig && RestVerwerfen(*Cate);
        } catch (const ECommError&) {
            PortFehler = true;
            fehler = true;
        }
        if (fertig && !falsch)
            std::memcpy(antwort.Bytes(), fPuffer.Daten(), sizeof(TRequest));
    } else if (aUDP) {
        // Datagrams of another length, and replies that echo another command (a late reply to
        // an earlier request), are no reply to this one: counted with the late ones, and the
        // wait goes on for its own.
        TRequest empfangen;
        // Reads on past foreign datagrams within the same call, so one late reply does not cost an
        // extra pass. The loop ends with the matching reply or as soon as the socket has none to
        // hand over.
        while (aUDP->Nachsehen(empfangen.Bytes(), int(sizeof(TRequest)), jetzt, Spaete) == TLanboxUdp::TStand::Da) {
            if (empfangen.Command == fBefehl) {
                antwort = empfangen;
                fertig = true;
                break;
            }
            ++Spaete;
        }
    } else {
        fehler = true;
    }
    // A reply echoes its command: one that echoes another answers another request.
    if (fertig && !falsch && antwort.Command != fBefehl)
        falsch = true;
    // Must be tested before fertig, which is true as well when 20 bytes came but were judged to be
    // no reply.
    if (falsch) {
        fAusstehend = false;
        NoResponse = true;
        return TModrixStand::Verworfen;
    }
    if (fertig) {
        fAusstehend = false;
        NoResponse = false;
        return TModrixStand::Fertig;
    }
    // The deadline is checked only after reading, so a reply that is complete in the very step in
    // which the time runs out still counts.
    if (fehler || jetzt >= fFrist) {
        fAusstehend = false;
        NoResponse = true;
        // A reply cut short came, but is none.
        return !fehler && Cate && fPuffer.Anzahl() > 0 ? TModrixStand::Verworfen : TModrixStand::Fehlt;
    }
    return TModrixStand::Wartet;
}

bool TModrix::Austausch(const TRequest& anfrage, TRequest& antwort, uint32_t pauseMs)
{
    // A failed send ends here, without a single wait.
    if (!SendRequest(anfrage, platform::tickCount64(), pauseMs))
        return false;
    for (;;) {
        // The tick is read anew in each round, because the loop ends without a reply only when the
        // clock reaches fFrist. A replacement for Warten that works on a fake clock therefore has
        // to advance it, and Warten must never be empty.
        const uint64_t jetzt = platform::tickCount64();
        switch (GetResponse(antwort, jetzt)) {
        case TModrixStand::Fertig:
            return true;
        case TModrixStand::Fehlt:
        case TModrixStand::Verworfen:
        case TModrixStand::Keine:
            return false;
        case TModrixStand::Wartet:
            break;
        }
        // Before fFrueh the rest of the pause is requested, since looking earlier is pointless:
        // sent at 1000 with a pause of 100, the first round at 1000 asks for 100 ms. After that
        // the reply is polled in steps of 5 ms.
        Warten(jetzt < fFrueh ? uint32_t(fFrueh - jetzt) : 5u);
    }
}

// Reading and writing commands share a case, because the reply to a write carries the field too:
// the image then holds what the module reported, not what was sent. The caller must pass only a
// reply that GetResponse gave as Fertig. Commands without a case, such as 'V' or 'Y', leave the
// image as it is.
void TModrix::Uebernehmen(const TRequest& anfrage, const TRequest& antwort)
{
    switch (anfrage.Command) {
    case 'O':
    case 'N':
        // The channel is taken from the request and counts from 1 there, so channel 7 goes to
        // index 6. The range check keeps a request for any other number from writing outside the
        // array.
        if (anfrage.ChannelNo >= 1 && anfrage.ChannelNo <= ModrixKanaele)
            DeviceConfig.ChannelName[anfrage.ChannelNo - 1] = antwort.Params;
        break;
    case 'E':
    case 'D':
        DeviceConfig.Port_Mode = antwort.Params;
        break;
    case 'T':
    case 'S':
        DeviceConfig.Port_Stat = antwort.Params;
        break;
    case 'G':
    case 'F':
        DeviceConfig.Port_Source = antwort.Params;
        break;
    case 'W':
        // The module may report 3 for the 1.1 V reference (the value SetVREF sends).
        DeviceConfig.VREF = std::min<uint8_t>(antwort.ChannelNo, 2);
        break;
    default:
        break;
    }
}

// The path shared by the blocking commands: build the record, exchange it, then update the image.
// On failure the image keeps its former content, including values the caller put there in order to
// send them.
bool TModrix::operation(char command, uint8_t channelNo, const uint8_t* params, uint32_t pauseMs)
{
    TRequest anfrage = Anfrage(command, channelNo);
    // params must point to 18 readable bytes, since the whole field is copied whatever the
    // command. Null leaves the field at zero, as the reading commands do.
    if (params)
        std::memcpy(anfrage.Params.data(), params, ModrixKanaele);
    TRequest antwort;
    if (!Austausch(anfrage, antwort, pauseMs))
        return false;
    Uebernehmen(anfrage, antwort);
    return true;
}

bool TModrix::GetChannelName(int CH)
{
    if (CH < 0 || CH >= ModrixKanaele)
        return false;
    // CH counts from 0 and the wire from 1, so CH 0 is sent as 1 and CH 17 as 18.
    return operation('O', uint8_t(CH + 1), nullptr);
}

bool TModrix::SetChannelName(int CH)
{
    if (CH < 0 || CH >= ModrixKanaele)
        return false;
    // A name fits the parameter field exactly only because ModrixNamenLaenge and ModrixKanaele are
    // both 18; changing one of them alone would break this copy.
    return operation('N', uint8_t(CH + 1), DeviceConfig.ChannelName[size_t(CH)].data());
}

bool TModrix::GetChannelNames()
{
    // A module that does not answer one name is not asked for the rest: each would wait its
    // whole time-out.
    bool alle = true;
    for (int ch = 0; ch < ModrixKanaele && alle; ++ch) {
        alle = GetChannelName(ch);
        if (Fortschritt)
            Fortschritt(ch + 1);
    }
    // Reported after a failure as well, so a progress display returns to its idle state either
    // way.
    if (Fortschritt)
        Fortschritt(0);
    return alle;
}

bool TModrix::GetChannelModes() { return operation('E', 0, nullptr); }
// The modes of all 18 channels go out, and aChannel is passed on unchanged, unlike the CH of the
// name functions, which is raised by one. The same holds for SetChannelStats and
// SetChannelSources.
bool TModrix::SetChannelModes(int aChannel) { return operation('D', uint8_t(aChannel), DeviceConfig.Port_Mode.data()); }
bool TModrix::GetChannelStats() { return operation('T', 0, nullptr); }
bool TModrix::SetChannelStats(int aChannel) { return operation('S', uint8_t(aChannel), DeviceConfig.Port_Stat.data()); }
bool TModrix::GetChannelSources() { return operation('G', 0, nullptr); }
bool TModrix::SetChannelSources(int aChannel)
{
    return operation('F', uint8_t(aChannel), DeviceConfig.Port_Source.data());
}
bool TModrix::GetVREF() { return operation('W', 0, nullptr); }
// The wire values are 0, 1 and 3; the reply is not looked at.
bool TModrix::SetVREF() { return operation('V', DeviceConfig.VREF >= 2 ? 3 : DeviceConfig.VREF, nullptr); }
// The module needs two seconds to write its EEPROM; a missing confirmation stays a failure.
bool TModrix::WriteToEEPROM() { return operation('Y', 0, nullptr, 2000); }
bool TModrix::ReadFromEEPROM() { return operation('X', 0, nullptr, 500); }
bool TModrix::ReSyncIntervals() { return operation('Z', 0, nullptr); }

QString TModrix::Name(int CH) const
{
    if (CH < 0 || CH >= ModrixKanaele)
        return {};
    const auto& n = DeviceConfig.ChannelName[size_t(CH)];
    // A name that fills all 18 bytes has no zero; the search then stops at the end of the array,
    // and the length is passed explicitly instead of relying on a terminator.
    const auto ende = std::find(n.begin(), n.end(), uint8_t(0));
    return platform::fromAnsi(reinterpret_cast<const char*>(n.data()), qsizetype(ende - n.begin()));
}

// Changes only the image; SetChannelName sends it to the module.
void TModrix::SetName(int CH, const QString& name)
{
    if (CH < 0 || CH >= ModrixKanaele)
        return;
    // Cut after the conversion, because the limit counts bytes in the module's code page. A
    // 20-character name keeps its first 17 bytes.
    const QByteArray b = platform::toAnsi(name).left(ModrixNamenLaenge - 1);
    auto& n = DeviceConfig.ChannelName[size_t(CH)];
    // Clearing first removes the tail of a longer old name and supplies the closing zero, as at
    // most 17 of the 18 bytes are copied below.
    n.fill(0);
    std::memcpy(n.data(), b.constData(), size_t(b.size()));
}

// ADC input is limited to channels 7 to 12, which ChannelID calls C0 to C5, and the servo modes to
// 13 to 18, called D2 to D7. The mode number itself is not checked: an unknown one counts as
// allowed, and ModeToString sorts it out afterwards.
bool TModrix::ModusErlaubt(int aChannel, int aMode)
{
    if (aChannel == 0)
        return true;
    if (aMode == Pm_adc_input)
        return aChannel >= 7 && aChannel <= 12;
    if (modrixServoModus(aMode))
        return aChannel >= 13 && aChannel <= 18;
    return true;
}

QString TModrix::ModeToString(int aChannel, int aMode, bool Longname, int sprache)
{
    // A "-" marks a mode the channel cannot run, or an unknown language; a mode number outside the
    // table gives an empty text below. With aChannel 0 the channel does not matter.
    if (!ModusErlaubt(aChannel, aMode) || (sprache != 0 && sprache != 1))
        return QStringLiteral("-");
    if (aMode < 0 || aMode >= ModrixModi)
        return {};
    QString text = QString::fromUtf8(sprache == 0 ? modrixModi[aMode].de : modrixModi[aMode].en);
    if (!Longname) {
        const qsizetype klammer = text.indexOf(QLatin1Char('('));
        if (klammer >= 0)
            text.truncate(klammer);
        text = text.trimmed();
    }
    return text;
}

// The same byte is read differently for each mode: 15 shows as "VAL=15" for PWM, as "T=3,0 s" for
// the fast blink and as "TH=1,5 s" for the short pulse, given a decimal comma.
QString TModrix::ParamToString(int aMode, int aParam, int sprache)
{
    Q_UNUSED(sprache);
    const QString n = QString::number(aParam);
    switch (aMode) {
    case Pm_adc_input:
        return QStringLiteral("MSB=") + n;
    case Pm_open_input:
    case Pm_pullup_input:
    case Pm_output:
        return aParam != 0 ? QStringLiteral("HIGH") : QStringLiteral("LOW");
    case Pm_pwm:
        return QStringLiteral("VAL=") + n;
    case Pm_servo:
        return QStringLiteral("POS=") + n;
    // The value stands for half a period, hence the factor 2: 5 gives 1.0 s in the 100 ms mode and
    // 10.0 s in the 1 s mode. Zero has no period and shows dashes.
    case Pm_blink100ms:
    case Pm_blink1s:
        return QStringLiteral("T=") + (aParam == 0 ? QStringLiteral("---")
                                                   : modrixZeit(aMode == Pm_blink100ms ? aParam * 2 / 10.0 : aParam * 2.0));
    case Pm_pulse100ms:
    case Pm_pulse1s:
        return QStringLiteral("TH=") + (aParam == 0 ? QStringLiteral("---")
                                                    : modrixZeit(aMode == Pm_pulse100ms ? aParam / 10.0 : double(aParam)));
    default:
        // Relies on the ramps and sweeps being consecutive in TChannelMode. The duration is one
        // more than the value, so 0 means 1.0 s and 255 means 256.0 s, and no dashes are needed.
        if (aMode >= Pm_pwmrampup && aMode <= Pm_servosweepupdown)
            return QStringLiteral("D=") + modrixZeit(aParam + 1.0);
        return {};
    }
}

QString TModrix::SourceToString(int aMode, int aSource, int sprache)
{
    // The source number depends on the mode: for plain PWM and servo, 1 to 6 name an analogue
    // input, for the one-shot modes a B pin whose falling edge starts them. Source 3 is "ADC2
    // (C2)" in the first case and "B2 falling" in the second. Other modes have no source and give
    // an empty text.
    if (aMode == Pm_pwm || aMode == Pm_servo) {
        if (aSource == 0)
            return QStringLiteral("Software");
        if (aSource >= 1 && aSource <= 6)
            return QStringLiteral("ADC%1 (C%1)").arg(aSource - 1);
        return {};
    }
    if (modrixTriggerModus(aMode)) {
        if (aSource == 0)
            return QStringLiteral("Software");
        if (aSource >= 1 && aSource <= 6)
            return QStringLiteral("B%1").arg(aSource - 1) +
                   (sprache == 0 ? QStringLiteral(" fallend") : sprache == 1 ? QStringLiteral(" falling") : QString());
    }
    return {};
}

QString TModrix::ChannelID(int ChannelNo)
{
    if (ChannelNo >= 1 && ChannelNo <= 6)
        return QStringLiteral("B%1").arg(ChannelNo - 1);
    if (ChannelNo >= 7 && ChannelNo <= 12)
        return QStringLiteral("C%1").arg(ChannelNo - 7);
    // The D pins start at 2, hence the offset of 11: channel 13 is D2 and channel 18 is D7.
    // Numbers outside 1 to 18, including the 0 that stands for any channel, give an empty text.
    if (ChannelNo >= 13 && ChannelNo <= 18)
        return QStringLiteral("D%1").arg(ChannelNo - 11);
    return {};
}
