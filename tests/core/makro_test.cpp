/*
 * Tests the macro component and the pin component that stands for one of its pins inside the inner
 * circuit. Pin numbers start at 1 and run through the inputs first, then the outputs; the tests
 * follow a label from the pin components through this numbering to the macro's box. Dialogs run
 * without a window through a script that types a text and returns a result, and records are
 * written to bytes and read back. The drawing tests paint into an image and probe pixels relative
 * to the body's edges. Language and run state are shared outside the objects, so the fixture
 * resets them around each test.
 */
#include "core/makro.h"
#include "tests/core/streambytes_testhelper.h"

#include "core/platine.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "guiapp_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps the order of the pin list, so a comparison also checks which label sits on which pin.
QStringList makroLabels(const std::vector<TBauteilPin*>& pins)
{
    QStringList l;
    for (const TBauteilPin* p : pins)
        l << p->Text.str();
    return l;
}

// Runs the headless properties dialog with the given script.
class MakroDialog {
public:
    explicit MakroDialog(std::function<int32_t(TScriptedPropDialog&)> script)
    {
        // The script has to be in place before the dialog is registered, and this object must live
        // until ShowDlg has returned, because the default dialog is a pointer to its member. The
        // destructor takes the pointer back.
        dlg.Script = std::move(script);
        SetDefaultDlg(&dlg);
    }
    ~MakroDialog() { SetDefaultDlg(nullptr); }
    TScriptedPropDialog dlg;
};

// Types text into the one text row of the dialog.
int32_t makroTippe(TScriptedPropDialog& d, const QString& text, int32_t ergebnis)
{
    EXPECT_EQ(d.PropScrollBox().PropList.size(), 1u);
    auto* row = dynamic_cast<TEditProp*>(d.PropScrollBox().PropList.front().get());
    EXPECT_NE(row, nullptr);
    // The checks above do not stop the function: gtest's ASSERT macros cannot be used where a
    // value is returned. The null test therefore keeps a missing row from crashing the program.
    if (row) {
        EXPECT_EQ(row->Name, Translate(QStringLiteral("Bezeichnung")));
        row->SetText(text);
    }
    // Becomes the result of ShowDlg. In these tests 1 accepts the typed text and 2 cancels.
    return ergebnis;
}

class MakroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected captions are German, which is language 0.
        SprachIndex = 0;
        SimLaeuft = false;
    }
    void TearDown() override
    {
        SprachIndex = 0;
        SimLaeuft = false;
    }
};

TEST_F(MakroTest, NewMacroAndPin)
{
    TMakro m;
    EXPECT_EQ(m.EingangsAnz(), 1);
    EXPECT_EQ(m.AusgangsAnz(), 1);
    EXPECT_EQ(m.PinAnzahl(), 0);
    EXPECT_EQ(m.Praefix, QStringLiteral("MCR"));
    EXPECT_EQ(m.HelpContext, 13010);
    EXPECT_TRUE(m.HasteDialog);
    EXPECT_EQ(m.Designer, nullptr);
    EXPECT_FALSE(m.SListFlag);

    TBTPin p;
    EXPECT_EQ(p.EingangsAnz(), 1);
    EXPECT_EQ(p.AusgangsAnz(), 0);
    EXPECT_TRUE(p.E_Pin[0]->Text.isEmpty());
    EXPECT_EQ(p.Praefix, QStringLiteral("Pin"));
    EXPECT_EQ(p.HelpContext, 18520);
    EXPECT_TRUE(p.HasteDialog);
}

TEST_F(MakroTest, PinCountIsMadeEvenAndSplitInHalves)
{
    // An odd request is rounded up before it is halved: 5 becomes 6, giving 3 inputs and 3
    // outputs. A request of 0 is valid and leaves no pins.
    const struct {
        int32_t angefragt, anzahl, ein, aus;
    } faelle[] = {{5, 6, 3, 3}, {4, 4, 2, 2}, {1, 2, 1, 1}, {0, 0, 0, 0}, {3, 4, 2, 2}};
    for (const auto& f : faelle) {
        TMakro m;
        m.SetPinAnzahl(f.angefragt);
        EXPECT_EQ(m.PinAnzahl(), f.anzahl) << f.angefragt;
        EXPECT_EQ(m.EingangsAnz(), f.ein) << f.angefragt;
        EXPECT_EQ(m.AusgangsAnz(), f.aus) << f.angefragt;
    }
}

