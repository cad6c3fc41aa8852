/*
 * Checks the RAM and ROM components at three levels: simulated passes, stream records and content
 * files. The pass tests wire source pins to a component, set levels, call Simuliere and compare
 * the outputs and the Data array after each step, so the order of the passes is part of what is
 * tested. The record tests write a component with SkSchreibe and read the bytes into a new one
 * with SkLese, including old versions and damaged bytes. The file tests work in a temporary folder
 * and cover the hex text format, refused targets and loading at Reset.
 */
#include "components/logic/speicher.h"

#include "components/logic/logikregister.h"
#include "core/biboseiten.h"
#include "tests/components/logic/logik2_testhelper.h"
#include "tests/components/logic/schaltkreis_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/sonderdateien.h"
#include "tests/support/sprachwahl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Writes the bytes unchanged, so the line ends of a case reach the reader exactly as given. The
// file is closed when f goes out of scope, before the caller can use the path. The folder belongs
// to the caller and must outlive every use of the path.
QString spDatei(const QTemporaryDir& d, const char* name, const QByteArray& inhalt)
{
    const QString pfad = d.filePath(QString::fromLatin1(name));
    QFile f(pfad);
    f.open(QIODevice::WriteOnly);
    f.write(inhalt);
    return pfad;
}

// Keeps the order of E_Pin, so a comparison checks both the labels and their positions.
QStringList spEingangsTexte(const TIOBauteil& b)
{
    QStringList t;
    for (const TBauteilPin* p : b.E_Pin)
        t << p->Text;
    return t;
}

// The pin part of a version-1 record: no pin flags, no name.
void spAlterPinTeil(TWriter& w, int32_t Eingaenge)
{
    w.WriteInteger(int32_t(1));
    w.WriteInteger(int32_t(300));
    w.WriteInteger(int32_t(300));
    // The input count also decides the memory size on reading: 17 gives a RAM of 256 bytes, 10 a
    // ROM of 1024 bytes.
    w.WriteInteger(Eingaenge);
    w.WriteInteger(int32_t(8));
    w.WriteBoolean(false);
}

} // namespace

// Address 5, data 0x3C: a falling R/W edge writes in that pass while the outputs keep the byte
// read before; changes while R/W stays low write nothing.
TEST(RAM, WritesOnTheFallingEdgeOfReadWrite)
{
    TLogikPruefstand p;
    TBTRAM ram;
    // The new RAM has 17 inputs: 8 address bits at 0 to 7, 8 data bits at 8 to 15 and R/W at 16.
    // The source indexes below depend on this split.
    ASSERT_EQ(ram.AdressBits(), 8);
    ram.Data[5] = 0x11;
    ram.Data[6] = 0x22;
    const auto adr = p.Quellen(ram, 0, 8);
    const auto di = p.Quellen(ram, 8, 8);
    TBauteilPin& rw = p.Quelle(ram, 16);
    ram.Reset();

    TLogikPruefstand::Wort(adr, 5);
    TLogikPruefstand::Wort(di, 0x3C);
    // A pass with R/W high has to come first, because only a change from high to low counts as the
    // edge that writes.
    TLogikPruefstand::Pegel(rw, true);
    ram.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0x11u); // D0 drawn at the top

    TLogikPruefstand::Pegel(rw, false);
    ram.Simuliere();
    EXPECT_EQ(ram.Data[5], 0x3C);
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0x11u);

    // Held low: neither a new address nor new data is written.
    TLogikPruefstand::Wort(adr, 6);
    // 0x77 appears nowhere else in this memory, so a stray write to byte 5 or 6 would show at
    // once.
    TLogikPruefstand::Wort(di, 0x77);
    ram.Simuliere();
    // Going back to address 5 tries the second way of writing by mistake: the address changes
    // while the data already differ from the stored byte.
    TLogikPruefstand::Wort(adr, 5);
    ram.Simuliere();
    EXPECT_EQ(ram.Data[6], 0x22);
    EXPECT_EQ(ram.Data[5], 0x3C);
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0x11u);

    // The rising edge ends the write phase. The outputs now leave the old 0x11 and show the 0x3C
    // stored on the falling edge.
    TLogikPruefstand::Pegel(rw, true);
    ram.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0x3Cu);
    // While reading, the outputs follow the address.
    TLogikPruefstand::Wort(adr, 6);
    ram.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0x22u);
}

