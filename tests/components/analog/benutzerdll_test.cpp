#include "components/analog/benutzerdll.h"

#include "../logic/schaltkreis_testhelper.h"
#include "base/publics.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

const QString libBeide = QStringLiteral(TESSEL_USERLIB_BEIDE);
const QString libStrich = QStringLiteral(TESSEL_USERLIB_STRICH);
const QString libViele = QStringLiteral(TESSEL_USERLIB_VIELE);
const QString libTexte = QStringLiteral(TESSEL_USERLIB_TEXTE);

// Whether the library at this path is mapped into the process.
bool dllGemappt(const QString& Pfad)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFile::encodeName(Pfad));
}

// An output whose label makes it a text pin, for the texts a library gets.
class DllTextQuelle : public TIOBauteil {
public:
    DllTextQuelle()
    {
        SetAusgangsAnz(2);
        A_Pin[0]->Text = QStringLiteral("$T0");
        A_Pin[1]->Text = QStringLiteral("$T1");
    }
    void Text(int32_t i, const QString& s) { SetString(i, s); }
};

QStringList dllLabels(const std::vector<TBauteilPin*>& Pins)
{
    QStringList l;
    for (const TBauteilPin* p : Pins)
        l << QString(p->Text);
    return l;
}

TEST(BenutzerDll, PinsFromTheLibrary)
{
    struct Fall {
        QString lib;
        int32_t ein, aus;
        QString label0Ein, label0Aus;
    };
    const Fall faelle[] = {
        // NumInputsEx overrides NumInputs; the C name entry cut to 10 characters.
        {libBeide, 5, 2, QStringLiteral("Ein0"), QStringLiteral("Ausgang_Nu")},
        {libStrich, 0, 1, {}, QStringLiteral("A0")},
        // Counts above the arrays' 101 elements are bounded.
        {libViele, 101, 101, QStringLiteral("E0"), QStringLiteral("A0")},
        {QStringLiteral("/nicht/da.so"), 0, 0, {}, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.lib.toStdString());
        TBTDLL b;
        b.SetDLLFile(f.lib);
        EXPECT_EQ(b.DLLFile(), f.lib);
        EXPECT_EQ(b.EingangsAnz(), f.ein);
        EXPECT_EQ(b.AusgangsAnz(), f.aus);
        if (f.ein > 0) {
            EXPECT_EQ(QString(b.E_Pin[0]->Text), f.label0Ein);
        }
        if (f.aus > 0) {
            EXPECT_EQ(QString(b.A_Pin[0]->Text), f.label0Aus);
        }
    }
}

TEST(BenutzerDll, BothFamiliesCalledInOrder)
{
    Schaltkreis k;
    TBTDLL& b = k.Neu<TBTDLL>();
    b.SetDLLFile(libBeide);
    EXPECT_EQ(dllLabels(b.E_Pin), QStringList({"Ein0", "Ein1", "Ein2", "Ein3", "Ein4"}));
    k.Start();
    k.Pass();
    EXPECT_EQ(b.A_Pin[0]->Value, 2.0L); // the later call's value
    EXPECT_EQ(b.A_Pin[1]->Value, 5.0L); // an open input
    EXPECT_EQ(b.UserValues.Get(1), 11.0L); // CCalculate saw what Calculate left
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(b.UserValues.Get(2 + i), 5.0L) << i;
    k.Stop();
}

TEST(BenutzerDll, UnderscoreNamesAreBound)
{
    TBTDLL b;
    b.SetDLLFile(libStrich);
    ASSERT_NE(b.Einsprung().CCalculateProc, nullptr);
    b.Reset();
    b.Simuliere();
    EXPECT_EQ(b.A_Pin[0]->Value, 7.0L);
}