TEST_F(MakroTest, PinLabelsFollowTheMacroPinNumbers)
{
    TMakro m;
    m.SetPinAnzahl(4);
    const struct {
        int32_t pin;
        const char* text;
        bool ausgang;
        int index;
    } faelle[] = {{1, "IN1", false, 0}, {2, "IN2", false, 1}, {3, "OUT", true, 0}, {4, "OUT2", true, 1}};
    for (const auto& f : faelle) {
        // With 4 pins the first two numbers are inputs, so pin 3 is output index 3 - 2 - 1 = 0.
        m.SetPinBezeichnung(f.pin, QString::fromLatin1(f.text));
        const auto& liste = f.ausgang ? m.A_Pin : m.E_Pin;
        EXPECT_EQ(liste[size_t(f.index)]->Text.str(), QString::fromLatin1(f.text)) << f.pin;
    }
    // Pin 3 is A_Pin[0], the lowest output on the box.
    EXPECT_LT(m.A_Pin[1]->Pos.y(), m.A_Pin[0]->Pos.y());

    // Fourteen characters, of which the first ten are kept.
    m.SetPinBezeichnung(1, QStringLiteral("Zwoelf_Zeichen"));
    EXPECT_EQ(m.E_Pin[0]->Text.str(), QStringLiteral("Zwoelf_Zei"));
    // Valid numbers here are 1 to 4, so both neighbours of the range must throw.
    EXPECT_THROW(m.SetPinBezeichnung(0, QStringLiteral("x")), EListError);
    EXPECT_THROW(m.SetPinBezeichnung(5, QStringLiteral("x")), EListError);
}

TEST_F(MakroTest, PinsComeFromThePinComponentsInside)
{
    TBTPin a, b, c;
    TMakro anderes; // not a pin component: not counted
    a.setPRIndex(1);
    a.Bezeichnung = QStringLiteral("A");
    b.setPRIndex(3);
    b.Bezeichnung = QStringLiteral("C");
    c.setPRIndex(2);
    c.Bezeichnung = QStringLiteral("B");

    TMakro m;
    // The list order differs from the numbers on purpose: b comes before c but has number 3.
    // Labels go by number, so C becomes the first output. Three pin components give four pins, and
    // the fourth has no label.
    MakroPinsAbgleichen(m, {&a, &anderes, &b, &c});
    EXPECT_EQ(m.PinAnzahl(), 4);
    EXPECT_EQ(makroLabels(m.E_Pin), QStringList({"A", "B"}));
    EXPECT_EQ(m.A_Pin[0]->Text.str(), QStringLiteral("C"));
    EXPECT_EQ(m.A_Pin[1]->Text.str(), QString()) << "pin 4 has no pin component";
}

TEST_F(MakroTest, PinsOfAnInnerCircuitAreNumberedByTheCircuit)
{
    TPlatine innen;
    for (const char* label : {"X", "Y", "Z"}) {
        auto* p = new TBTPin;
        p->Bezeichnung = QString::fromLatin1(label);
        innen.BauteilAufnehmen(p); // numbered 1, 2, 3 in list order
    }
    TMakro m;
    // No number is set by hand here. This covers the path from the circuit's own numbering to the
    // macro: Z is third and lands on the first output.
    MakroPinsAbgleichen(m, innen.BauteilListe);
    EXPECT_EQ(m.PinAnzahl(), 4);
    EXPECT_EQ(makroLabels(m.E_Pin), QStringList({"X", "Y"}));
    EXPECT_EQ(makroLabels(m.A_Pin), QStringList({"Z", ""}));
}