TEST(RAM, ResetLetsTheFirstPassDriveAndNeedsAFreshHighBeforeWriting)
{
    TLogikPruefstand p;
    TBTRAM ram;
    // All sixteen address and data inputs get sources that this test never sets; byte 0 is the one
    // it expects to be addressed.
    p.Quellen(ram, 0, 16);
    TBauteilPin& rw = p.Quelle(ram, 16);
    ram.Data[0] = 0xA5;
    LogikAlleAusgaenge(ram, false);
    TLogikPruefstand::Pegel(rw, true);
    // This pass lets the component see R/W high. Without it the low level after Reset would prove
    // nothing, as there would be no earlier high to forget.
    ram.Simuliere();
    ram.Reset();
    // Low right after Reset is no falling edge.
    TLogikPruefstand::Pegel(rw, false);
    ram.Simuliere();
    EXPECT_EQ(ram.Data[0], 0xA5);
    // The first read pass after Reset drives all outputs even for the byte already shown.
    LogikAlleAusgaenge(ram, false);
    TLogikPruefstand::Pegel(rw, true);
    // Reset has to make the component forget which byte it last put out. Otherwise the pass could
    // skip the outputs as unchanged, and they would stay cleared.
    ram.Reset();
    ram.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(ram, 8), 0xA5u);
}

TEST(ROM, OutputsTheAddressedByteOfAllSixteenAddressBits)
{
    TLogikPruefstand p;
    TBTROM rom;
    // Sixteen address bits give 65536 bytes. 0xBEEF has bits set in both halves, so a lost or
    // swapped upper address byte would select another cell.
    rom.SetEingangsAnz(16);
    rom.Data[0xBEEF] = 0x5A;
    rom.Data[0] = 0x01;
    const auto adr = p.Quellen(rom, 0, 16);
    rom.Reset();
    TLogikPruefstand::Wort(adr, 0xBEEF);
    rom.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(rom, 8), 0x5Au);
    // Going back to address 0 shows that a second pass follows the new address without a Reset in
    // between.
    TLogikPruefstand::Wort(adr, 0);
    rom.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(rom, 8), 0x01u);
}

TEST(Speicher, PinsAreRelabelledAsTheSizeChanges)
{
    TBTRAM ram;
    // 18 inputs less 8 data inputs and R/W leave 9 address bits, so the RAM holds 512 bytes.
    ram.SetEingangsAnz(18);
    QStringList erwartet;
    for (int i = 0; i < 9; ++i)
        erwartet << QStringLiteral("A%1").arg(i);
    for (int i = 0; i < 8; ++i)
        erwartet << QStringLiteral("Di%1").arg(i);
    erwartet << QStringLiteral("|R/W");
    EXPECT_EQ(spEingangsTexte(ram), erwartet);
    // Groesse gives the highest address, not the number of bytes: 511 for 512 bytes.
    EXPECT_EQ(ram.Groesse(), 511);
    // The outputs are stored in reverse: D7 is at index 0 and D0 at index 7.
    EXPECT_EQ(ram.A_Pin[7]->Text, QStringLiteral("D0"));
    EXPECT_EQ(ram.A_Pin[0]->Text, QStringLiteral("D7"));

    TBTROM rom;
    EXPECT_EQ(rom.EingangsAnz(), 10);
    EXPECT_EQ(rom.Groesse(), 1023);
    // Shrinking from 10 to 8 inputs must leave exactly A0 to A7, without labels of the removed
    // pins.
    rom.SetEingangsAnz(8);
    EXPECT_EQ(spEingangsTexte(rom).join(QLatin1Char(',')), QStringLiteral("A0,A1,A2,A3,A4,A5,A6,A7"));
}