TEST(BenutzerDll, TextsThroughTheBuffers)
{
    Schaltkreis k;
    DllTextQuelle& q = k.Neu<DllTextQuelle>();
    TBTDLL& b = k.Neu<TBTDLL>();
    b.SetDLLFile(libTexte);
    Schaltkreis::Verbinde(q, 0, b, 0);
    Schaltkreis::Verbinde(q, 1, b, 1);
    q.Text(0, QStringLiteral("abc"));
    q.Text(1, QString(3000, QLatin1Char('x')));
    k.Start();
    k.Pass();
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("abc"));
    EXPECT_EQ(b.A_Pin[0]->Value, 42.0L); // the number from the value array, not from the text
    EXPECT_EQ(b.A_Pin[1]->Value, 2001.0L); // the input text was cut to the buffer
    EXPECT_EQ(b.A_Pin[1]->StringValue(), QString(2001, QLatin1Char('x')));

    // A library that fills the whole buffer without a zero leaves a text of 2001 characters.
    b.UserValues.Set(40, 1);
    k.Pass();
    EXPECT_EQ(b.A_Pin[1]->StringValue(), QString(2001, QLatin1Char('y')));
    EXPECT_EQ(std::strlen(b.TextPuffer(1)), size_t(2001));
    k.Stop();
}

TEST(BenutzerDll, NumberOfTheComponentInEveryRunCall)
{
    Schaltkreis k;
    k.Neu<TBTDLL>();
    TBTDLL& b = k.Neu<TBTDLL>(); // DLL2
    b.SetDLLFile(libTexte);
    ASSERT_EQ(b.PRIndex(), 2);
    k.Start();
    k.Pass();
    k.Stop();
    EXPECT_EQ(b.UserValues.Get(10), 2.0L); // SimStart
    EXPECT_EQ(b.UserValues.Get(11), 2.0L); // CalculateEx
    EXPECT_EQ(b.UserValues.Get(12), 2.0L); // SimStop
    EXPECT_EQ(b.UserValues.Get(30), 3.5L); // InitValues ran when the library was set
    EXPECT_EQ(b.A_Pin[0]->Value, 42.0L);
}

TEST(BenutzerDll, ExceptionOfTheLibraryBecomesAPassError)
{
    Schaltkreis k;
    SkQuelle& q = k.Quelle();
    TBTDLL& b = k.Neu<TBTDLL>();
    b.SetDLLFile(libTexte);
    Schaltkreis::Verbinde(q, 0, b, 0);
    k.Start();
    q.SetzeWert(0, 200);
    try {
        b.Simuliere();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QStringLiteral("Eingang zu gross"))) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("CalculateEx"))) << e.what();
    }
    k.Stop();
}

TEST(BenutzerDll, SettingsKeepConfigureAndTakeCConfigureOnlyOnOk)
{
    for (int32_t ergebnis : {1, 2}) {
        SCOPED_TRACE(ergebnis);
        TBTDLL b;
        b.SetDLLFile(libTexte);
        b.UserValues.Set(50, 1.0L / 3);
        QStringList zeilen;
        SetDLLDialog([&](TBTDLL&, TDLLDlgDaten& d) {
            zeilen = d.Zeilen();
            EXPECT_TRUE(d.EinstellungenMoeglich());
            EXPECT_TRUE(d.Einstellungen().isEmpty());
            return ergebnis;
        });
        EXPECT_EQ(b.ShowDlg(), ergebnis);
        SetDLLDialog({});
        EXPECT_EQ(zeilen, QStringList({"NumInputs = 2", "NumOutputs = 2", "SimStart", "SimStop", "CalculateEx",
                                       "Configure", "CConfigure"}));
        EXPECT_EQ(b.UserValues.Get(20), 1.0L); // Configure's change stays, also on Cancel
        EXPECT_EQ(b.UserValues.Get(21), ergebnis == 1 ? 1.0L : 0.0L);
        EXPECT_TRUE(b.DLLGeladen());
    }
}

TEST(BenutzerDll, RecordKeepsEveryUserValueExactly)
{
    TBTDLL a;
    a.SetDLLFile(libTexte);
    for (int32_t i = 0; i < TBTDLL::MaxWerte; ++i)
        a.UserValues.Set(i, 1.0L / (i + 3)); // not representable as a double
    const QByteArray record = SkSchreibe(a);
    TBTDLL b;
    ASSERT_TRUE(SkLese(b, record));
    EXPECT_EQ(std::memcmp(a.UserValues.Bytes, b.UserValues.Bytes, sizeof a.UserValues.Bytes), 0);
    EXPECT_EQ(b.DLLFile(), libTexte);
    EXPECT_EQ(b.EingangsAnz(), 2);
    EXPECT_EQ(b.BauteilVersion, 5);
    EXPECT_EQ(SkSchreibe(b), record);
}