TEST_F(MakroTest, NameIsCutInTheDialogAndFiresTheEvent)
{
    TMakro m;
    m.Name = QStringLiteral("Regler");
    int gefeuert = 0;
    m.OnNeuerName = [&](TMakro* s) {
        EXPECT_EQ(s, &m);
        ++gefeuert;
    };
    {
        // The block removes this dialog again before the next one is registered. The caption is
        // the macro's name from before the edit, and the 16 letters typed are cut to 10.
        MakroDialog d([](TScriptedPropDialog& dlg) {
            EXPECT_EQ(dlg.Caption, QStringLiteral("Regler"));
            EXPECT_EQ(dlg.HelpContext, 13010);
            return makroTippe(dlg, QStringLiteral("Temperaturregler"), 1);
        });
        EXPECT_EQ(m.ShowDlg(), 1);
    }
    EXPECT_EQ(m.Name.str(), QStringLiteral("Temperatur"));
    EXPECT_EQ(gefeuert, 1);
    {
        // The text is typed into the row here as well, so the unchanged name shows that the result
        // 2 discards it.
        MakroDialog d([](TScriptedPropDialog& dlg) { return makroTippe(dlg, QStringLiteral("Anders"), 2); });
        EXPECT_EQ(m.ShowDlg(), 2);
    }
    EXPECT_EQ(m.Name.str(), QStringLiteral("Temperatur")) << "cancel keeps the name";
}

TEST_F(MakroTest, PinLabelIsCutInTheDialogAndFiresTheEvent)
{
    TBTPin p;
    int gefeuert = 0;
    p.OnBezeichnungChanged = [&](TBTPin*) { ++gefeuert; };
    MakroDialog d([](TScriptedPropDialog& dlg) {
        EXPECT_EQ(dlg.Caption, QStringLiteral("Pin (Makros)"));
        EXPECT_EQ(dlg.HelpContext, 18520);
        return makroTippe(dlg, QStringLiteral("Eingang"), 1);
    });
    EXPECT_EQ(p.ShowDlg(), 1);
    // A pin component keeps only 5 characters, half of what a macro's name may have.
    EXPECT_EQ(p.Bezeichnung.str(), QStringLiteral("Einga"));
    EXPECT_EQ(gefeuert, 1);
}

TEST_F(MakroTest, MacroRecordCarriesNameAndNestedPart)
{
    TMakro m;
    m.SetPinAnzahl(4);
    m.Pos = QPoint(700, 420);
    m.Name = QStringLiteral("Zaehler");
    // The nested part is a single number here. Reading it back as -2 shows that the event starts
    // at the right place in the stream, directly after the name.
    m.OnWrite = [](TMakro*, TWriter& w) { w.WriteInteger(int32_t(-2)); };
    const QByteArray data = StreamBytes([&](TWriter& w) { m.WriteToStream(w); });

    TMakro n;
    int32_t innen = 0;
    uint8_t version = 0;
    n.OnRead = [&](TMakro* s, TReader& r, uint8_t v) {
        EXPECT_EQ(s, &n);
        EXPECT_EQ(s->Name.str(), QStringLiteral("Zaehler")) << "the name is read before the nested part";
        innen = r.ReadInteger();
        version = v;
    };
    ReadBytes(data, [&](TReader& r) {
        // The version given here must reach the read event unchanged. The end of the stream is
        // checked so that no byte of the record is left unread.
        n.ReadFromStream(r, 47);
        EXPECT_TRUE(r.EndOfStream());
    });
    EXPECT_EQ(innen, -2);
    EXPECT_EQ(version, 47);
    EXPECT_EQ(n.Pos, QPoint(700, 420));
    // The reading macro was never given a pin count; the 2 and 2 come from the record of a macro
    // with 4 pins.
    EXPECT_EQ(n.EingangsAnz(), 2);
    EXPECT_EQ(n.AusgangsAnz(), 2);

    // Without a read event the record ends with the name.
    TMakro o;
    // The write event of m is still set, so its full record would end with the nested number. The
    // qualified call writes the base part alone, and the name is added by hand.
    ReadBytes(StreamBytes([&](TWriter& w) { m.TIOBauteil::WriteToStream(w), w.WriteString("Z"); }),
              [&](TReader& r) {
                  o.ReadFromStream(r, 47);
                  EXPECT_TRUE(r.EndOfStream());
              });
    EXPECT_EQ(o.Name.str(), QStringLiteral("Z"));
}