TEST(Speicher, HintGivesTheByteCountAndTheAutoLoadFileName)
{
    TBTRAM ram;
    EXPECT_TRUE(ram.HintText().endsWith(QStringLiteral("\r256 Bytes"))) << ram.HintText().toStdString();
    // The hint shows just the part after the last separator. A path with backslashes has to work
    // too, whatever the platform's own separator is.
    ram.Datei = QStringLiteral("C:\\Daten\\inhalt.hex");
    EXPECT_TRUE(ram.HintText().endsWith(QStringLiteral("\r256 Bytes"))); // not without AutoLoad
    ram.AutoLoad = true;
    EXPECT_TRUE(ram.HintText().endsWith(QStringLiteral("\r256 Bytes\rinhalt.hex"))) << ram.HintText().toStdString();
    // Nothing follows the last slash here, so the name is empty and the hint gets no third line,
    // although AutoLoad is still on.
    ram.Datei = QStringLiteral("/tmp/");
    EXPECT_TRUE(ram.HintText().endsWith(QStringLiteral("\r256 Bytes")));
    TBTROM rom;
    rom.SetEingangsAnz(16);
    EXPECT_TRUE(rom.HintText().endsWith(QStringLiteral("\r65536 Bytes")));
}

// --- records ---

template <class T> struct SpeicherRecordTest : testing::Test {};
using SpeicherArten = testing::Types<TBTRAM, TBTROM>;
// Each TYPED_TEST below runs once for the RAM and once for the ROM, with TypeParam as the class.
TYPED_TEST_SUITE(SpeicherRecordTest, SpeicherArten);

TYPED_TEST(SpeicherRecordTest, RoundTripsContentOfTheUsedSizeAndFileSettings)
{
    TypeParam a;
    // One address bit above the smallest size: 18 inputs for the RAM, 9 for the ROM.
    a.SetEingangsAnz(a.MinEingaenge() + 1); // 512 bytes
    // Since 7 is odd, each block of 256 bytes holds every byte value once; for example i = 100
    // gives 703, stored as 191.
    for (int i = 0; i < 512; ++i)
        a.Data[size_t(i)] = uint8_t(i * 7 + 3);
    a.Data[600] = 0xEE; // beyond the size: not stored
    a.AutoLoad = true;
    a.Datei = QStringLiteral("Daten\\Inhalt.txt");
    a.HexEditMode = THexEditMode::Bin;
    const QByteArray rec = SkSchreibe(a);
    // The seed starts with a byte for the kind, 1 for the ROM with its minimum of 8 inputs and 0
    // for the RAM, then the stream version, then the record.
    FuzzKorpusAblegen("speicher", QByteArray(1, char(a.MinEingaenge() == 8 ? 1 : 0)) +
                                      char(Schaltkreis::AktuelleVersion) + rec);

    TypeParam b;
    ASSERT_TRUE(SkLese(b, rec));
    EXPECT_EQ(b.EingangsAnz(), a.EingangsAnz());
    EXPECT_TRUE(std::equal(a.Data.begin(), a.Data.begin() + 512, b.Data.begin()));
    // The new component's byte 600 stays zero, which shows that the 0xEE above the used size did
    // not travel.
    EXPECT_EQ(b.Data[600], 0);
    EXPECT_TRUE(b.AutoLoad);
    EXPECT_EQ(b.Datei, a.Datei);
    // The edit mode is not part of the record: a was set to Bin, yet b keeps Hex.
    EXPECT_EQ(b.HexEditMode, THexEditMode::Hex);
}

