#include "hardware/nichtunterstuetzt.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <cstring>
#include <stdexcept>

namespace {

QString gehaltenSprache(const char* const t[3]) { return SprachText(t[0], t[1], t[2]); }

} // namespace

QString NichtUnterstuetztText()
{
    return SprachText("Dieses Gerät wird unter Linux nicht unterstützt.", "This device is not supported on this system.",
                      "Cet appareil n´est pas pris en charge sur ce système.");
}

// The first row whose Klasse has equal text wins. The result refers into the caller's table, and a
// driver built from it keeps that reference, so the table must outlive the driver.
const TGehaltenesGeraet& GehaltenZeile(std::span<const TGehaltenesGeraet> zeilen, const char* klasse)
{
    for (const TGehaltenesGeraet& z : zeilen)
        if (std::strcmp(z.Klasse, klasse) == 0)
            return z;
    throw std::logic_error(klasse);
}

TNichtUnterstuetzt::TNichtUnterstuetzt(const TGehaltenesGeraet& zeile) : Zeile(zeile)
{
    SetKlassenName(QString::fromLatin1(zeile.Klasse));
    Name = QString::fromLatin1(zeile.Name);
    Veraltet = zeile.Veraltet;
    if (zeile.Hilfe != 0)
        SetHelpContext(zeile.Hilfe);
    portsErzeugen();
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

void TNichtUnterstuetzt::portsErzeugen()
{
    for (const TGehaltenerPort& p : Zeile.Ports) {
        auto port = std::make_unique<TIOPort>();
        port->KanalArt = p.Kanal;
        const QString pin = gehaltenSprache(p.Pin);
        for (int i = 0; i < p.Anzahl; ++i) {
            // Numbering starts at Erste: with Erste 1 and Anzahl 8 the pins end in 1 to 8.
            const QString nr = QString::number(p.Erste + i);
            TPin* neu = port->neuerPin(pin + nr, QString::fromLatin1(p.Kurz) + nr, p.Min, p.Max, false);
            if (p.Digital)
                neu->PinType = ptDigital;
        }
        neuerPort(std::move(port));
        // Must follow neuerPort: SetzeRichtung finds the port by its index in PortListe and
        // silently does nothing for an index past the end.
        SetzeRichtung(PortListe.size() - 1, p.Eingang);
    }
}

void TNichtUnterstuetzt::SetzeRichtung(size_t port, bool eingang)
{
    if (port >= PortListe.size() || port >= Zeile.Ports.size())
        return;
    const TGehaltenerPort& p = Zeile.Ports[port];
    PortListe[port]->setIstEingang(eingang);
    // Only the first entry of NameEin is tested; when it is null, the input keeps the ordinary
    // name.
    PortListe[port]->Name = eingang && p.NameEin[0] ? gehaltenSprache(p.NameEin) : gehaltenSprache(p.Name);
}

QString TNichtUnterstuetzt::Beschriftung()
{
    return Zeile.Beschriftung ? QString::fromLatin1(Zeile.Beschriftung) : Name;
}

void TNichtUnterstuetzt::SimStart()
{
    // SimGestartet stays false: nothing of the device is touched and every pin keeps its value.
    IOWarnung(QString(Name).replace(QLatin1Char('\r'), QLatin1Char(' ')), Hinweis());
}

void TNichtUnterstuetzt::writeToStream(TWriter& w)
{
    // DatenLesen must read the fields in the order DatenSchreiben writes them, after the base
    // record.
    TIOInterface::writeToStream(w);
    DatenSchreiben(w);
}

void TNichtUnterstuetzt::readFromStream(TReader& r)
{
    try {
        TIOInterface::readFromStream(r);
        DatenLesen(r);
    } catch (const EReadError& e) {
        // Abweisen puts the class name and a colon in front, so an error that already has them
        // passes unchanged and the name is added only once.
        if (e.message().startsWith(ClassName() + QLatin1Char(':')))
            throw;
        Abweisen(e.message());
    }
    // The ports keep the addresses their records hold, so the record is written back unchanged.
    getPinListe();
}

void TNichtUnterstuetzt::Abweisen(const QString& was) const { throw EReadError(ClassName() + QStringLiteral(": ") + was); }

void TNichtUnterstuetzt::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(Hinweis());
    const QString geraet = Translate(QStringLiteral("Gerät"));
    switch (Zeile.Nummer) {
    case TGehaltenNummer::Keine:
        break;
    case TGehaltenNummer::Spin:
        s.AddSpinProp(geraet + QStringLiteral(" #"), &BasisInt, 0, 126, 50);
        break;
    case TGehaltenNummer::Hex:
        s.AddEditProp(geraet + QStringLiteral(" [hex]"), &BasisStr, 4, 50);
        break;
    case TGehaltenNummer::Dezimal:
        // The edit works on text, so the number is laid out in decimal here, the form
        // setKonfigData parses again.
        BasisStr = QString::number(BasisAdresse);
        s.AddEditProp(geraet, &BasisStr, 4, 140);
        break;
    }
    Zeilen(s);
}

QString TNichtUnterstuetzt::AdressZeile() const
{
    const QString geraet = Translate(QStringLiteral("Gerät"));
    switch (Zeile.Nummer) {
    case TGehaltenNummer::Keine: return {};
    case TGehaltenNummer::Spin: return geraet + QStringLiteral(" #") + QString::number(BasisAdresse);
    case TGehaltenNummer::Hex: return geraet + QStringLiteral(" [hex] ") + HexWord4(BasisAdresse);
    case TGehaltenNummer::Dezimal: return geraet + QLatin1Char(' ') + QString::number(BasisAdresse);
    }
    // Reached only if Nummer holds a value outside the enumeration.
    return {};
}

void TNichtUnterstuetzt::setKonfigData()
{
    TIOInterface::setKonfigData();
    switch (Zeile.Nummer) {
    case TGehaltenNummer::Keine:
        break;
    case TGehaltenNummer::Spin:
        BasisAdresse = BasisInt;
        break;
    case TGehaltenNummer::Hex:
        BasisAdresse = HexTextToWord(BasisStr);
        break;
    case TGehaltenNummer::Dezimal:
        BasisAdresse = BasisStr.trimmed().toInt(); // not a number: card 0, no card
        break;
    }
    // The derived driver's fields are taken over before the address and pin list are refreshed, so
    // overrides see the new settings.
    Uebernehmen();
    SetBasisAdresse();
    getPinListe();
}

void TNichtUnterstuetzt::writeToIni(platform::IniFile& f, const QString& s)
{
    if (Zeile.Nummer != TGehaltenNummer::Spin)
        return TIOInterface::writeToIni(f, s);
    f.writeString(s, QStringLiteral("Name"), Name);
    // The spin shows decimal but the ini holds hex: device 100 is stored as 0064, and readFromIni
    // parses it as hex.
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TNichtUnterstuetzt::readFromIni(platform::IniFile& f, const QString& s)
{
    if (Zeile.Nummer != TGehaltenNummer::Spin)
        return TIOInterface::readFromIni(f, s);
    // A missing Device entry reads as 0000, so the device number becomes 0.
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}
