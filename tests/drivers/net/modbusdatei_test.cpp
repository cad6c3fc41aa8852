/*
 * Checks that the three Modbus lists (connections, presets, request sequence) survive being saved
 * to a binary file and loaded again, and that a failed load or save leaves the old state alone.
 * The tests fill a TModbusListen with known values, pass it through a temporary folder and compare
 * raw bytes or entry names. The damaged files are made by editing an intact body, so they depend
 * on the byte layout of the stream.
 */
#include "drivers/net/modbusdatei.h"

#include "base/typedstream.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The writer buffers, so the flush has to come before the return; otherwise b could be handed back
// without its last bytes.
QByteArray mbdKoerper(const TModbusListen& l)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    TWriter w(buf, 4000);
    ModbusListenSchreiben(w, l);
    w.FlushBuffer();
    return b;
}

void mbdFuellen(TModbusListen& l, const QString& name)
{
    TModbusConnectData* c = l.ConnectDataList.AddNewConnectData();
    c->Name = name;
    c->ConnectionType = mbASCII;
    c->COM = 4;
    c->Baud = 12;
    c->ChecksumEnabled = false;
    TModbusRequest* p = l.PresetList.AddNewPreset();
    p->Name = name + QStringLiteral(" preset");
    p->ModbusFunctionType = mbWriteRegs;
    p->VarType = mbIEEE742;
    p->DefaultWriteValue = QStringLiteral("1.5;2");
    TModbusRequest* q = l.SequenceList.AddNewRequest();
    q->Name = name + QStringLiteral(" request");
    q->ConnectData->assign(*c);
    q->NumVars = 4;
    q->SwapWords = true;
    q->OutputFormat = ofHEX;
    q->PauseAfter = 25;
}

QStringList mbdNamen(const TModbusListen& l)
{
    QStringList n;
    for (const auto& c : l.ConnectDataList)
        n << c->Name;
    for (const auto& p : l.PresetList)
        n << p->Name;
    for (const auto& s : l.SequenceList)
        n << s->Name;
    return n;
}

class ModbusDatei : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT needs a function returning void. f closes when it goes out of
    // scope, so the content is written out before the caller uses the path.
    QString schreiben(const QString& name, const QByteArray& inhalt)
    {
        const QString pfad = dir.filePath(name);
        QFile f(pfad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        return pfad;
    }
    QTemporaryDir dir;
};

TEST_F(ModbusDatei, EmptyListsAreSixBytes)
{
    TModbusListen leer;
    // Three zero counts, one for each list: the tag 02 of a one-byte integer, then the value 00.
    // No header precedes them.
    EXPECT_EQ(mbdKoerper(leer), QByteArray::fromHex("020002000200"));
}

TEST_F(ModbusDatei, SavedFileReadsBackByteForByte)
{
    TModbusListen l;
    mbdFuellen(l, QStringLiteral("A"));
    QString fehler;
    const QString pfad = dir.filePath(QStringLiteral("a.mbdef"));
    ASSERT_TRUE(ModbusDateiSpeichern(pfad, l, fehler)) << fehler.toStdString();
    TModbusListen gelesen;
    ASSERT_TRUE(ModbusDateiLesen(pfad, gelesen, false, fehler)) << fehler.toStdString();
    // Comparing the written form covers whatever the writer stores. It cannot show a value that
    // the writer leaves out, hence the direct look at some fields further down.
    EXPECT_EQ(mbdKoerper(gelesen), mbdKoerper(l));
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), mbdKoerper(l));
    const TModbusRequest& q = *gelesen.SequenceList[0];
    EXPECT_FALSE(q.ConnectData->ChecksumEnabled);
    EXPECT_EQ(q.ConnectData->ConnectionType, mbASCII);
    EXPECT_TRUE(gelesen.PresetList[0]->IstPreset());
}

TEST_F(ModbusDatei, ConnectionOfVersionZeroHasChecksumOn)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        w.WriteInteger(int32_t(2));
        for (const char* name : {"old", "new"}) {
            w.WriteString(QString::fromLatin1(name));
            w.WriteInteger(int32_t(1)); // RTU
            w.WriteString(QStringLiteral("host"));
            for (int32_t v : {502, 2, 6, 4, 0, 0, 0, 5000}) // port, COM 2, 9600, 8 bits ...
                w.WriteInteger(v);
            // The integer after the eight values is the record's version: 0 ends the record, 1 is
            // followed by the checksum flag. A reader that expected a flag for "old" as well would
            // run into the tag of the next name.
            if (QByteArray(name) == "old") {
                w.WriteInteger(int32_t(0)); // no checksum flag follows
            } else {
                w.WriteInteger(int32_t(1));
                w.WriteBoolean(false);
            }
        }
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(0));
    }
    TModbusListen l;
    QString fehler;
    ASSERT_TRUE(ModbusDateiLesen(schreiben(QStringLiteral("v0.mbdef"), b), l, false, fehler)) << fehler.toStdString();
    ASSERT_EQ(l.ConnectDataList.size(), 2u);
    // The old record carries no flag, so the loader has to supply true. The name of the second
    // record shows that reading stayed in step.
    EXPECT_TRUE(l.ConnectDataList[0]->ChecksumEnabled);
    EXPECT_EQ(l.ConnectDataList[1]->Name, QStringLiteral("new"));
    EXPECT_FALSE(l.ConnectDataList[1]->ChecksumEnabled);
}