TYPED_TEST(SpeicherRecordTest, InputCountsOutsideTheSizesAreRefused)
{
    // One below the smallest and one above the largest count. The setter takes such counts, so a
    // bad record can be made with the normal writer; the check sits in the reader.
    for (const int32_t n : {TypeParam().MinEingaenge() - 1, TypeParam().MaxEingaenge() + 1}) {
        TypeParam a;
        a.SetEingangsAnz(n);
        const QByteArray rec = SkSchreibe(a);
        TypeParam b;
        EXPECT_THROW(SkLese(b, rec), EReadError) << n;
    }
}

TEST(SpeicherRecord, RamLayoutAndOldVersion)
{
    TBTRAM a;
    a.AutoLoad = true;
    a.Datei = QStringLiteral("x");
    // Fills the whole array, also beyond the 256 bytes in use, so that a record storing too much
    // would be noticed below.
    a.Data.fill(0x5A);
    const QByteArray rec = SkSchreibe(a);
    // The content is raw and last: 256 bytes of 0x5A right before the sentinel.
    ASSERT_GT(rec.size(), 256 + 5);
    QByteArray sentinel;
    {
        QBuffer b(&sentinel);
        b.open(QIODevice::WriteOnly);
        // Writing the end mark with the same class avoids any assumption here about how an integer
        // is encoded. The block ends the writer before the bytes are compared.
        TWriter w(b);
        w.WriteInteger(int32_t(4711));
    }
    EXPECT_TRUE(rec.endsWith(QByteArray(256, char(0x5A)) + sentinel));
    // A 257th byte of 0x5A would mean that more than the used size was stored.
    EXPECT_FALSE(rec.endsWith(QByteArray(257, char(0x5A)) + sentinel));

    // A version-1 stream ends after the pin part: nothing more is read, content stays zero.
    TBTRAM v1;
    // The old content must not survive reading, so a byte is set that the version-1 record does
    // not mention.
    v1.Data[3] = 9;
    {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        {
            TWriter w(buf);
            spAlterPinTeil(w, 17);
            w.WriteInteger(int32_t(4711));
        }
        ASSERT_TRUE(SkLese(v1, data, 1));
    }
    EXPECT_FALSE(v1.AutoLoad);
    EXPECT_TRUE(v1.Datei.isEmpty());
    EXPECT_EQ(v1.Data[3], 0);
}

TEST(SpeicherRecord, RomReadsItsContentEvenInAnOldVersion)
{
    TBTROM a;
    a.Data.fill(0x33);
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        spAlterPinTeil(w, 10);
        // In version 1 the ROM content follows directly after the pin part, with no AutoLoad or
        // file name between them. 10 inputs call for 1024 bytes.
        w.Write(a.Data.data(), 1024);
        w.WriteInteger(int32_t(4711));
    }
    TBTROM b;
    ASSERT_TRUE(SkLese(b, data, 1));
    // The last byte of the used size proves that the content was read to its end.
    EXPECT_EQ(b.Data[1023], 0x33);
    EXPECT_FALSE(b.AutoLoad);
}

// Damaged records: every truncation and many flipped bytes end in an error or a component
// that still has a size it can have, never in a crash (run under the sanitizers too).
TEST(SpeicherRecord, TruncatedAndFlippedRecordsAreRefusedOrSound)
{
    // The fixed seed makes a failing flip repeatable.
    std::mt19937 zufall(54);
    TBTRAM ram;
    ram.SetEingangsAnz(18);
    ram.AutoLoad = true;
    ram.Datei = QStringLiteral("a.hex");
    TBTROM rom;
    rom.SetEingangsAnz(9);
    const QByteArray records[] = {SkSchreibe(ram), SkSchreibe(rom)};
    for (int art = 0; art < 2; ++art) {
        const QByteArray& rec = records[art];
        // Reads one damaged record into a new component. An EReadError counts as a correct refusal
        // and ends the attempt; an exception of another type leaves the lambda and fails the test.
        // If reading gets through, the input count must still lie within the limits.
        auto probiere = [&](const QByteArray& d) {
            std::unique_ptr<TBTSpeicher> b;
            if (art == 0)
                b = std::make_unique<TBTRAM>();
            else
                b = std::make_unique<TBTROM>();
            try {
                SkLese(*b, d);
            } catch (const EReadError&) {
                return;
            }
            EXPECT_GE(b->EingangsAnz(), b->MinEingaenge());
            EXPECT_LE(b->EingangsAnz(), b->MaxEingaenge());
        };
        // Tries the lengths 0, 7, 14 and so on below the full length, which hits cuts in different
        // fields without trying each byte.
        for (qsizetype n = 0; n < rec.size(); n += 7)
            probiere(rec.left(n));
        for (int k = 0; k < 300; ++k) {
            QByteArray d = rec;
            // Replaces one byte at a random place; the new value may happen to equal the old one,
            // and then the record simply reads normally.
            d[qsizetype(zufall() % uint32_t(d.size()))] = char(zufall());
            probiere(d);
        }
    }
}

