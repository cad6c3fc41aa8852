/*
 * Keeps a pin's value, filters it, converts it to and from converter words, and stores the pin as
 * a stream record. SetStatus takes a new value, raises the change flags and feeds the optional
 * history. GetStatus gives the raw value or the history's median, and the boolean, byte, word and
 * stream outputs build on it. The record has no field tags, so readFromStream must read in exactly
 * the order writeToStream writes.
 */
#include "hardware/iopin.h"

#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {

bool ioPinDiffers(long double a, long double b)
{
    // A comparison with a NaN counts as equal, so a NaN never raises the change flag.
    return a < b || a > b;
}

template <typename E>
E ioPinEnumFromStream(int32_t v, int32_t count, const QString& pinName, const char* what)
{
    // Checked before the cast, so no stored number outside the enum reaches a pin. With count 2, 0
    // and 1 pass and 2 raises EReadError.
    if (v < 0 || v >= count)
        throw EReadError(QStringLiteral("%1: Pin \"%2\", %3 %4")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), pinName, QString::fromLatin1(what))
                             .arg(v));
    return static_cast<E>(v);
}

} // namespace

void SplitRecordName(const QString& text, QString& name, int32_t& version)
{
    const qsizetype caret = text.indexOf(u'^');
    if (caret < 0) {
        name = text;
        version = 0;
        return;
    }
    name = text.left(caret);
    // Everything after the first '^' must be the number: "A^1" gives version 1, while "A^1^2"
    // fails on "1^2".
    const QString number = text.mid(caret + 1);
    bool ok = false;
    version = number.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EReadError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(number));
}

TPin::TPin() = default;

TPin* TPin::CreateDigital()
{
    // The caller owns the returned pin. The 0 to 5 range matches setBoolStatus, and getBoolStatus
    // switches at its middle.
    auto* p = new TPin;
    p->PinType = ptDigital;
    p->LowValue = 0;
    p->HighValue = 5.0L;
    p->Einstellbar = false;
    return p;
}

void TPin::SetStatus(long double S)
{
    // Stamped on every call, also when the value stays the same.
    TimeCount = platform::passCounter();
    if (ioPinDiffers(S, fStatus)) {
        fStatusChanged = true;
        aenderungMelden();
    }
    fStatus = S;

    // A negative length counts as no history. Entries left from a longer setting still go on to
    // the trimming below.
    const size_t len = HistoryLen > 0 ? size_t(HistoryLen) : 0;
    if (len == 0 && StatusHistory.empty())
        return;
    aenderungMelden(); // the filtered level may change with the same value
    // A new history is filled with the first value, so the median starts there and not at zero.
    while (StatusHistory.size() < len)
        StatusHistory.push_back(S);
    if (StatusHistory.size() > len)
        StatusHistory.erase(StatusHistory.begin(), StatusHistory.begin() + (StatusHistory.size() - len));
    if (!StatusHistory.empty()) {
        // Brings the oldest entry to the front, where S replaces it: 3, 2, 1 with a new 4 becomes
        // 1, 3, 2 and then 4, 3, 2.
        std::rotate(StatusHistory.begin(), StatusHistory.end() - 1, StatusHistory.end());
        StatusHistory.front() = S;
    }
}

long double TPin::GetStatus() const
{
    // One or two entries cannot outvote an outlier, so the raw value is used until there are
    // three.
    if (StatusHistory.size() < 3)
        return fStatus;
    return BestOfHistory();
}

long double TPin::BestOfHistory() const
{
    if (StatusHistory.empty())
        return fStatus;
    // nth_element reorders its range, so it works on a copy and the history stays in time order.
    // An even count yields the upper middle: 1, 2, 3, 4 gives 3.
    historyScratch_.assign(StatusHistory.begin(), StatusHistory.end());
    const auto mid = historyScratch_.begin() + historyScratch_.size() / 2;
    // NaNs sort last, which keeps the ordering strict and the median defined.
    std::nth_element(historyScratch_.begin(), mid, historyScratch_.end(), [](long double a, long double b) {
        if (std::isnan(a))
            return false;
        if (std::isnan(b))
            return true;
        return a < b;
    });
    return *mid;
}

bool TPin::getBoolStatus() const
{
    if (!angeschlossen && PinType == ptDigital && Direction == pdOutput)
        return true;
    // Exactly 2.5 reads low, and so does a NaN.
    return GetStatus() > 2.5L;
}

uint8_t TPin::Status_to_Byte() const
{
    const long double v = GetStatus();
    // Converting an infinity or NaN to an integer is undefined, hence 0.
    if (!std::isfinite(v))
        return 0;
    // Wraps instead of clamping: 300 gives 44, and -1 gives 255 after the correction below.
    long double m = std::fmod(std::nearbyint(v), 256.0L);
    if (m < 0)
        m += 256.0L;
    return uint8_t(m);
}

long double TPin::Aufloesung() const
{
    const long double words = (long double)ADHighValue - (long double)ADLowValue;
    // With 0 here, setWandlerWert turns every word into LowValue.
    if (words == 0)
        return 0;
    return (HighValue - LowValue) / words;
}

