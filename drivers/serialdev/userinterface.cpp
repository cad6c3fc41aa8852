/*
 * Receives lines of text from a COM port and spreads their number fields over a chosen number of
 * analogue input pins. Austausch lets fZeile assemble the lines and hands each finished one to
 * ParseData, which sets the pins and notes in fGenommen that a number was taken; that flag then
 * feeds the silence watch. The dialog edits the line settings in place and setComParams applies
 * them to the port. The separator and the line options live in members and are copied to the first
 * pin for storing.
 */
#include "drivers/serialdev/userinterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serialdev/geraetetext.h"

#include <algorithm>

TUserInterface::TUserInterface() : TEmpfaenger(StilleMs), fZeile(TRahmenForm{ZeilenKapazitaet, 0, -1, 0x0D, 0x0A})
{
    Name = QStringLiteral("User Interface");
    UserPort = neuerPort(std::make_unique<TKanalPort>(1, MaxKanaele));
    UserPort->Name = Translate(QStringLiteral("Kanäle"));
    UserPort->KanalArt = TKanalArt::Analog;
    SetNumChannels(1);
    getPinListe();
    SetBasisAdresse();
}

void TUserInterface::SetNumChannels(int n)
{
    n = std::clamp(n, 1, MaxKanaele);
    // The old pins go first, so the new count replaces them instead of adding to them. Callers run
    // getPinListe afterwards.
    UserPort->loeschePinListe();
    const QString kanal = Translate(QStringLiteral("Kanal")) + QLatin1Char(' ');
    for (int i = 1; i <= n; ++i)
        UserPort->neuerPin(kanal + QString::number(i), QStringLiteral("CH") + QString::number(i), 0, 5.0L, false);
    UserPort->setIstEingang(true);
}

void TUserInterface::setComParams()
{
    TCate* c = getCate();
    // Clamped because the ordinals are cast to enums: a baud ordinal of -1 becomes 0.
    c->SetBaudRate(TBaudRate(std::clamp(UserBaudrate, 0, BaudRateAnzahl - 1)));
    c->SetDatabits(TDataBits(std::clamp(UserDataBits, 0, 4)));
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity(std::clamp(UserParity, 0, 4)));
    c->SetStopbits(TStopBits(std::clamp(UserStopBits, 0, 2)));
}

void TUserInterface::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& p = dlg->PropScrollBox();
    p.AddCaptionProp(Translate(QStringLiteral("Parameter")));
    p.AddComboProp(QStringLiteral("Baud"), &UserBaudrate, BaudRateListe, 90);
    p.AddComboProp(QStringLiteral("Data"), &UserDataBits, DatabitsListe, 90);
    p.AddComboProp(QStringLiteral("Parity"), &UserParity, ParityListe, 90);
    p.AddComboProp(QStringLiteral("Stop"), &UserStopBits, StopbitsListe, 90);
    p.AddCaptionProp(Translate(QStringLiteral("Kanäle")));
    // Taken from the pins themselves, so setKonfigData can tell whether the user changed the
    // count.
    fKanalInt = int32_t(UserPort->PinListe.size());
    p.AddSpinProp(Translate(QStringLiteral("Kanäle")), &fKanalInt, 1, MaxKanaele, 90);
    p.AddEditProp(QStringLiteral("ASCII-Separator"), &Separator, 1, 90);
    p.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    fLeitungen = {QStringLiteral("---"), QStringLiteral("HIGH"), QStringLiteral("LOW")};
    p.AddComboProp(QStringLiteral("Set DTR"), &DTROption, fLeitungen, 180);
    p.AddComboProp(QStringLiteral("Set RTS"), &RTSOption, fLeitungen, 180);
}

void TUserInterface::setKonfigData()
{
    // Only a changed count rebuilds the pins; otherwise they keep what was set on them.
    if (fKanalInt != int32_t(UserPort->PinListe.size()))
        SetNumChannels(fKanalInt);
    getPinListe();
    TSerialInterface::setKonfigData();
    if (Separator.isEmpty())
        Separator = QStringLiteral("\\");
    DTROption = std::clamp(DTROption, int32_t(Lassen), int32_t(Tief));
    RTSOption = std::clamp(RTSOption, int32_t(Lassen), int32_t(Tief));
    // The frame put back the port's old settings: the user's new ones win.
    try {
        setComParams();
    } catch (const ECommError&) {
        SerialExceptionHandler();
    }
}