// --- content file ---

TEST(SpeicherDatei, HexPairsWithinALine)
{
    struct Fall {
        const char* text;
        QByteArray bytes;
    };
    // The text is read in pairs of neighbouring digits 0 to 9 and A to F. In "1f aB 0F" the 1 and
    // the B stand alone because lower-case letters are no digits, so only 0F counts. In "123" the
    // pair 12 is taken and the 3 is left over.
    const Fall faelle[] = {
        {"00 1F A0\r\n", QByteArray::fromHex("001FA0")},
        {"001FA0\r\n", QByteArray::fromHex("001FA0")},
        {"00,1F;A0", QByteArray::fromHex("001FA0")},
        {"1f aB 0F\n", QByteArray::fromHex("0F")},            // lower case does not count
        {"1 2 34\n5\n6\n", QByteArray::fromHex("34")},         // lone digits are ignored
        {"12\r\n34\n5\r\n6", QByteArray::fromHex("1234")},     // no pair across a line end
        {"123\n", QByteArray::fromHex("12")},
    };
    QTemporaryDir d;
    for (const Fall& f : faelle) {
        std::array<uint8_t, 8> daten;
        // The array starts at 0xFF, so the zeros expected after the last byte read must come from
        // the loader.
        daten.fill(0xFF);
        FuzzKorpusAblegen("speicher", QByteArray::fromHex("0300") + f.text);
        const int32_t n = SpeicherDateiLesen(spDatei(d, "f.txt", f.text), daten.data(), 8);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(daten.data()), n), f.bytes) << f.text;
        for (size_t i = size_t(n); i < daten.size(); ++i)
            EXPECT_EQ(daten[i], 0) << f.text;
    }
}

TEST(SpeicherDatei, SaveThenLoadGivesTheSameBytesAndCrlfLines)
{
    QTemporaryDir d;
    std::array<uint8_t, 256> a{};
    for (int i = 0; i < 256; ++i)
        a[size_t(i)] = uint8_t(255 - i);
    const QString pfad = d.filePath(QStringLiteral("inhalt.hex"));
    ASSERT_TRUE(SpeicherDateiSchreiben(pfad, a.data(), 256));
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // One byte takes four characters: two digits, CR and LF.
    EXPECT_EQ(text.size(), 256 * 4);
    EXPECT_TRUE(text.startsWith("FF\r\nFE\r\n"));
    std::array<uint8_t, 256> b{};
    EXPECT_EQ(SpeicherDateiLesen(pfad, b.data(), 256), 256);
    EXPECT_EQ(a, b);

    QString fehler;
    // The folder is missing, so the file cannot be created and the reason must arrive in fehler.
    EXPECT_FALSE(SpeicherDateiSchreiben(d.filePath(QStringLiteral("fehlt/x.hex")), a.data(), 256, &fehler));
    EXPECT_FALSE(fehler.isEmpty());
}