// A record of an older version carries no values: the library's init values stay.
class DllAlterRecord : public TBTDLL {
public:
    void WriteToStream(TWriter& w) override
    {
        BauteilVersion = 4;
        TGrundBT::WriteToStream(w);
        w.WriteString(DLLFile());
    }
};

TEST(BenutzerDll, OlderRecordLoadsTheInitValues)
{
    DllAlterRecord a;
    a.SetDLLFile(libTexte);
    a.UserValues.Set(30, 7);
    TBTDLL b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.UserValues.Get(30), 3.5L);
    EXPECT_EQ(b.BauteilVersion, 5);
}

TEST(BenutzerDll, WindowsNameFindsTheSharedObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString so = dir.filePath(QStringLiteral("meine.so"));
    ASSERT_TRUE(QFile::copy(libStrich, so));
    {
        TBTDLL b;
        b.SetDLLFile(dir.filePath(QStringLiteral("meine.dll")));
        EXPECT_TRUE(b.DLLGeladen());
        EXPECT_EQ(b.AusgangsAnz(), 1);
    }
    // A project that names the library without its folder finds it beside the project.
    DllAlterRecord a;
    a.SetDLLFile(QStringLiteral("meine.dll"));
    EXPECT_FALSE(a.DLLGeladen()); // never searched relative to the working folder
    const QString vorher = ProjektPfad;
    ProjektPfad = dir.path() + QLatin1Char('/');
    TBTDLL b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    ProjektPfad = vorher;
    EXPECT_TRUE(b.DLLGeladen());
    EXPECT_EQ(b.DLLFile(), so);
}

TEST(BenutzerDll, LibraryUnloadedWithItsComponentOrAnotherFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kopie = dir.filePath(QStringLiteral("eigen.so"));
    ASSERT_TRUE(QFile::copy(libBeide, kopie));
    {
        TBTDLL b;
        b.SetDLLFile(kopie);
        EXPECT_TRUE(dllGemappt(kopie));
        b.SetDLLFile(libStrich);
        EXPECT_FALSE(dllGemappt(kopie));
        EXPECT_EQ(b.EingangsAnz(), 0);
        b.SetDLLFile(kopie);
        EXPECT_TRUE(dllGemappt(kopie));
    }
    EXPECT_FALSE(dllGemappt(kopie));
}

} // namespace

// The double copy of the user values is refilled only when one side changed: a value set on
// either side between passes must still arrive, and a value the C call did not touch keeps its
// full precision.
TEST(BenutzerDll, DoubleCopyFollowsChangesOnBothSides)
{
    TBTDLL b;
    b.SetDLLFile(libBeide);
    b.Reset();
    b.UserValues.Set(50, 1.0L / 3);
    b.Simuliere();
    EXPECT_EQ(b.UserValues.Get(50), 1.0L / 3);
    EXPECT_EQ(b.UserValues.Get(1), 11.0L); // CCalculate saw what Calculate left
    EXPECT_EQ(b.CUserValues[50], 1.0 / 3);

    // A change to the double copy alone (a cancelled CConfigure) is replaced by the real value.
    b.CUserValues[60] = 99;
    b.Simuliere();
    EXPECT_EQ(b.UserValues.Get(60), 0.0L);
    EXPECT_EQ(b.CUserValues[60], 0.0);

    // A change to the values alone reaches the C call.
    b.UserValues.Set(0, 41);
    b.Simuliere();
    EXPECT_EQ(b.UserValues.Get(1), 11.0L); // Calculate set element 0 to 10 again first
    b.UserValues.Set(70, 7);
    b.Simuliere();
    EXPECT_EQ(b.CUserValues[70], 7.0);
}
