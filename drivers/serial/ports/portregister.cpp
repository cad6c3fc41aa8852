/*
 * Moves 8 or 16 bits between pins and one I/O address, once for a falling clock edge.
 * TPortRegister watches the clock input in setOutput and marks the access as due; its next
 * MachEsJetzt lets the base class step and clears the mark. TPortRegisterPort does the access
 * itself, its direction and width coming from the table row that both objects refer to. The clock
 * is an extra input beside the data pins, so the input count is set again after steps that may
 * change it.
 */
#include "drivers/serial/ports/portregister.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/portio.h"

// The classes TwPort, TrPort, TwPort16 and TrPort16 pick their rows by position 0 to 3, so the
// order must not change. Drivers and ports keep references to these rows, not copies.
const TPortRegisterArt PortRegisterArten[4] = {
    {"TwPort", "TwPortDOutPort", true, 8,
     {"8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)"}, "WPort8-",
     {"Port-WRITE", "Port-WRITE", "Port-Ecriture"}, {"Port-WRITE", "Port-WRITE", "Port-Ecriture"},
     {"Bit ", "Bit ", "Bit "}},
    {"TrPort", "TrPortDInPort", false, 8,
     {"8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)"}, "RPort8-",
     {"Port-READ", "Port-READ", "Port-Lecture"}, {"Port-READ", "Port-READ", "Port-Lecture"},
     {"Bit ", "Bit ", "Bit "}},
    {"TwPort16", "TwPort16DOutPort", true, 16,
     {"16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)"}, "WPort16-",
     {"Port-WRITE\r(16)", "Port-WRITE\r(16)", "Port-Ecriture\r(16)"},
     {"Port-WRITE (16)", "Port-WRITE (16)", "Port-Ecriture (16)"}, {"Bit ", "Bit ", "Bit "}},
    {"TrPort16", "TrPort16DInPort", false, 16,
     {"16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)"}, "RPort16-",
     {"Port-READ\r(16)", "Port-READ\r(16)", "Port-Lecture\r(16)"},
     {"Port-READ (16)", "Port-READ (16)", "Port-Lecture (16)"}, {"Bit ", "Bit ", "Bits "}},
};

namespace {

// Takes a reference to an array of exactly three texts, in the order German, English, French.
QString sprachZeile(const char* const (&texte)[3]) { return SprachText(texte[0], texte[1], texte[2]); }

} // namespace

TPortRegisterPort::TPortRegisterPort(const TPortRegisterArt& art)
    : fArt(art)
{
    Name = SprachText("Daten", "Data", "Données");
    KanalArt = TKanalArt::Digital;
    const QString pinName = sprachZeile(art.PinName);
    for (int i = 0; i < art.Bits; ++i)
        neuerPin(pinName + QString::number(i), QStringLiteral("D%1").arg(i), 0, 5.0L, false);
    // A register that is written takes its values from the circuit, so its port is an output; a
    // read one is an input.
    setIstEingang(!art.Schreiben);
}

void TPortRegisterPort::MachEsJetzt()
{
    // An address below 255, such as the initial 0, means that no register is set and nothing is
    // accessed.
    if (BasisAdresse < 255)
        return;
    const uint16_t adresse = uint16_t(BasisAdresse);
    bool ok = true;
    if (fArt.Schreiben) {
        const uint16_t w = PinsHoch(*this);
        ok = fArt.Bits == 16 ? WritePortWord(adresse, w) : WritePortByte(adresse, uint8_t(w & 0xFF));
    } else if (fArt.Bits == 16) {
        const auto w = ReadPortWord(adresse);
        // The pins are set only from a successful read; after a failed one they keep their values
        // and the failure is reported below.
        if ((ok = w.has_value()))
            SetPortWord(*w);
    } else {
        const auto b = ReadPortByte(adresse);
        if ((ok = b.has_value()))
            SetPortWord(*b);
    }
    if (!ok)
        PortIOAusfall(adresse);
}

TPortRegister::TPortRegister(const TPortRegisterArt& art)
    : fArt(art)
{
    Name = sprachZeile(art.Name);
    fPort = neuerPort(std::make_unique<TPortRegisterPort>(art));
    getPinListe();
    EingaengeZaehlen();
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(42000);
}

QString TPortRegister::BiboName() { return sprachZeile(fArt.BiboName); }
QString TPortRegister::Beschriftung() { return sprachZeile(fArt.Beschriftung); }

void TPortRegister::getPinListe()
{
    // The base class makes the list without knowing of the clock, so the count is corrected after
    // it.
    TTVicInterface::getPinListe();
    if (fPort) // not yet while the port is being made
        EingaengeZaehlen();
}

void TPortRegister::EingaengeZaehlen()
{
    // A write driver has its data pins plus the clock, 9 or 17 inputs; a read driver has the clock
    // alone.
    OutputAnz = fArt.Schreiben ? int(fPort->PinListe.size()) + 1 : 1;
}

void TPortRegister::setOutput(int index, long double aStatus)
{
    if (index == TaktIndex()) {
        const bool hoch = aStatus > 2.5L;
        // Only a change of level matters. Going from 5 V to 0 V makes the access due, while a
        // repeated 0 V or a rising edge does not.
        if (hoch != CLK) {
            CLK = hoch;
            if (!hoch)
                Faellig = true;
        }
    } else if (fArt.Schreiben) {
        // Data reaches the pins at once, but the register is not written before the clock falls. A
        // read driver ignores every index but its clock.
        TTVicInterface::setOutput(index, aStatus);
    }
}

void TPortRegister::setOutputAngeschlossen(int index, bool aBoolean)
{
    // The clock has no pin behind it, so its index, equal to Bits for a write driver, is not
    // passed on.
    if (fArt.Schreiben && index >= 0 && index < fArt.Bits)
        TTVicInterface::setOutputAngeschlossen(index, aBoolean);
}

void TPortRegister::MachEsJetzt()
{
    if (!Faellig)
        return;
    // The mark is a flag, not a counter: two falling edges before this step lead to one access.
    TTVicInterface::MachEsJetzt();
    Faellig = false;
}

void TPortRegister::SimStart()
{
    // Starting from low means that a clock resting at 0 V triggers nothing; it must rise and fall
    // first. An edge left from an earlier run is dropped.
    CLK = false;
    Faellig = false;
    TTVicInterface::SimStart();
}

void TPortRegister::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (!dlg)
        return;
    dlg->PropScrollBox().AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [hex]"), &BasisStr, 4, 50);
}

void TPortRegister::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    SetBasisAdresse();
    TIOInterface::setKonfigData();
    EingaengeZaehlen();
}

void TPortRegister::readFromStream(TReader& r)
{
    TTVicInterface::readFromStream(r);
    // The count has to be taken after the base class has read the record, as it depends on the
    // port's pin list.
    EingaengeZaehlen();
}

QString TPortRegister::OutKurzName(int Index)
{
    // The clock is named here because it is not in the pin list; the other inputs of a write
    // driver get their names from the base class.
    if (Index == TaktIndex())
        return QStringLiteral("|CK");
    return fArt.Schreiben ? TTVicInterface::OutKurzName(Index) : QString();
}