uint16_t TPin::getWandlerWert() const
{
    const long double words = (long double)ADHighValue - (long double)ADLowValue;
    const long double span = HighValue - LowValue;
    if (words == 0 || span == 0 || !std::isfinite(span))
        return ADLowValue;
    // (value - low) / Aufloesung, multiplied out so that a value halfway between two words is
    // exactly halfway (5 of 0..10 on 0..255 is 127.5, not 127.4999...).
    const long double a = (GetStatus() - LowValue) * words / span + ADLowValue;
    // A NaN fails both range comparisons below and would reach the integer cast.
    if (std::isnan(a))
        return ADLowValue;
    if (a > ADHighValue)
        return ADHighValue;
    if (a < ADLowValue)
        return ADLowValue;
    return uint16_t(std::nearbyint(a)); // ties to even, like the FPU's default rounding
}

void TPin::setWandlerWert(uint16_t W)
{
    TimeCount = platform::passCounter();
    // Word 51 on 0..255 with a range of 0..10 gives 2. W is not clamped, so a word beyond
    // ADHighValue gives a value beyond HighValue.
    const long double a = Aufloesung() * ((long double)W - (long double)ADLowValue) + LowValue;
    if (ioPinDiffers(a, fStatus)) {
        fStatusChanged = true;
        aenderungMelden();
    }
    fStatus = a;
}

long double TPin::Limit(long double aValue, long double LoLimit, long double HiLimit)
{
    if (aValue < LoLimit)
        return LoLimit;
    // A NaN fails both tests and comes out as HiLimit.
    if (aValue <= HiLimit)
        return aValue;
    return HiLimit;
}

void TPin::assign(const TPin& p)
{
    // Copies the description only. Status, history, HistoryLen, wiring and the owner's flag
    // pointer stay this pin's own.
    Name = p.Name;
    KurzName = p.KurzName;
    LowValue = p.LowValue;
    HighValue = p.HighValue;
    Einstellbar = p.Einstellbar;
    ADLowValue = p.ADLowValue;
    ADHighValue = p.ADHighValue;
    Gain = p.Gain;
    Offset = p.Offset;
    Direction = p.Direction;
    InputMode = p.InputMode;
    Polarity = p.Polarity;
    PinType = p.PinType;
    Options = p.Options;
    PinIndex = p.PinIndex;
    PortIndex = p.PortIndex;
    aenderungMelden(); // type and direction decide the level of an open pin
}

void TPin::ClearHistory()
{
    // HistoryLen stays, so the next SetStatus fills the history afresh; until then GetStatus
    // returns fStatus, which may differ from the old median.
    StatusHistory.clear();
    aenderungMelden();
}

void TPin::writeToStream(TWriter& w)
{
    // '^' separates name and version in the record, so one inside the name becomes a blank, in the
    // pin itself too: "A^B" is stored as "A B^1".
    const qsizetype caret = Name.indexOf(u'^');
    if (caret >= 0)
        Name[caret] = u' ';
    w.WriteString(Name + u'^' + QString::number(CurrentPinVersion));
    w.WriteString(KurzName);
    w.WriteInteger(int32_t(PortIndex));
    w.WriteInteger(int32_t(PinIndex));
    w.WriteFloat(LowValue);
    w.WriteFloat(HighValue);
    w.WriteBoolean(Einstellbar);
    // With a history of three or more, the median is stored, not the last raw value.
    w.WriteFloat(GetStatus());
    w.WriteInteger(int32_t(ADLowValue));
    w.WriteInteger(int32_t(ADHighValue));
    w.WriteFloat(Gain);
    w.WriteFloat(Offset);
    w.WriteInteger(int32_t(Direction));
    w.WriteInteger(int32_t(InputMode));
    w.WriteInteger(int32_t(Polarity));
    w.WriteInteger(int32_t(PinType));
    for (int32_t o : Options)
        w.WriteInteger(o);
}

void TPin::readFromStream(TReader& r, bool NameAuslesen)
{
    QString name;
    int32_t version = 0;
    SplitRecordName(r.ReadString(), name, version);
    const QString kurz = r.ReadString();
    if (NameAuslesen) {
        Name = name;
        KurzName = kurz;
    }
    // Read only to move past them in the stream.
    r.ReadInteger(); // PortIndex and PinIndex: the owner sets them
    r.ReadInteger();
    LowValue = r.ReadFloat();
    HighValue = r.ReadFloat();
    Einstellbar = r.ReadBoolean();
    SetStatus(r.ReadFloat());
    // Words are stored as integers; like the original they keep their low 16 bits.
    ADLowValue = uint16_t(r.ReadInteger());
    ADHighValue = uint16_t(r.ReadInteger());
    // A version 0 record ends after the converter words; reading on would consume the data that
    // follows it.
    if (version >= 1) {
        Gain = r.ReadFloat();
        Offset = r.ReadFloat();
        Direction = ioPinEnumFromStream<TPinDirection>(r.ReadInteger(), 2, name, "Direction");
        InputMode = ioPinEnumFromStream<TPinInputMode>(r.ReadInteger(), 2, name, "InputMode");
        Polarity = ioPinEnumFromStream<TPinPolarity>(r.ReadInteger(), 2, name, "Polarity");
        PinType = ioPinEnumFromStream<TPinType>(r.ReadInteger(), 4, name, "PinType");
        // The record holds no count, so the size of Options is part of the format.
        for (int32_t& o : Options)
            o = r.ReadInteger();
    } else {
        Gain = 1.0L;
        Offset = 0;
        Direction = pdInput;
        InputMode = imSingleEnded;
        Polarity = ppUnipolar;
        PinType = ptAnalogue;
        Options.fill(0);
    }
}
