#include "drivers/serialdev/usbio24.h"

#include "base/propdialog.h"
#include "base/translate.h"

std::optional<uint8_t> USBIO24Antwort(const uint8_t* daten, int anzahl)
{
    if (anzahl != 1)
        return std::nullopt;
    return daten[0];
}

TRavar_USB_IO24_Port::TRavar_USB_IO24_Port()
{
    KanalArt = TKanalArt::Digital;
    for (int n = 0; n < 8; ++n)
        neuerPin(QString(), QString(), 0, 5.0L, false);
    setIstEingang(true);
}

void TRavar_USB_IO24_Port::SetPortChar(char c)
{
    fPortChar = c;
    const QString b = QString(QLatin1Char(c));
    Name = QStringLiteral("Port ") + b;
    for (int n = 0; n < 8; ++n) {
        PinListe[size_t(n)]->Name = QStringLiteral("Port %1; Bit %2").arg(b).arg(n);
        PinListe[size_t(n)]->KurzName = b + QString::number(n);
    }
}

TRavar_USB_IO24::TRavar_USB_IO24()
{
    Name = QStringLiteral("USB I/O 24 II");
    Antworten.FristMs = AntwortFristMs;
    // An answer carries no port: a port given up is asked again until answered (Nachfrage).
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    for (int i = 0; i < 3; ++i) {
        fPorts[size_t(i)] = neuerPort(std::make_unique<TRavar_USB_IO24_Port>());
        fPorts[size_t(i)]->SetPortChar(char('A' + i));
    }
    OutputAnz = OutputPinCount();
    getPinListe();
    SetBasisAdresse();
}

int TRavar_USB_IO24::OutputPinCount() const
{
    int n = 0;
    for (const auto* p : fPorts)
        if (!p->istEingang())
            n += 8;
    return n;
}

void TRavar_USB_IO24::setComParams()
{
    Leitung8N1(TBaudRate::br9600);
}

