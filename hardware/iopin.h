#pragma once
// One pin of a hardware driver: the value that travels between the circuit and a device, with
// its range, converter words, direction and an optional median history.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class TReader;
class TWriter;

enum TPinDirection : uint8_t { pdInput, pdOutput };
enum TPinInputMode : uint8_t { imSingleEnded, imDifferential };
enum TPinPolarity : uint8_t { ppUnipolar, ppBipolar };
enum TPinType : uint8_t { ptAnalogue, ptDigital, ptTemperature, ptNumeric };

class TPin {
public:
    TPin();
    static TPin* CreateDigital();
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;

    int32_t CurrentPinVersion = 1;
    QString Name;
    QString KurzName;
    QString StringStatus;
    int32_t PortIndex = 0;
    int32_t PinIndex = 0;
    long double LowValue = 0;
    long double HighValue = 0;
    bool Einstellbar = false;
    long double fStatus = 0;
    bool fStatusChanged = false;
    // The owner's flag, raised whenever this pin's level may have changed: with fStatusChanged,
    // on every value a history takes, when the pin's settings or history are replaced, and when
    // its port wires or unwires it. A driver that watches a few pins for edges then looks at
    // them only when it is up.
    bool* Aenderungsmeldung = nullptr;
    long double AltStatus = 0;
    bool AltBoolStatus = false;
    QString AltStringStatus;
    uint16_t ADLowValue = 0;
    uint16_t ADHighValue = 0;
    long double Gain = 1.0L;
    long double Offset = 0;
    TPinDirection Direction = pdInput;
    TPinInputMode InputMode = imSingleEnded;
    TPinPolarity Polarity = ppUnipolar;
    TPinType PinType = ptAnalogue;
    std::array<int32_t, 11> Options{};
    std::vector<long double> StatusHistory; // newest first
    int32_t HistoryLen = 0;                 // 0: no history
    bool angeschlossen = false;
    QStringList* DataList = nullptr;        // owned by the driver
    int64_t TimeCount = 0;

    void SetStatus(long double S);
    long double GetStatus() const;
    void setBoolStatus(bool B) { SetStatus(B ? 5.0L : 0.0L); }
    bool getBoolStatus() const;
    void aenderungMelden() const
    {
        if (Aenderungsmeldung)
            *Aenderungsmeldung = true;
    }
    bool getStatusChanged()                  // returns the flag and clears it
    {
        const bool b = fStatusChanged;
        fStatusChanged = false;
        return b;
    }
    void setStatusChanged(bool b) { fStatusChanged = b; }
    uint8_t Status_to_Byte() const;
    long double Aufloesung() const;          // value per converter step; 0 for a range of one word
    uint16_t getWandlerWert() const;
    void setWandlerWert(uint16_t W);
    static long double Limit(long double aValue, long double LoLimit, long double HiLimit);
    void assign(const TPin& p);
    void ClearHistory();
    long double BestOfHistory() const;

    void writeToStream(TWriter& w);
    void readFromStream(TReader& r, bool NameAuslesen);

private:
    mutable std::vector<long double> historyScratch_; // reused by BestOfHistory: no allocation per pass
};

// Splits "name^version" at the first '^'. Without '^' the version is 0. A version that is not a
// decimal number raises EReadError.
void SplitRecordName(const QString& text, QString& name, int32_t& version);