TEST_F(MakroTest, LongTextsInRecordsAreCut)
{
    TIOBauteil kopf;
    // A plain component supplies the head of the record and the name follows by hand, so a name of
    // 11 characters gets into the stream that a macro would already have cut to 10.
    const QByteArray makro = StreamBytes([&](TWriter& w) {
        kopf.WriteToStream(w);
        w.WriteString(QStringLiteral("Elf_Zeichen"));
    });
    TMakro m;
    ReadBytes(makro, [&](TReader& r) { m.ReadFromStream(r, 47); });
    EXPECT_EQ(m.Name.str(), QStringLiteral("Elf_Zeiche"));

    TBTPin quelle;
    const QByteArray pin = StreamBytes([&](TWriter& w) {
        // The same for a pin: base part first, then a label of 7 letters, which is cut to 5 on
        // reading.
        quelle.TGrundBT::WriteToStream(w);
        w.WriteString(QStringLiteral("Ausgang"));
    });
    TBTPin p;
    ReadBytes(pin, [&](TReader& r) { p.ReadFromStream(r, 47); });
    EXPECT_EQ(p.Bezeichnung.str(), QStringLiteral("Ausga"));
    // The label is kept in Bezeichnung only; the pin's own text stays empty after loading too.
    EXPECT_TRUE(p.E_Pin[0]->Text.isEmpty());
}

TEST_F(MakroTest, CaptionsByLanguage)
{
    const struct {
        uint8_t sprache;
        const char* makro;
        const char* pin;
    } faelle[] = {{0, "Makro", "Pin (Makros)"}, {1, "Macro", "Macro pin"}, {2, "Macro", "Broche macro"}, {3, "Macro", "Broche macro"}};
    for (const auto& f : faelle) {
        SprachIndex = f.sprache;
        TMakro m;
        TBTPin p;
        EXPECT_EQ(m.BiboName(), QString::fromUtf8(f.makro)) << int(f.sprache);
        EXPECT_EQ(p.BiboName(), QString::fromUtf8(f.pin)) << int(f.sprache);
        m.Name = QStringLiteral("Regler");
        // A name of its own replaces the translated caption in every language tested.
        EXPECT_EQ(m.BiboName(), QStringLiteral("Regler")) << int(f.sprache);
    }
}

TEST_F(MakroTest, Hints)
{
    TMakro m;
    m.Name = QStringLiteral("Regler");
    m.setPRIndex(3);
    // The first line shows the macro's name instead of the prefix MCR, the second its caption,
    // which is the name again.
    EXPECT_EQ(m.HintText(), QStringLiteral("Regler 3\rRegler"));

    TBTPin p;
    p.setPRIndex(2);
    // A pin keeps its prefix in the first line. Its label follows as a third line and is left out,
    // together with its separator, while it is empty.
    EXPECT_EQ(p.HintText(), QStringLiteral("Pin 2\rPin (Makros)"));
    p.Bezeichnung = QStringLiteral("IN");
    EXPECT_EQ(p.HintText(), QStringLiteral("Pin 2\rPin (Makros)\rIN"));
}