void TRavar_USB_IO24::getKonfigData()
{
    TSerialBoard::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    DirStrings = QStringList{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    int32_t* dir[3] = {&DirAInt, &DirBInt, &DirCInt};
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(Translate(QStringLiteral("Digital")));
    for (int i = 0; i < 3; ++i) {
        *dir[i] = fPorts[size_t(i)]->istEingang() ? 0 : 1;
        s.AddComboProp(fPorts[size_t(i)]->Name, dir[i], DirStrings, 120);
    }
}

void TRavar_USB_IO24::setKonfigData()
{
    TSerialBoard::setKonfigData();
    const int32_t dir[3] = {DirAInt, DirBInt, DirCInt};
    for (int i = 0; i < 3; ++i)
        fPorts[size_t(i)]->setIstEingang(dir[i] == 0);
    OutputAnz = OutputPinCount();
    getPinListe();
}

void TRavar_USB_IO24::readFromStream(TReader& r)
{
    TSerialBoard::readFromStream(r);
    OutputAnz = OutputPinCount();
    getPinListe();
}

void TRavar_USB_IO24::SimStart()
{
    for (auto* p : fPorts) {
        p->ErwartetWerte = false;
        p->Antworten.FristMs = AntwortFristMs;
        p->Antworten.Neustart();
    }
    TSerialBoard::SimStart();
    for (auto* p : fPorts)
        if (!p->istEingang())
            AusgaengeBeobachten(*p);
}

void TRavar_USB_IO24::PortGeoeffnet(TCate& c, uint64_t)
{
    // The module may have been powered anew: directions first, every output as unknown.
    for (auto* p : fPorts) {
        const uint8_t befehl[3] = {uint8_t('!'), uint8_t(p->PortChar()), uint8_t(p->istEingang() ? 0xFF : 0x00)};
        c.Write(befehl, 3);
        p->PortStatusAlt.Vergessen();
        p->ErwartetWerte = false;
    }
    // A port whose replies may still come stays the module's question: asked again first, or
    // waited for.
    if (Nachfrage.Gehalten()) {
        ActivePort = uint8_t(Nachfrage.Frage() % 3);
        fPorts[ActivePort]->ErwartetWerte = true;
    }
}

void TRavar_USB_IO24::anfragen(TCate& c, TRavar_USB_IO24_Port& p, uint64_t jetzt)
{
    // A new question drops what waits (it came unasked); the one given up, asked again, keeps it.
    const uint8_t lesen = uint8_t(p.PortChar() - 'A' + 'a');
    if (!Fragen(c, &lesen, 1, ActivePort, jetzt))
        return;
    fDaten.Erwarte(1);
    p.ErwartetWerte = true;
    p.GefragtUm = jetzt;
}

bool TRavar_USB_IO24::einerStumm() const
{
    for (const auto* p : fPorts)
        if (p->istEingang() && p->Antworten.Stumm())
            return true;
    return false;
}

void TRavar_USB_IO24::beantwortet(TRavar_USB_IO24_Port& p)
{
    const TNachfrage::TArt art = FrageBeantwortet();
    if (art == TNachfrage::TArt::Offen)
        p.Antworten.Da();
    else
        p.Antworten.Angenommen(art == TNachfrage::TArt::Spaet);
    // The module answers again once no port of it is silent.
    if (!einerStumm())
        Angenommen(art);
}

void TRavar_USB_IO24::getResources()
{
    TSerialBoard::getResources();
    if (!KeineAntwort() || Resources.isEmpty())
        return;
    QStringList stumm;
    for (const auto* p : fPorts)
        if (p->istEingang() && p->Antworten.Stumm())
            stumm << p->Name;
    if (!stumm.isEmpty())
        Resources.last() += QStringLiteral(": ") + stumm.join(QStringLiteral(", "));
}

void TRavar_USB_IO24::Austausch(TCate& c, uint64_t jetzt)
{
    if (AusgabeGemeldet) {
        AusgabeGemeldet = false;
        for (auto* p : fPorts) {
            if (p->istEingang())
                continue;
            const uint8_t b = uint8_t(p->getPortWord());
            if (!p->PortStatusAlt.Anders(b))
                continue;
            const uint8_t befehl[2] = {uint8_t(p->PortChar()), b};
            c.Write(befehl, 2);
            p->PortStatusAlt.Gesendet(b);
        }
    }
    using S = TNachfrage::TStand;
    TRavar_USB_IO24_Port& p = *fPorts[ActivePort];
    S stand = Nachfrage.Stand(jetzt);
    if (stand == S::Wartet || stand == S::Zwillinge) {
        // What is waiting is read before the deadline is judged: a step that came late (the
        // program stalled) finds a prompt answer waiting, and the port was never silent. While
        // the port's question is held, every answer is its own, the late one and its twin.
        if (fDaten.Sammle(c)) {
            // One byte where one is expected; two are both refused (AntwortPruefen).
            const TAntwortUrteil urteil = AntwortPruefen(c, 1);
            if (urteil == TAntwortUrteil::Halten)
                return;
            const auto b = urteil == TAntwortUrteil::Nehmen ? USBIO24Antwort(fDaten.Daten(), fDaten.Anzahl())
                                                            : std::nullopt;
            if (b) {
                p.SetPortWord(*b);
                beantwortet(p);
            } else if (urteil != TAntwortUrteil::Zwilling) {
                if (urteil == TAntwortUrteil::Nehmen)
                    AntwortVerworfen();
                if (p.Antworten.Abgelehnt(jetzt))
                    AntwortAusgeblieben();
            }
            fDaten.Erwarte(1);
        }
        if (!Nachfrage.Gehalten()) {
            p.ErwartetWerte = false;
            weiter();
            return;
        }
    }
    const bool wartete = Nachfrage.Stand(jetzt) == S::Wartet;
    stand = FrageStand(jetzt);
    if (wartete && stand != S::Wartet) // given up: this port is asked again (its answer names no port)
        p.Antworten.Aufgegeben(stand == S::Nochmal, Nachfrage.Aufgaben() <= 1);
    if (stand == S::Wartet || stand == S::Zwillinge)
        return;
    if (stand == S::Nochmal) {
        anfragen(c, p, jetzt);
        return;
    }
    if (p.ErwartetWerte) {
        // The port's question is over (its twins came or their time is up).
        p.ErwartetWerte = false;
        weiter();
        return;
    }
    if (!p.istEingang()) {
        weiter();
        return;
    }
    if (jetzt < p.GefragtUm)
        p.GefragtUm = jetzt;
    if (p.Antworten.Stumm() && jetzt - p.GefragtUm < StummAbstandMs) {
        weiter(); // a silent port does not hold up the others
        return;
    }
    anfragen(c, p, jetzt);
}
