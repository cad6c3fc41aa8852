/*
 * Checks the table of services the hardware layer gets from the program around it, and the text
 * its helpers hand to those services. FehlendeDienste turns unset entries into a list of names,
 * first on an empty table and then on one with a single gap. The second test puts collecting
 * lambdas into the shared table behind HardwareDienste() and sends driver names through the notice
 * and log helpers.
 */
#include "hardware/hardwaredienste.h"

#include "hardware/geraetesuche.h"

#include <gtest/gtest.h>

namespace {

// Only its address matters here: it fills the PortZugang entry, and the test calls none of its
// methods.
class ZugangAttrappe : public TDirektPortZugang {
public:
    uint32_t Oeffnen() override { return 0; }
    uint32_t Aktivieren() override { return 0; }
    void DirektSetzen(bool) override {}
    void Schliessen() override {}
};

// A program that links only the hardware layer checks its part the same way.
TEST(HardwareDiensteTest, NamesEveryUnsetService)
{
    THardwareDienste d;
    // The comparison covers the order too, so an entry added to or moved in the table's check must
    // be changed here as well.
    EXPECT_EQ(FehlendeDienste(d),
              QStringList({"CreateKonfigDlg", "HerstellerDlg", "OpenLink", "Warnung", "Zustand", "PortZugang", "RadWeitergeben", "IstStop"}));

    ZugangAttrappe zugang;
    d.CreateKonfigDlg = [](TIOInterface&) { return std::unique_ptr<TKonfigDialog>(); };
    d.HerstellerDlg = [](const QString&, std::array<QString, 3>&) { return 2; };
    d.Warnung = [](const QString&, const QString&) {};
    d.Zustand = [](const QString&, const QString&, const QString&) {};
    d.PortZugang = &zugang;
    d.RadWeitergeben = [](QObject*, const QWheelEvent&) {};
    d.IstStop = [](QObject*, const QEvent&) { return false; };
    // Seven of the eight entries are set by now, so exactly the one left out must be named.
    EXPECT_EQ(FehlendeDienste(d), QStringList({"OpenLink"}));
    d.OpenLink = [](const QString&) {};
    EXPECT_TRUE(FehlendeDienste(d).isEmpty());
}

// A name the palette shows on two lines is one line, its break a blank, wherever the user reads
// it: a notice's caption, a state notice's, a log line.
TEST(HardwareDiensteTest, ADriverNameOnTwoPaletteLinesIsOneLineInNoticesAndLogs)
{
    // The rows cover a lone CR, a CR LF pair that must give one blank and not two, and a name
    // without a break.
    const struct {
        const char* name;
        const char* zeile;
    } faelle[] = {
        {"Oak\r4 Rel", "Oak 4 Rel"},
        {"CodeMercs\rIO-Warrior 24/40", "CodeMercs IO-Warrior 24/40"},
        {"Meilhaus\r\nME-4600", "Meilhaus ME-4600"},
        {"Top16", "Top16"},
    };
    QStringList gezeigt;
    HardwareDienste().Warnung = [&](const QString& caption, const QString&) { gezeigt << caption; };
    HardwareDienste().Zustand = [&](const QString& caption, const QString&, const QString&) { gezeigt << caption; };
    for (const auto& f : faelle) {
        const QString name = QString::fromLatin1(f.name), zeile = QString::fromLatin1(f.zeile);
        EXPECT_EQ(TreiberName(name), zeile);
        gezeigt.clear();
        IOWarnung(name, QStringLiteral("x"));
        IOZustand(name, QStringLiteral("#1"), QStringLiteral("x"));
        // The first caption comes from IOWarnung and the second from IOZustand.
        EXPECT_EQ(gezeigt, QStringList({zeile, zeile}));
        EXPECT_TRUE(GeraetWiederOffenZeile(name, QStringLiteral("#1")).startsWith(zeile + QStringLiteral(":")));
        EXPECT_TRUE(GeraetGetrenntZeile(name, QStringLiteral("#1")).startsWith(zeile + QStringLiteral(":")));
        EXPECT_TRUE(GeraetAusfallZeile(name, QStringLiteral("#1")).startsWith(zeile + QStringLiteral(":")));
    }
    // Both lambdas hold a reference to the local list, so they must leave the shared table before
    // the test returns.
    HardwareDienste().Warnung = nullptr;
    HardwareDienste().Zustand = nullptr;
}

} // namespace