class MakroZeichnen : public MakroTest {
protected:
    void SetUp() override
    {
        // This override hides the one of the base fixture, so language and run state must be reset
        // by an explicit call.
        MakroTest::SetUp();
        ASSERT_TRUE(ensureTestGuiApplication());
        m.SetPinAnzahl(4);
        hoch.Value = 5.0L;
        // One source for each pin, in the order of the pin lists: the first input and output have
        // a high source, the second ones none.
        m.Hilo_E = {&hoch, nullptr};
        m.Hilo_A = {&hoch, nullptr};
    }
    void zeichne(const std::function<void(QPainter&)>& was)
    {
        bild = QImage(700, 700, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        was(p);
    }
    // The fill of the level mark at a pin: a point inside it, clear of the stub. Unswapped, the
    // mark points to the right on either edge.
    QColor marke(const TBauteilPin& p, bool links) const
    {
        // The offset is the same for both edges, so the point lies outside the body on the left
        // and inside it on the right.
        const int kante = links ? m.Gehaeuse.Left : m.Gehaeuse.Right;
        return bild.pixelColor(kante - 5, p.Pos.y() - 4);
    }

    TMakro m;
    TBauteilPin hoch;
    QImage bild;
};

TEST_F(MakroZeichnen, PinMarksAreLowWhileNoRunIsOn)
{
    const QColor silber(192, 192, 192), limone(0, 255, 0);
    // The source stays at 5.0 in both passes, so the difference comes from the run state alone.
    for (bool laeuft : {false, true}) {
        SimLaeuft = laeuft;
        zeichne([&](QPainter& p) { m.ZeichnePinStatus(p); });
        // Inputs: high with a high source or none; outputs: high only with a high source.
        EXPECT_EQ(marke(*m.E_Pin[0], true), laeuft ? limone : silber);
        EXPECT_EQ(marke(*m.E_Pin[1], true), laeuft ? limone : silber);
        EXPECT_EQ(marke(*m.A_Pin[0], false), laeuft ? limone : silber);
        EXPECT_EQ(marke(*m.A_Pin[1], false), silber);
    }
}

TEST_F(MakroZeichnen, NotchSitsOnTheTopEdgeOrTheBottomWhenSwapped)
{
    m.Praefix.clear(); // no number under the body
    for (bool tausch : {false, true}) {
        m.SetPinTausch(tausch);
        zeichne([&](QPainter& p) { m.Paint(p); });
        const int cx = (m.Gehaeuse.Left + m.Gehaeuse.Right) / 2;
        const QColor oben = bild.pixelColor(cx, m.Gehaeuse.Top + 8);
        // Bottom is exclusive, so Bottom - 9 mirrors Top + 8. With edges at 300 and 420 these are
        // rows 308 and 411, each 8 rows in from the first or last row of the body.
        const QColor unten = bild.pixelColor(cx, m.Gehaeuse.Bottom - 9);
        EXPECT_EQ(tausch ? unten : oben, QColor(Qt::white)) << tausch;
        EXPECT_EQ(tausch ? oben : unten, QColor(Qt::black)) << tausch;
    }
}

TEST_F(MakroZeichnen, APinsLabelStaysInsideItsBox)
{
    TBTPin pin;
    pin.Praefix.clear(); // only the label inside the body
    // A short label and one of five wide letters, the full length a pin keeps, which is the one
    // likely to run over the edges.
    for (const char* text : {"EIN", "WMWMW"}) {
        pin.Bezeichnung = QString::fromLatin1(text);
        zeichne([&](QPainter& p) { pin.Paint(p); });
        const TRect& g = pin.Gehaeuse;
        const int oben = (g.Top + g.Bottom) / 2 - 24;
        // Ink between the edges, none beside the box on the label's rows.
        bool innen = false, aussen = false;
        for (int y = oben; y < oben + 30; ++y) {
            // Starts and ends 3 pixels inside the edges so that the dark outline is not taken for
            // text.
            for (int x = g.Left + 3; x < g.Right - 3; ++x)
                innen = innen || bild.pixelColor(x, y).lightness() < 128;
            // The input's stub leaves the left edge on its own row.
            for (int x : {g.Left - 6, g.Left - 3, g.Right + 2, g.Right + 5})
                aussen = aussen || (std::abs(y - pin.E_Pin[0]->Pos.y()) > 3 && bild.pixelColor(x, y) != QColor(Qt::white));
        }
        // Needed beside the outside check, which a label that was not drawn at all would pass as
        // well.
        EXPECT_TRUE(innen) << text;
        EXPECT_FALSE(aussen) << text;
    }
}

} // namespace
