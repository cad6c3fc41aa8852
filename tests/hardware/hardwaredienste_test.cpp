#include "hardware/hardwaredienste.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(FehlendeDienste(d),
              QStringList({"CreateKonfigDlg", "HerstellerDlg", "OpenLink", "Warnung", "PortZugang", "RadWeitergeben", "IstStop"}));

    ZugangAttrappe zugang;
    d.CreateKonfigDlg = [](TIOInterface&) { return std::unique_ptr<TKonfigDialog>(); };
    d.HerstellerDlg = [](const QString&, std::array<QString, 3>&) { return 2; };
    d.Warnung = [](const QString&, const QString&) {};
    d.PortZugang = &zugang;
    d.RadWeitergeben = [](QObject*, const QWheelEvent&) {};
    d.IstStop = [](QObject*, const QEvent&) { return false; };
    EXPECT_EQ(FehlendeDienste(d), QStringList({"OpenLink"}));
    d.OpenLink = [](const QString&) {};
    EXPECT_TRUE(FehlendeDienste(d).isEmpty());
}

} // namespace
