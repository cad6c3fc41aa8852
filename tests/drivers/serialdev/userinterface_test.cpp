/*
 * Tests the driver that turns lines of text into channel values, one field for each channel. The
 * table test calls ParseData directly on a driver without a port; the fixture tests send lines
 * through a simulated COM port, where line ends, bad fields and overlong input matter. The others
 * check the line settings applied at the start, the stream record with good and damaged contents,
 * and the dialog that changes the channel count.
 */
#include "drivers/serialdev/userinterface.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

namespace {

class LineReceiverTest : public BoardTest {
protected:
    // The channel count goes in before getPinListe, so that the list has a pin for each channel
    // when a test reads or sets it.
    TUserInterface& empfaenger(int kanaele)
    {
        auto& t = erzeuge<TUserInterface>("TUserInterface");
        t.SetNumChannels(kanaele);
        t.getPinListe();
        return t;
    }
    std::vector<double> kanaele()
    {
        std::vector<double> v;
        for (int i = 0; i < treiber->InputAnz(); ++i)
            v.push_back(eingang(i));
        return v;
    }
};

// Fields without a channel are dropped, channels without a field become 0, and a field that is no
// number leaves its channel alone. With 9 on every pin before, "1\abc\3" gives 1, 9, 3. "12.5 V"
// is refused as a whole, not read as 12.5, so its channel keeps 9 while the second, which has no
// field, goes to 0.
TEST(LineReceiverParse, FieldsToChannels)
{
    using V = std::vector<double>;
    const struct {
        const char* zeile;
        const char* separator;
        // The pin values before the line, and by their number also the channel count. They are not
        // 0, so a kept value can be told from a cleared one.
        V vorher;
        V erwartet;
    } faelle[] = {
        {"1.5\\2.25\\-3", "\\", {9, 9, 9, 9}, {1.5, 2.25, -3, 0}},
        {" 1 ; 2 ;3;4;5", ";", {9, 9, 9}, {1, 2, 3}},
        {"1\\abc\\3", "\\", {9, 9, 9}, {1, 9, 3}},
        {"1\\\\3", "\\", {9, 9, 9}, {1, 9, 3}},
        {"12.5 V", "\\", {9, 9}, {9, 0}},
    };
    for (const auto& f : faelle) {
        TUserInterface t;
        t.SetNumChannels(int(f.vorher.size()));
        t.getPinListe();
        t.Separator = QString::fromLatin1(f.separator);
        for (size_t i = 0; i < f.vorher.size(); ++i)
            t.UserPort->PinListe[i]->SetStatus(f.vorher[i]);
        const std::string z = f.zeile;
        // The length is passed along and the text carries no line end: ParseData gets one line
        // already cut out.
        t.ParseData(reinterpret_cast<const uint8_t*>(z.data()), int(z.size()));
        V ist;
        for (int i = 0; i < t.InputAnz(); ++i)
            ist.push_back(double(t.getInput(i)));
        EXPECT_EQ(ist, f.erwartet) << f.zeile;
    }
}

TEST_F(LineReceiverTest, LinesEndAtCrLfOrBoth)
{
    auto& t = empfaenger(4);
    start();
    treiber->MachEsJetzt(); // the start flushes what waited
    dev->send("1.5\\2.25\\-3\r");
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 1.5; }));
    EXPECT_EQ(kanaele(), (std::vector<double>{1.5, 2.25, -3, 0}));
    // A lone LF, an empty line and a CR LF pair in one go. The count of 1 checked further down
    // shows that empty lines are not counted as refused.
    dev->send("4\n\r\n5\r\n");
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 5.0; }));
    dev->send("6\\x\n");
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 6.0; }));
    EXPECT_EQ(t.VerworfeneAntworten, 1) << "the field x";
    // Far more digits than a line may have, and no line end. The driver must take them all from
    // the port, hence the wait for wartend() == 0, and count them as a single refusal.
    dev->send(QByteArray(10000, '7'));
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 2 && wartend() == 0; }));
    // The first line feed only closes the overlong line; 8 is the first line read normally again.
    dev->send("\n8\n");
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 8.0; }));
    EXPECT_EQ(t.VerworfeneAntworten, 2) << "the endless line once";
}