TEST_F(ModbusDatei, ImportAppendsOpenReplaces)
{
    TModbusListen datei;
    mbdFuellen(datei, QStringLiteral("F"));
    QString fehler;
    const QString pfad = dir.filePath(QStringLiteral("f.mbdef"));
    ASSERT_TRUE(ModbusDateiSpeichern(pfad, datei, fehler));

    TModbusListen l;
    mbdFuellen(l, QStringLiteral("L"));
    // With true, the file's entries go behind the existing ones within each list; with false, as
    // in the second call, all three lists are emptied of their old entries.
    ASSERT_TRUE(ModbusDateiLesen(pfad, l, true, fehler));
    EXPECT_EQ(mbdNamen(l), (QStringList{"L", "F", "L preset", "F preset", "L request", "F request"}));
    ASSERT_TRUE(ModbusDateiLesen(pfad, l, false, fehler));
    EXPECT_EQ(mbdNamen(l), (QStringList{"F", "F preset", "F request"}));
}

TEST_F(ModbusDatei, BrokenFileChangesNothing)
{
    TModbusListen datei;
    mbdFuellen(datei, QStringLiteral("F"));
    const QByteArray gut = mbdKoerper(datei);

    QList<QByteArray> kaputt;
    // The body starts 02 01 06: the cut after 1 byte leaves a tag without its value, the one after
    // 3 a string tag without its length. The last cut drops just the final byte, when nearly
    // everything has been read.
    for (int n : {1, 3, int(gut.size()) / 2, int(gut.size()) - 1})
        kaputt << gut.left(n);                          // cut
    QByteArray tag = gut;
    tag[0] = char(vaString);                            // count of another type
    QByteArray anzahl = gut;
    anzahl[1] = char(100);                              // more connections than the file holds
    QByteArray negativ = gut;
    negativ[1] = char(-1);
    QByteArray lang = gut + QByteArray(1, '\0');        // bytes behind the body
    kaputt << tag << anzahl << negativ << lang;
    QByteArray art = gut;                               // connection type 7
    // The body starts 02 01 06 01 46 02 02. The name is found at 2, so typ is 5, the tag of the
    // connection type, and typ + 1 holds its value. The assertion below stops the test if the
    // layout moves, before some other byte gets damaged.
    const int typ = gut.indexOf(QByteArray::fromHex("060146")) + 3; // after the name "F"
    ASSERT_EQ(gut.mid(typ, 2), QByteArray::fromHex("0202"));
    art[typ + 1] = char(7);
    kaputt << art;

    int i = 0;
    for (const QByteArray& inhalt : kaputt) {
        TModbusListen l;
        mbdFuellen(l, QStringLiteral("L"));
        const QString pfad = schreiben(QStringLiteral("k%1.mbdef").arg(i++), inhalt);
        for (bool importieren : {false, true}) {
            QString fehler;
            EXPECT_FALSE(ModbusDateiLesen(pfad, l, importieren, fehler)) << i;
            EXPECT_TRUE(fehler.contains(pfad)) << fehler.toStdString();
            EXPECT_EQ(mbdNamen(l), (QStringList{"L", "L preset", "L request"}));
        }
    }
}

TEST_F(ModbusDatei, FailedSaveKeepsTheOldFile)
{
    TModbusListen l;
    QString warum;
    const QString fehlt = dir.filePath(QStringLiteral("fehlt/a.mbdef"));
    EXPECT_FALSE(ModbusDateiSpeichern(fehlt, l, warum));
    EXPECT_TRUE(warum.contains(fehlt)) << warum.toStdString();

    const QString pfad = schreiben(QStringLiteral("alt.mbdef"), QByteArrayLiteral("alt"));
    // Without write permission on the folder no file can be created or renamed in it, even though
    // alt.mbdef itself keeps its own permissions.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString fehler;
    // The result is stored and the permission given back before any check, because the skip and
    // the assertions can leave the function early and the temporary folder has to be deletable.
    const bool ok = ModbusDateiSpeichern(pfad, l, fehler);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (ok)
        GTEST_SKIP() << "the folder stayed writable (running as root)";
    EXPECT_TRUE(fehler.contains(pfad));
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArrayLiteral("alt"));
}

} // namespace
