#include "components/logic/logikregister.h"

#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "schaltkreis_testhelper.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Every class registered by the logic library: made by name, named in all three languages,
// its record read back as written, drawn, and run for a few passes with nothing connected.
TEST(LogikRegister, EveryClassIsMadeNamedStoredDrawnAndRun)
{
    ASSERT_TRUE(SkGuiApplication());
    SkSprache sprache;
    RegisterLogikBauteile();
    // The library's own rows: other tests of this program register core and test classes too.
    QStringList namen;
    for (const TBauteilZeile& z : LogikKlassen())
        namen << QLatin1String(z.Klasse);
    for (const QString& n : namen)
        EXPECT_TRUE(BauteilKlassen().Names().contains(n)) << n.toStdString();
    for (const char* n : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTInverter", "TBTTaktgeber",
                          "TBTTaktgeber_ES", "TBTHiTakt", "TBTVCO", "TBTRSFF", "TBTRSFFZ", "TBTRSFFF", "TBTJKFF",
                          "TBTDFFZ", "TBTDFFF", "TBTMonoFlop", "TBTMonoFlopDyn", "TBTOnOffDelay", "TBTVerzoegerung",
                          "TBTPowerOnReset", "TBTHotkey_Empfangen", "TBTFPActivate"})
        EXPECT_TRUE(namen.contains(QLatin1String(n))) << n;

    for (const QString& name : namen) {
        SCOPED_TRACE(name.toStdString());
        Schaltkreis s;
        std::unique_ptr<TBauteil> roh(BauteilKlassen().Create(name));
        auto* b = dynamic_cast<TIOBauteil*>(roh.get());
        ASSERT_NE(b, nullptr);
        b->setPRIndex(1);
        for (uint8_t i = 0; i < 3; ++i) {
            sprache.Setze(i);
            EXPECT_FALSE(b->BiboName().isEmpty()) << int(i);
            EXPECT_FALSE(b->BiboName().startsWith(QLatin1String("???"))) << int(i);
            // A number in a caption has the language's decimal separator.
            static const QRegularExpression zahl(QStringLiteral("\\d([.,])\\d"));
            for (const QRegularExpressionMatch& m : zahl.globalMatch(b->BiboName()))
                EXPECT_EQ(m.captured(1), i == 1 ? QStringLiteral(".") : QStringLiteral(",")) << int(i);
        }
        sprache.Setze(0);
        if (!b->Praefix.isEmpty()) {
            EXPECT_TRUE(b->HintText().startsWith(b->Praefix + QStringLiteral(" 1\r")));
        }

        // A name that was never set is the palette name, whose line break a stored name cannot
        // keep; from the first copy on the record stays the same.
        std::unique_ptr<TBauteil> kopie(BauteilKlassen().Create(name));
        ASSERT_TRUE(SkLese(*kopie, SkSchreibe(*b)));
        const QByteArray data = SkSchreibe(*kopie);
        std::unique_ptr<TBauteil> kopie2(BauteilKlassen().Create(name));
        ASSERT_TRUE(SkLese(*kopie2, data));
        EXPECT_EQ(SkSchreibe(*kopie2), data);

        QImage bild(600, 900, QImage::Format_RGB32);
        bild.fill(Qt::white);
        {
            QPainter p(&bild);
            b->Markieren(true);
            b->Paint(p);
        }
        bool rot = false;
        for (int y = 300; y < 300 + b->Gehaeuse.Height() && !rot; ++y)
            for (int x = 300; x < 300 + b->Gehaeuse.Width() && !rot; ++x)
                rot = bild.pixelColor(x, y) == QColor(Qt::red);
        EXPECT_TRUE(rot) << "nothing drawn in the selection colour";

        b->SimulationStart();
        b->Reset();
        for (int i = 0; i < 3; ++i) {
            b->Simuliere();
            if (b->WillsteTakt)
                b->Takt();
        }
        b->SimulationStop();
    }
}

} // namespace