// "---" leaves a line as it is, "HIGH" and "LOW" set it at the start; the user's line settings.
TEST_F(LineReceiverTest, LineOptionsAtStart)
{
    serialkit::SimulatedLines lines;
    using L = serialkit::LineChange;
    const struct {
        int32_t dtr, rts;
    } faelle[] = {
        {TUserInterface::Tief, TUserInterface::Hoch},
        {TUserInterface::Hoch, TUserInterface::Tief},
        {TUserInterface::Lassen, TUserInterface::Lassen},
    };
    for (const auto& f : faelle) {
        auto& t = empfaenger(1);
        t.DTROption = f.dtr;
        t.RTSOption = f.rts;
        t.UserBaudrate = int32_t(TBaudRate::br19200);
        t.UserParity = int32_t(TParity::Even);
        t.UserDataBits = int32_t(TDataBits::db7);
        // Forgets the changes of the case before, so that the list holds only what this start
        // does.
        lines.clearChanges();
        start();
        treiber->MachEsJetzt();
        // Only the DTR and RTS changes; for "---" there must be none at all, not even one that is
        // taken back.
        std::vector<L> modem;
        for (const L& c : lines.changes())
            if (c.line == L::Dtr || c.line == L::Rts)
                modem.push_back(c);
        // Opening a port may raise both lines; what counts is the state the start leaves.
        if (f.dtr != TUserInterface::Lassen) {
            EXPECT_EQ(lines.dtr(), f.dtr == TUserInterface::Hoch);
            EXPECT_EQ(lines.rts(), f.rts == TUserInterface::Hoch);
        } else {
            EXPECT_TRUE(modem.empty()) << "the lines stay as they were";
        }
        EXPECT_EQ(lines.settings().back().baud, 19200u);
        // In termios PARENB without PARODD means even parity.
        EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS7 | PARENB));
        // The next case creates its driver on the same port, so this one has to let go of it
        // first.
        treiber->SimStop();
    }
}

TEST_F(LineReceiverTest, RecordKeepsSeparatorOptionsAndLine)
{
    auto& t = empfaenger(3);
    t.Separator = QStringLiteral(";");
    t.DTROption = TUserInterface::Tief;
    t.RTSOption = TUserInterface::Hoch;
    t.UserBaudrate = int32_t(TBaudRate::br57600);
    t.UserStopBits = int32_t(TStopBits::sb2);
    t.setComIndex(12);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // A fresh object, so each value checked below can only come from the record.
    TUserInterface gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.Separator, QStringLiteral(";"));
    EXPECT_EQ(gelesen.DTROption, TUserInterface::Tief);
    EXPECT_EQ(gelesen.RTSOption, TUserInterface::Hoch);
    EXPECT_EQ(gelesen.UserBaudrate, int32_t(TBaudRate::br57600));
    EXPECT_EQ(gelesen.UserStopBits, int32_t(TStopBits::sb2));
    EXPECT_EQ(gelesen.ComIndex(), 12);
    EXPECT_EQ(gelesen.InputAnz(), 3);
    // A damaged record: ordinals out of range fall back, an option outside the three is "---".
    const QByteArray kaputt = StreamBytes([&](TWriter& w) {
        // The option is kept among the first pin's options, so the bad value travels in the part
        // the base class writes.
        t.UserPort->PinListe[0]->Options[10] = 7;
        // The qualified call writes the base part alone; the five integers after it stand in for
        // the driver's own fields, several of them out of range.
        t.TIOInterface::writeToStream(w);
        for (int32_t v : {12, 99, -1, 5, 9})
            w.WriteInteger(v);
    });
    EXPECT_EQ(ReadBytes(kaputt, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    // The object still held 57600 baud, two stop bits and RTS high from the good record, so the
    // fallbacks must overwrite old values, not just skip the bad ones.
    EXPECT_EQ(gelesen.UserBaudrate, 6);
    EXPECT_EQ(gelesen.UserDataBits, 4);
    EXPECT_EQ(gelesen.UserStopBits, 0);
    EXPECT_EQ(gelesen.UserParity, 0);
    EXPECT_EQ(gelesen.RTSOption, TUserInterface::Lassen);
}

TEST_F(LineReceiverTest, DialogRebuildsThePinsAndKeepsTheOptions)
{
    TestSprache englisch(1);
    auto& t = empfaenger(2);
    t.Separator = QStringLiteral(";");
    t.RTSOption = TUserInterface::Tief;
    // KonfigDlg owns the dialog; the plain pointer is kept to reach its rows and its OK button.
    auto* dlg = new BoardKonfigSkript;
    t.KonfigDlg.reset(dlg);
    t.getKonfigData();
    QStringList zeilen;
    for (auto& row : dlg->PropScrollBox().PropList) {
        zeilen << row->Name;
        if (auto* s = dynamic_cast<TSpinProp*>(row.get()))
            s->SetValue(40);
    }
    EXPECT_EQ(zeilen, QStringList({"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Channels", "Channels",
                                   "ASCII-Separator", "Options", "Set DTR", "Set RTS"}));
    // OK comes before setKonfigData, which then applies the 40. Separator and RTS option were not
    // edited and must survive the change from 2 to 40 pins.
    dlg->OKBtnClick();
    t.setKonfigData();
    EXPECT_EQ(t.InputAnz(), 40);
    EXPECT_EQ(t.InPinName(39), QStringLiteral("Channel 40"));
    EXPECT_EQ(t.InKurzName(0), QStringLiteral("CH1"));
    EXPECT_EQ(t.Separator, QStringLiteral(";"));
    EXPECT_EQ(t.RTSOption, TUserInterface::Tief);
}

} // namespace