TEST(SpeicherDatei, ADeviceOrPipeIsRefusedAndLeftAsItWas)
{
    // The messages are compared as English text below, so the language has to be set first.
    TestSprache englisch(1);
    QTemporaryDir d;
    std::array<uint8_t, 256> a{};
    const std::vector<TSonderDatei> knoten = SonderDateienAnlegen(d.path());
    // Without a single special file the loop would pass and prove nothing.
    ASSERT_FALSE(knoten.empty());
    for (const TSonderDatei& k : knoten) {
        QString fehler;
        EXPECT_FALSE(SpeicherDateiSchreiben(k.Pfad, a.data(), 256, &fehler)) << k.Art;
        // Saving must not replace the node with a regular file.
        EXPECT_TRUE(IstNochSonderdatei(k.Pfad)) << k.Art;
        EXPECT_TRUE(fehler.contains(k.Pfad)) << fehler.toStdString();
        EXPECT_TRUE(fehler.contains(QStringLiteral("not a regular file"))) << fehler.toStdString();
    }
    // A folder is no target either; a failed save names its file.
    QString fehler;
    EXPECT_FALSE(SpeicherDateiSchreiben(d.path(), a.data(), 256, &fehler));
    EXPECT_TRUE(fehler.contains(QDir::toNativeSeparators(d.path())));
    const QString fehlt = d.filePath(QStringLiteral("fehlt/x.hex"));
    EXPECT_FALSE(SpeicherDateiSchreiben(fehlt, a.data(), 256, &fehler));
    EXPECT_TRUE(fehler.startsWith(QStringLiteral("File cannot be saved: ") + fehlt)) << fehler.toStdString();
}

TEST(SpeicherDatei, AutoLoadAtResetReadsTheUsedSize)
{
    QTemporaryDir d;
    QByteArray lang;
    // 70000 lines are more than the 65536 bytes the RAM can take, so loading has to stop at the
    // size. Line i holds i modulo 256, which makes the last byte FF.
    for (int i = 0; i < 70000; ++i)
        lang += QByteArray::number(i % 256, 16).toUpper().rightJustified(2, '0') + "\r\n";
    TBTRAM ram;
    // 16 address bits, 8 data bits and R/W.
    ram.SetEingangsAnz(25);
    ram.AutoLoad = true;
    ram.Datei = spDatei(d, "lang.hex", lang);
    ram.Reset();
    EXPECT_EQ(ram.Data[65535], 0xFF);
    EXPECT_EQ(ram.Data[65534], 0xFE);
    EXPECT_EQ(ram.Data[256], 0x00);

    // A short file leaves the rest zero; so do a missing file, an empty name, a folder and a
    // device (which would never end).
    TBTROM rom;
    rom.AutoLoad = true;
    // A value that no file here contains shows that Reset clears the memory before or while
    // loading.
    rom.Data.fill(0x77);
    rom.Datei = spDatei(d, "kurz.hex", "AA\r\nBB\r\n");
    rom.Reset();
    EXPECT_EQ(rom.Data[1], 0xBB);
    EXPECT_EQ(rom.Data[2], 0);
    for (const QString& name :
         {d.filePath(QStringLiteral("fehlt.hex")), QString(), d.path(), QStringLiteral("/dev/zero")}) {
        // Refilled in each round, as the round before left zeros.
        rom.Data.fill(0x77);
        rom.Datei = name;
        rom.Reset();
        EXPECT_EQ(std::count(rom.Data.begin(), rom.Data.begin() + 1024, 0), 1024) << name.toStdString();
    }

    // Without AutoLoad what a run wrote stays.
    rom.AutoLoad = false;
    rom.Data[0] = 0x42;
    rom.Reset();
    EXPECT_EQ(rom.Data[0], 0x42);
}

TEST(Speicher, RegisteredOnTheRamRomPage)
{
    // The page lists its classes only once they are registered. The comparison also fixes their
    // order.
    RegisterLogikBauteile();
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("ramrom.bib")),
              (QStringList{QStringLiteral("TBTRAM"), QStringLiteral("TBTROM")}));
}
