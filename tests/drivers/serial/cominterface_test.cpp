/*
 * Checks TComInterface for its nine kinds of component: the port and pins each kind gets, what it
 * sends or receives, its dialog rows and its record. The kind passed to the constructor decides
 * which port object sits in PortListe[0], and the tests cast that entry to reach settings of one
 * kind. Sending follows one pattern: set the data pins, step with the trigger high, then step with
 * it low, and compare what the device received. Strings for frames, separators and sequences take
 * effect only once they are parsed into bytes. The last test lets a write and a read fail and
 * follows the driver through its restart.
 */
#include "drivers/serial/cominterface.h"

#include "base/format.h"
#include "drivers/serial/cominports.h"
#include "drivers/serial/comoutports.h"
#include "hardware/treiberklassen.h"
#include "platform/ansicodepage.h"
#include "tests/drivers/serial/com_testhelper.h"

#include <QObject>

using serialkit::waitUntil;

namespace {

class ComInterfaceTest : public ComFixture {
protected:
    // Waits for exactly `erwartet` (more would show in the comparison).
    QByteArray empfangen(const QByteArray& erwartet)
    {
        // The result of the wait is dropped on purpose: if too little arrives, the caller's
        // comparison fails and shows the bytes that did come.
        dev->waitReceived(int(erwartet.size()));
        return dev->received();
    }
};

// A byte-sequence dialog that edits its column as the test says.
class FolgenDialog : public TBytefolgenDialog {
public:
    // Registers this object as the program's one sequence dialog, and the destructor takes it out
    // again so that no pointer to a dead object stays behind. It has to outlive every dialog run
    // that uses it, and two of them at once would displace each other.
    FolgenDialog() { SetByte_Dlg(this); }
    ~FolgenDialog() override { SetByte_Dlg(nullptr); }
    QObject* Dialog() override { return &objekt; }
    void SetSpalte(const QStringList& s) override { spalte = s; }
    QStringList Spalte() const override { return spalte; }
    QObject objekt;
    QStringList spalte;
};

TEST_F(ComInterfaceTest, EveryKindHasItsPortPinsAndTexts)
{
    const struct {
        TPortType art;
        const char* port;
        // These counts are seen from the circuit. What the component takes in is what the driver
        // puts out, so eingaenge is compared with OutputAnz and ausgaenge with InputAnz.
        int eingaenge, ausgaenge;
        const char* ersterEingang;
    } faelle[] = {
        {ComSendByte, "TComByteOutPort", 9, 0, "DO0"},
        {ComSendText, "TComBytefolgeOutPort", 9, 0, "DS0"},
        {ComSendValue, "TComZahlOutPort", 2, 0, "Z"},
        {ComSendString, "TComStringOutPort", 2, 0, "$"},
        {ComReceiveByte, "TComByteInPort", 1, 9, "|CK"},
        {ComReceiveValue, "TComZahlInPort", 1, 2, "|CK"},
        {ComReceiveString, "TComStringInPort", 1, 2, "|CK"},
        {ComControl, "TComControlPort", 2, 0, "RTS"},
        {ComRequestResponse, "TComRequestResponsePort", 5, 3, "|CK"},
    };
    for (const auto& f : faelle) {
        TComInterface d(ComArt(f.art));
        ASSERT_EQ(d.PortListe.size(), 1u);
        EXPECT_EQ(d.PortListe[0]->ClassName(), QString::fromLatin1(f.port)) << f.port;
        EXPECT_EQ(d.OutputAnz, f.eingaenge) << f.port;
        EXPECT_EQ(d.InputAnz(), f.ausgaenge) << f.port;
        EXPECT_EQ(d.OutputAnz, f.eingaenge) << f.port << ": counting the inputs keeps the outputs";
        EXPECT_EQ(d.OutKurzName(0), QString::fromLatin1(f.ersterEingang)) << f.port;
        EXPECT_EQ(d.GetHelpContext(), 41000);
    }
    TComInterface sende(ComArt(ComSendByte));
    // Pins 0 to 7 carry the bits of the byte, and the trigger follows them as pin 8.
    EXPECT_EQ(sende.OutKurzName(8), QStringLiteral("|SND"));
    EXPECT_EQ(sende.BiboName(), QStringLiteral("COM\rByte senden"));
    // SprachIndex is shared by the whole program; 2 selects the French texts. It is put back to 0
    // below so that later texts come out in German again.
    SprachIndex = 2;
    EXPECT_EQ(TComInterface(ComArt(ComReceiveValue)).BiboName(), QStringLiteral("COM\rRecevoir valeur"));
    EXPECT_EQ(TComInterface(ComArt(ComReceiveString)).Beschriftung(), QStringLiteral("Lire string"));
    SprachIndex = 0;
}

TEST_F(ComInterfaceTest, RowsRegisterTheNineComponentsOnTheirPage)
{
    TKlassenRegister<TIOInterface> r;
    r.Register(ComTreiberZeilen());
    int aufSeite = 0;
    for (const TTreiberZeile& z : ComTreiberZeilen()) {
        const QString name = QString::fromLatin1(z.Klasse);
        EXPECT_TRUE(VorgeseheneTreiberKlassen().contains(name)) << z.Klasse;
        // Create hands over a bare pointer, which the test takes into ownership here.
        std::unique_ptr<TIOInterface> d(r.Create(name));
        EXPECT_EQ(d->ClassName(), name);
        if (name == QLatin1String("TCOM_D")) {
            EXPECT_STREQ(z.Seite, "ports.bib");
        } else {
            // Counted before it is used, hence the -1 below: the first row on this page has to be
            // ComArten()[0]. TCOM_D sits on another page and does not shift the count.
            ++aufSeite;
            EXPECT_STREQ(z.Seite, "com.bib");
            auto* com = dynamic_cast<TComPortArt*>(d.get());
            ASSERT_NE(com, nullptr) << z.Klasse;
            EXPECT_EQ(&ComArt(com->PortType()), ComArten()[size_t(aufSeite - 1)]) << "palette order is table order";
        }
    }
    EXPECT_EQ(aufSeite, 9);
    EXPECT_EQ(TComInterface(ComArt(ComControl)).Praefix(), QStringLiteral("OCTR"));
}

// Trigger low, high, high, low, low, high, low: the two falling edges send, nothing else does.
TEST_F(ComInterfaceTest, SendsOnlyOnAFallingTrigger)
{
    // The expected bytes follow from the payload: pin 6 alone gives 1 << 6, which is 40 hex, and
    // the umlaut of the text leaves as the single ANSI byte E4.
    const struct {
        TPortType art;
        int trigger;
        std::function<void(TComInterface&)> nutzlast;
        QByteArray einmal;
    } faelle[] = {
        {ComSendByte, 8, [](TComInterface& d) { d.setOutput(6, 5); }, QByteArray("\x40", 1)},
        {ComSendValue, 1, [](TComInterface& d) { d.setOutput(0, 3); },
         platform::toAnsi(TFormat().Formatiere(3))},
        {ComSendString, 1,
         [](TComInterface& d) {
             d.setStringOutput(0, QStringLiteral("Zähler"));
             d.setOutputAngeschlossen(1, true); // an open digital trigger would stay high
         },
         QByteArray("Z\xe4hler")},
    };
    for (const auto& f : faelle) {
        auto d = gestartet(f.art);
        // Checked first, because on a closed port the comparison below would only report missing
        // bytes and not the cause.
        ASSERT_TRUE(d->getCate()->isOpen());
        f.nutzlast(*d);
        // The opening 0 has no high level before it and must not send. The falls come at the
        // fourth and the seventh level, so the payload is expected exactly twice.
        for (int pegel : {0, 5, 5, 0, 0, 5, 0}) {
            d->setOutput(f.trigger, pegel);
            d->MachEsJetzt();
        }
        const QByteArray zweimal = f.einmal + f.einmal;
        EXPECT_EQ(empfangen(zweimal), zweimal) << int(f.art);
        d->SimStop();
        // received() keeps everything since the device object was made, so each kind gets a new
        // one. Otherwise the bytes of the previous kind would stand in front.
        dev = std::make_unique<serialkit::FakeDevice>(*pty);
    }
}

TEST_F(ComInterfaceTest, SendByteIsFramedByTheConfirmedFrame)
{
    auto d = gestartet(ComSendByte);
    ASSERT_EQ(dialog(*d,
                     [](TScriptedPropDialog& s) {
                         zeile<TFrameProp>(s, QStringLiteral("Rahmen"))->ApplyDialog(QStringLiteral("$02"),
                                                                                      QStringLiteral("3 \"E\""));
                         return 1;
                     }),
              1);
    // The text $02 is one byte in hex. The suffix mixes both notations: the number 3 and the
    // quoted letter E give two bytes.
    EXPECT_EQ(d->PrefixBuffer.Laenge, 1);
    d->SimStart();
    // Pins 0 and 7 make 1 + 128 = 129, which is 81 hex. Pin 8 is the trigger, and the byte leaves
    // in the step that sees it fall.
    d->setOutput(0, 5);
    d->setOutput(7, 5);
    d->setOutput(8, 5);
    d->MachEsJetzt();
    d->setOutput(8, 0);
    d->MachEsJetzt();
    // The literal is split before the E, which is a hex digit and would otherwise be read as part
    // of the \x03 escape.
    EXPECT_EQ(empfangen(QByteArray("\x02\x81\x03" "E")), QByteArray("\x02\x81\x03" "E"));
    d->SimStop();
}

TEST_F(ComInterfaceTest, SendSequenceTakesTheEntryOfTheIndex)
{
    auto d = gestartet(ComSendText);
    auto* port = static_cast<TComBytefolgeOutPort*>(d->PortListe[0].get());
    // Row 0 is the heading, and the other 256 rows hold one sequence for each value that eight
    // index pins can form. The sequence for an index therefore sits one row further down.
    EXPECT_EQ(port->ByteFolgeStrings().size(), 257);
    EXPECT_EQ(port->ByteFolgeStrings()[0], QStringLiteral(" Definition"));
    QStringList texte = port->ByteFolgeStrings();
    // Row 4 belongs to index 3. Quoted text, hex and decimal numbers can be mixed: this entry
    // gives A, B, CR and LF.
    texte[4] = QStringLiteral("\"AB\" $0D 10");
    port->SetByteFolgeStrings(texte);
    d->PrefixString = QStringLiteral("\"<\"");
    d->SuffixString = QStringLiteral("\">\"");
    d->RahmenSetzen();
    auto senden = [&](int index) {
        // Pin 0 takes the lowest bit. Index 200 is 128 + 64 + 8, so pins 7, 6 and 3 go high.
        for (int i = 0; i < 8; ++i)
            d->setOutput(i, (index >> i) & 1 ? 5 : 0);
        d->setOutput(8, 5);
        d->MachEsJetzt();
        d->setOutput(8, 0);
        d->MachEsJetzt();
    };
    senden(3);
    senden(200); // empty: the frame only
    EXPECT_EQ(empfangen("<AB\r\n><>"), QByteArray("<AB\r\n><>"));
    d->SimStop();
}

TEST_F(ComInterfaceTest, SequenceDialogConfirmedTakesTheGridAndCancelKeepsTheOld)
{
    FolgenDialog folgen;
    TComInterface d(ComArt(ComSendText));
    auto* port = static_cast<TComBytefolgeOutPort*>(d.PortListe[0].get());
    // The outer dialog is confirmed in both runs; ergebnis is only the result of the sequence
    // dialog inside it, 2 for cancel and 1 for OK. A cancelled grid must not reach the port even
    // though the outer dialog is accepted.
    auto lauf = [&](int ergebnis) {
        return dialog(d, [&](TScriptedPropDialog& s) {
            auto* row = zeile<TDialogProp>(s, QStringLiteral("Abfolgen"));
            EXPECT_EQ(row->TheDialog, &folgen.objekt);
            // This has to come before the edit below. In the second run it also shows that the
            // grid was filled anew, because the cancelled 65 was still in spalte from the first
            // run.
            EXPECT_EQ(folgen.spalte, port->ByteFolgeStrings()) << "the grid shows the port's texts";
            folgen.spalte[1] = QStringLiteral("65");
            row->Run([&](QObject*) { return ergebnis; });
            return 1;
        });
    };
    lauf(2);
    EXPECT_EQ(port->ByteFolgeStrings()[1], QString()) << "the sequence dialog was cancelled";
    lauf(1);
    EXPECT_EQ(port->ByteFolgeStrings()[1], QStringLiteral("65"));
    // Folge counts without the heading, so Folge(0) is row 1. The unquoted 65 is a byte number,
    // not two characters.
    EXPECT_EQ(port->Folge(0), std::vector<uint8_t>{65});
}

TEST_F(ComInterfaceTest, LongSequencesAndFramesAreCut)
{
    TComInterface d(ComArt(ComSendText));
    auto* port = static_cast<TComBytefolgeOutPort*>(d.PortListe[0].get());
    QStringList texte = port->ByteFolgeStrings();
    texte[1] = QStringLiteral("\"%1\"").arg(QString(1500, u'x'));
    port->SetByteFolgeStrings(texte);
    EXPECT_EQ(port->Folge(0).size(), size_t(TComInterface::MaxSendung));
    // Builds 300 numbers 7 with blanks between them, which parse to 300 bytes; without the blanks
    // it would be one long number. The suffix reaches the limit the other way, with a single
    // quoted text of 256 characters.
    d.PrefixString = QString(300, u'7').split(QString()).join(u' ').trimmed();
    d.SuffixString = QStringLiteral("\"%1\"").arg(QString(256, u'y'));
    EXPECT_TRUE(d.RahmenSetzen());
    EXPECT_EQ(d.PrefixBuffer.Laenge, TComInterface::MaxRahmen);
    EXPECT_EQ(d.SuffixBuffer.Laenge, TComInterface::MaxRahmen);

    // The dialog says so when it cuts a frame or a separator.
    QStringList warnungen;
    // The hook belongs to the whole program and holds a reference to the local list. It has to be
    // cleared before the test returns, or a later warning would write into a list that is gone.
    HardwareDienste().Warnung = [&](const QString&, const QString& text) { warnungen << text; };
    TComInterface r(ComArt(ComRequestResponse));
    const QString lang = QStringLiteral("\"%1\"").arg(QString(256, u'z'));
    // The short separator runs first and must give no warning, so the single warning of the second
    // run can only come from the cut.
    for (const bool zuLang : {false, true}) {
        warnungen.clear();
        dialog(r, [&](TScriptedPropDialog& s) {
            zeile<TSyncProp>(s, QStringLiteral("Trennzeichen"))->ApplyDialog(zuLang ? lang : QStringLiteral("13"));
            return 1;
        });
        EXPECT_EQ(warnungen.size(), zuLang ? 1 : 0);
    }
    EXPECT_EQ(static_cast<TComSyncPort&>(*r.PortListe[0]).SyncBufferLength, TComInterface::MaxRahmen);
    HardwareDienste().Warnung = nullptr;
}

TEST_F(ComInterfaceTest, SendValueBringsItsSuffixOnceTheDialogWasConfirmed)
{
    auto d = gestartet(ComSendValue);
    // The expected text comes from a default TFormat and not from a literal, so the test holds
    // whatever that format makes of 12.5.
    const QByteArray text = platform::toAnsi(TFormat().Formatiere(12.5));
    auto senden = [&] {
        d->setOutput(0, 12.5);
        d->setOutput(1, 5);
        d->MachEsJetzt();
        d->setOutput(1, 0);
        d->MachEsJetzt();
    };
    senden(); // placed anew: no frame bytes yet
    // No row is touched; confirming alone brings the frame into force. The device therefore sees
    // the bare number first, and the number with CR LF after the second send.
    ASSERT_EQ(dialog(*d, [](TScriptedPropDialog&) { return 1; }), 1);
    senden();
    EXPECT_EQ(empfangen(text + text + "\r\n"), text + text + "\r\n");
    d->SimStop();
}

TEST_F(ComInterfaceTest, ControlSetsBothLinesInEveryStep)
{
    auto d = gestartet(ComControl);
    calls.clear();
    d->setOutput(0, 5); // RTS
    d->setOutput(1, 0); // DTR
    // The levels stay the same through all three steps, so a count of 3 for each line shows that
    // it is set again without any change.
    for (int i = 0; i < 3; ++i)
        d->MachEsJetzt();
    EXPECT_EQ(calls.rtsCalls(), 3);
    EXPECT_EQ(calls.dtrCalls(), 3);
    EXPECT_TRUE(lines.rts());
    EXPECT_FALSE(lines.dtr());
    d->setOutput(1, 5);
    d->MachEsJetzt();
    EXPECT_TRUE(lines.dtr());
    d->SimStop();
}

TEST_F(ComInterfaceTest, DialogRowsInTheirOrder)
{
    // These six rows lead the dialog of the eight kinds in the table. ComControl is checked on its
    // own below because it shows only the COM row of this set.
    const QStringList serie = {"COM", "Parameter", "Baud", "Data", "Parity", "Stop"};
    const struct {
        TPortType art;
        QStringList rest;
    } faelle[] = {
        {ComSendByte, {"Optionen", "Rahmen"}},
        {ComSendText, {"Optionen", "Abfolgen", "Rahmen"}},
        {ComSendValue, {"Optionen", "Format", "Rahmen"}},
        {ComSendString, {"Optionen", "Rahmen"}},
        {ComReceiveByte, {"Optionen"}},
        {ComReceiveValue, {"Optionen", "Trennzeichen"}},
        {ComReceiveString, {"Optionen", "Trennzeichen", "Sync wait 5ms"}},
        {ComRequestResponse, {"Request", "Rahmen", "Response", "Trennzeichen", "Sync wait 5ms"}},
    };
    auto namen = [](TComInterface& d) {
        QStringList n;
        dialog(d, [&](TScriptedPropDialog& s) {
            for (auto& p : s.PropScrollBox().PropList)
                n << p->Name;
            // 2 cancels the dialog; only the names of its rows are wanted.
            return 2;
        });
        return n;
    };
    for (const auto& f : faelle) {
        TComInterface d(ComArt(f.art));
        EXPECT_EQ(namen(d), serie + f.rest) << int(f.art);
    }
    TComInterface control(ComArt(ComControl));
    EXPECT_EQ(namen(control), QStringList({"COM", "Optionen"}));
}

TEST_F(ComInterfaceTest, SeparatorAndSyncWaitFromTheDialog)
{
    TComInterface d(ComArt(ComReceiveString));
    auto* port = static_cast<TComSyncPort*>(d.PortListe[0].get());
    EXPECT_EQ(port->SyncString(), QByteArray("13"));
    ASSERT_EQ(dialog(d,
                     [](TScriptedPropDialog& s) {
                         zeile<TSyncProp>(s, QStringLiteral("Trennzeichen"))->ApplyDialog(QStringLiteral("13 10"));
                         zeile<TCheckProp>(s, QStringLiteral("Sync wait 5ms"))->SetChecked(true);
                         return 1;
                     }),
              1);
    // SyncString holds the text as typed, while SyncBufferLength counts the parsed bytes: 13 10 is
    // five characters but two bytes.
    EXPECT_EQ(port->SyncBufferLength, 2);
    EXPECT_TRUE(port->SyncWait5ms());
    EXPECT_EQ(port->PinListe[0]->Options[SyncWaitOption], 1) << "kept in the first pin's option word";
    EXPECT_TRUE(d.getCate()->Multimeter);
    EXPECT_FALSE(d.getCate()->BisteGDM);
}

// Records of every kind read back as they were, byte for byte, also into another component.
TEST_F(ComInterfaceTest, RecordsRoundTripByteForByte)
{
    for (const TComArt* art : ComArten()) {
        TComInterface d(*art);
        d.setComIndex(7);
        d.SetBasisAdresse();
        d.getCate()->SetBaudRate(TBaudRate::br57600);
        d.getCate()->SetParity(TParity::Even);
        d.PrefixString = QStringLiteral("$02 \"A\"");
        d.SuffixString = QStringLiteral("3");
        TIOPort& port = *d.PortListe[0];
        // Gives the port the settings that only its own class stores, so that they take part in
        // the round trip. A port that is none of these three classes keeps just the common
        // settings made above.
        if (auto* folge = dynamic_cast<TComBytefolgeOutPort*>(&port)) {
            QStringList t = folge->ByteFolgeStrings();
            t[17] = QStringLiteral("\"x\" 13");
            folge->SetByteFolgeStrings(t);
        } else if (auto* zahl = dynamic_cast<TComZahlOutPort*>(&port)) {
            zahl->TheFormat.VK = 6;
            zahl->TheFormat.Suffix = QStringLiteral(" V");
        } else if (auto* sync = dynamic_cast<TComSyncPort*>(&port)) {
            sync->setSyncString("13 10");
            sync->SetSyncWait5ms(true);
            d.getPinListe();
        }
        const QByteArray record = ComRecord(d);

        // The reading component starts as a different kind on purpose: ComReceiveString for a
        // ComSendByte record, ComSendByte for the rest. Reading has to replace the port and its
        // pins as well as fill in values.
        TComInterface e(ComArt(art->Art == ComSendByte ? ComReceiveString : ComSendByte));
        ComRecordLesen(e, record);
        EXPECT_EQ(e.PortType(), art->Art) << art->Klasse;
        EXPECT_EQ(e.ComIndex(), 7) << art->Klasse;
        EXPECT_EQ(e.getCate()->BaudRate(), TBaudRate::br57600);
        EXPECT_EQ(e.PrefixBuffer.Laenge, 2) << "the frame is parsed when the record is read";
        EXPECT_EQ(e.OutputAnz, d.OutputAnz) << art->Klasse;
        const QByteArray wieder = ComRecord(e);
        // This form of mismatch takes the ends of both ranges, so it stays within bounds when one
        // record is shorter. The number printed is the offset of the first byte that differs.
        EXPECT_EQ(wieder, record) << art->Klasse << " differs from byte "
                                  << std::mismatch(wieder.begin(), wieder.end(), record.begin(), record.end()).first -
                                         wieder.begin();
    }
}

TEST_F(ComInterfaceTest, OldNumberFormatRecordsBuildTheFormat)
{
    // With the 4 set in the format byte, VK is taken from stellen: the second row has vk 2 and
    // stellen 7 and is expected to give 7. In the other rows vk goes over as it is.
    const struct {
        uint8_t format;
        int stellen, vk, nk;
        int erwartetVK;
    } faelle[] = {{1, 7, 2, 3, 2}, {4 | 1, 7, 2, 4, 7}, {0x20, 9, 1, 0, 1}};
    for (const auto& f : faelle) {
        TComZahlOutPort alt(nullptr);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        {
            TWriter w(buffer, 2000);
            // The qualified call writes only the part of the base class. The fields behind it are
            // then written by hand in the old layout, in the order in which readFromStream has to
            // take them.
            alt.TIOPort::writeToStream(w);
            w.WriteInteger(int32_t(0));
            w.Write(&f.format, 1);
            w.WriteInteger(int32_t(f.stellen));
            w.WriteInteger(int32_t(f.vk));
            w.WriteInteger(int32_t(f.nk));
            // TWriter collects its output in a buffer of its own, so the bytes have to be pushed
            // into data before the reader below opens it.
            w.FlushBuffer();
        }
        TComZahlOutPort neu(nullptr);
        QBuffer lesen(&data);
        lesen.open(QIODevice::ReadOnly);
        TReader r(lesen, 2000);
        neu.readFromStream(r);
        // The top bit of the stored byte does not become an option; only the lower seven bits are
        // compared.
        EXPECT_EQ(neu.TheFormat.Options.toByte(), f.format & 0x7F);
        EXPECT_EQ(neu.TheFormat.VK, f.erwartetVK) << int(f.format);
        EXPECT_EQ(neu.TheFormat.NK, f.nk);
        EXPECT_EQ(neu.Stellen, f.stellen);
    }
}

TEST_F(ComInterfaceTest, RecordsOutOfRangeAreRefused)
{
    TComInterface d(ComArt(ComSendByte));
    d.getCate()->SetBaudRate(TBaudRate::br921600);
    const QByteArray gut = ComRecord(d);
    TComInterface e(ComArt(ComSendByte));

    QByteArray art = gut; // the kind is the first Integer: a tag and one byte
    art[1] = char(9);
    EXPECT_THROW(ComRecordLesen(e, art), EReadError);

    QByteArray baud = gut; // the only byte 17 is the rate's ordinal
    const qsizetype pos = baud.lastIndexOf(char(int(TBaudRate::br921600)));
    // lastIndexOf gives -1 when the byte is not there. The assertion ends the test before such a
    // position is used as an index.
    ASSERT_GT(pos, 0);
    baud[pos] = char(99);
    EXPECT_THROW(ComRecordLesen(e, baud), EReadError);
    // The same component has just refused two records. It must still read a good one in full, so a
    // failed read may not leave it unusable.
    ComRecordLesen(e, gut);
    EXPECT_EQ(e.getCate()->BaudRate(), TBaudRate::br921600);
}

TEST_F(ComInterfaceTest, ReceiveClockIsTheOneInputAndWaitsOneStep)
{
    auto d = gestartet(ComReceiveByte);
    auto* port = static_cast<TComByteInPort*>(d->PortListe[0].get());
    d->setOutput(0, 5);
    EXPECT_FALSE(port->isWaiting) << "a rising clock starts nothing";
    // The fall takes effect inside setOutput: the port is waiting before any step has run.
    d->setOutput(0, 0);
    EXPECT_TRUE(port->isWaiting);
    EXPECT_TRUE(d->BusyDelay);
    EXPECT_EQ(d->getInput(8), 5.0L) << "BSY, read through the driver";
    dev->send(QByteArray("\x81", 1));
    // The byte has to be in the queue before the next step. Only then does that step prove that it
    // leaves waiting data alone, and not merely that nothing had come yet.
    ASSERT_TRUE(waitUntil([&] { return d->getCate()->InQueLen() > 0; }));
    d->MachEsJetzt();
    EXPECT_TRUE(port->isWaiting) << "the step after the clock does nothing";
    d->MachEsJetzt();
    EXPECT_FALSE(port->isWaiting);
    // 81 hex has bits 0 and 7 set, so inputs 0 and 7 read 5 and input 1 reads 0. Input 8 is BSY,
    // which falls with the end of the wait.
    EXPECT_EQ(d->getInput(0), 5.0L);
    EXPECT_EQ(d->getInput(1), 0.0L);
    EXPECT_EQ(d->getInput(7), 5.0L);
    EXPECT_EQ(d->getInput(8), 0.0L);
    d->SimStop();
}

} // namespace