void TUserInterface::writeToStream(TWriter& w)
{
    if (Separator.isEmpty())
        Separator = QStringLiteral("\\");
    // Has to happen before the base class writes its record, which carries the pins' options.
    if (!UserPort->PinListe.empty()) {
        TPin& p = *UserPort->PinListe[0];
        p.Options[8] = int32_t(Separator[0].unicode());
        p.Options[9] = DTROption;
        p.Options[10] = RTSOption;
    }
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
    w.WriteInteger(UserBaudrate);
    w.WriteInteger(UserDataBits);
    w.WriteInteger(UserStopBits);
    w.WriteInteger(UserParity);
}

void TUserInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    // Out-of-range ordinals (a damaged record) fall back to 9600 8N1.
    auto ordinal = [&](int32_t v, int32_t max, int32_t standard) { return v >= 0 && v <= max ? v : standard; };
    // Read in the order written, stop bits ahead of parity. A data bits value of 7, for example,
    // becomes 4.
    UserBaudrate = ordinal(r.ReadInteger(), BaudRateAnzahl - 1, 6);
    UserDataBits = ordinal(r.ReadInteger(), 4, 4);
    UserStopBits = ordinal(r.ReadInteger(), 2, 0);
    UserParity = ordinal(r.ReadInteger(), 4, 0);
    SetBasisAdresse();
    // Defaults first: a first pin without a stored separator (option 8 is 0) leaves the backslash
    // in place.
    Separator = QStringLiteral("\\");
    DTROption = RTSOption = Lassen;
    if (!UserPort->PinListe.empty()) {
        const TPin& p = *UserPort->PinListe[0];
        if (p.Options[8] > 0 && p.Options[8] < 0x10000)
            Separator = QString(QChar(char16_t(p.Options[8])));
        DTROption = ordinal(p.Options[9], Tief, Lassen);
        RTSOption = ordinal(p.Options[10], Tief, Lassen);
    }
}

uint8_t TUserInterface::separatorByte() const
{
    // Lines are compared byte by byte, so a separator above U+00FF falls back to the backslash: a
    // semicolon gives 0x3B, the euro sign 0x5C.
    const char16_t s = Separator.isEmpty() ? u'\\' : Separator[0].unicode();
    return s < 0x100 ? uint8_t(s) : uint8_t('\\');
}

// Walks pins and fields together. With ';' as separator, three pins and the line "1;x", the first
// pin gets 1, the second keeps its value because "x" is no number, and the third gets 0. Fields
// beyond the last pin are ignored.
void TUserInterface::ParseData(const uint8_t* z, int n)
{
    const uint8_t sep = separatorByte();
    auto& pins = UserPort->PinListe;
    int anfang = 0;
    bool mehr = true; // a field begins at `anfang`
    for (size_t k = 0; k < pins.size(); ++k) {
        if (!mehr) {
            pins[k]->SetStatus(0);
            continue;
        }
        int ende = anfang;
        while (ende < n && z[ende] != sep)
            ++ende;
        if (const auto v = ZahlAusText(z + anfang, ende - anfang)) {
            pins[k]->SetStatus(*v);
            fGenommen = true;
        } else {
            AntwortVerworfen(); // this field only: its pin keeps its value
        }
        // Stopping at a separator means another field follows, even an empty one at the line's
        // end; reaching n means this was the last.
        mehr = ende < n;
        anfang = ende + 1;
    }
}

void TUserInterface::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    if (DTROption != Lassen)
        c.SetDTRState(DTROption == Hoch);
    if (RTSOption != Lassen)
        c.SetRTSState(RTSOption == Hoch);
    // Old input and a half-collected line would otherwise run into the first new line.
    c.FlushInQue();
    fZeile.Leeren();
    fStille.Start(jetzt);
}

void TUserInterface::Austausch(TCate& c, uint64_t jetzt)
{
    // Cleared in each step: one number taken from any of its lines is enough as a sign of life.
    fGenommen = false;
    fZeile.Lies(c, [&](TSammelStand s, const uint8_t* d, int n) {
        if (s == TSammelStand::Fertig)
            ParseData(d, n);
        else
            AntwortVerworfen(); // a line longer than the assembler holds
    });
    Lebenszeichen(fGenommen, jetzt);
}