namespace {

// A failing write or read inside a step restarts the driver on a fresh port object; the step
// itself returns normally and the next send goes out.
TEST_F(ComInterfaceTest, FailuresInAStepGoToTheRecovery)
{
    auto d = gestartet(ComSendByte);
    // Taken after the start, so the difference below counts only the reopening that the failure
    // causes.
    const int geoeffnet = lines.opened();
    auto senden = [&](int bit) {
        // The data pin is lowered again at the end, so each send carries just its own bit: bit 0
        // gives 01 and bit 1 gives 02.
        d->setOutput(bit, 5);
        d->setOutput(8, 5);
        d->MachEsJetzt();
        d->setOutput(8, 0);
        d->MachEsJetzt();
        d->setOutput(bit, 0);
    };
    // Only the next write fails. It belongs to the byte 01, which is lost and not sent again after
    // the restart, so the device ends up with 02 alone.
    lines.failNext(serialkit::SimulatedLines::Op::Write, EIO);
    EXPECT_NO_THROW(senden(0));
    EXPECT_EQ(lines.opened(), geoeffnet + 1) << "restarted once";
    EXPECT_TRUE(d->getCate()->isOpen());
    senden(1);
    EXPECT_EQ(empfangen(QByteArray("\x02", 1)), QByteArray("\x02", 1));
    d->SimStop();

    auto e = gestartet(ComReceiveByte);
    const int vorher = lines.opened();
    e->setOutput(0, 5);
    e->setOutput(0, 0);
    // This step only ends the delay after the clock, so the next one is the first that reads.
    e->MachEsJetzt();
    dev->send("x");
    ASSERT_TRUE(waitUntil([&] { return e->getCate()->InQueLen() > 0; }));
    // Set only once a byte is known to be queued, so that the next step really reads and meets the
    // error.
    lines.failNext(serialkit::SimulatedLines::Op::Read, EIO);
    EXPECT_NO_THROW(e->MachEsJetzt());
    EXPECT_EQ(lines.opened(), vorher + 1);
    e->SimStop();
}

} // namespace
