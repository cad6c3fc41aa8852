/*
 * Checks the table of network drivers: that each class can be made by name, that its names and
 * pins fit its function, and that its settings survive a record. Drivers come from
 * TreiberKlassen(), so the classes must be registered before a test runs. A record is written to a
 * byte array and read into a second, freshly made driver, which shares nothing with the first but
 * those bytes. The first test covers each row with its default settings, the last one changes the
 * settings of four drivers and compares them field by field.
 */
#include "drivers/net/netklassen.h"

#include "base/typedstream.h"
#include "core/biboseiten.h"
#include "drivers/net/modbusrtu.h"
#include "drivers/net/modbustcp.h"
#include "drivers/net/netavr.h"
#include "drivers/net/puretcp.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast is unchecked: T must be the class registered under that name or a base of it, otherwise
// using the result is undefined.
template <class T> std::unique_ptr<T> netNeu(const QString& klasse)
{
    return std::unique_ptr<T>(static_cast<T*>(TreiberKlassen().Create(klasse)));
}

// A driver of each row: made by its name, writes that name, and reads back what it wrote.
TEST(NetKlassen, EveryRowMakesItsClassAndReadsItsOwnRecord)
{
    serialkit::ComPortSandbox box;
    for (const TTreiberZeile& z : NetKlassen()) {
        const QString klasse = QString::fromLatin1(z.Klasse);
        std::unique_ptr<TIOInterface> a(TreiberKlassen().Create(klasse));
        ASSERT_TRUE(a) << z.Klasse;
        EXPECT_EQ(a->ClassName(), klasse);
        // Both drivers hold defaults here, so a value that is read but dropped would go unnoticed;
        // RecordsCarryTheSettings uses changed values for that reason.
        const QByteArray bytes = StreamBytes([&](TWriter& w) { a->writeToStream(w); });
        std::unique_ptr<TIOInterface> b(TreiberKlassen().Create(klasse));
        EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { b->readFromStream(r); }), 0) << z.Klasse;
        // A request list takes its name from its devices once read (its own test covers it).
        if (klasse != QStringLiteral("TModbusList"))
            EXPECT_EQ(StreamBytes([&](TWriter& w) { b->writeToStream(w); }), bytes) << z.Klasse;
    }
    // The sizes are exact, so a class added to or taken off one of these pages needs its number
    // changed here.
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("ModbusTCP.bib")).size(), 9); // with the request list
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("ModbusRTU.bib")).size(), 8);
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("HW_Andere.bib")).contains(QStringLiteral("TNetAVRTCP")));
}

TEST(NetKlassen, NamesAndPinsFollowTheFunction)
{
    auto coils = netNeu<TModbusTCP>(QStringLiteral("TModbus_ReadCoils"));
    EXPECT_EQ(coils->Name, QStringLiteral("Modbus/TCP-Read Coils"));
    // The library label carries the two-digit function code, then a carriage return that starts
    // its second line.
    EXPECT_TRUE(coils->BiboName().endsWith(QStringLiteral(" 01\rRead Coils")));
    auto reg = netNeu<TModbusRTU>(QStringLiteral("TModbusRTU_WriteSingleReg"));
    EXPECT_EQ(reg->Name, QStringLiteral("Modbus/RTU-Write Reg"));
    ASSERT_EQ(reg->DataPort->PinListe.size(), 1u);
    EXPECT_EQ(reg->DataPort->PinListe[0]->Name, QStringLiteral("Register status"));
    // A register has 16 bits, so its largest value is 2^16 - 1 = 65535.
    EXPECT_EQ(reg->DataPort->PinListe[0]->HighValue, 65535);
    EXPECT_EQ(reg->DataPort->PinListe[0]->Direction, pdOutput);
    auto inputs = netNeu<TModbusTCP>(QStringLiteral("TModbus_ReadDiscreteInputs"));
    // Asks for 70 channels, more than the port takes; the surplus is cut off rather than refused.
    // Short names count from 1, so index 63 is "IN64".
    inputs->DataPort->SetModbusFunktion(2, 70);
    ASSERT_EQ(inputs->DataPort->PinListe.size(), 64u); // at most 64 channels
    EXPECT_EQ(inputs->DataPort->PinListe[63]->KurzName, QStringLiteral("IN64"));
    EXPECT_EQ(inputs->DataPort->PinListe[0]->Direction, pdInput);
    EXPECT_EQ(MbTcpFunktionName(7), QStringLiteral("Unsupported function 7"));
}

TEST(NetKlassen, RecordsCarryTheSettings)
{
    serialkit::ComPortSandbox box;
    // The values differ from one another and, as far as possible, from what a new driver holds, so
    // a swapped or skipped field shows up.
    auto tcp = netNeu<TModbusTCP>(QStringLiteral("TModbus_ReadRegs"));
    tcp->Hostname = QStringLiteral("plc.local");
    tcp->TCP_Port = 1502;
    tcp->mbUnitID = 17;
    tcp->mbRegisterAdress = 40001;
    tcp->Timeout = 750;
    // The channel count is part of the record: the second driver must end up with 12 pins without
    // being told.
    tcp->DataPort->SetModbusFunktion(3, 12);
    tcp->getPinListe();
    const QByteArray b1 = StreamBytes([&](TWriter& w) { tcp->writeToStream(w); });
    auto tcp2 = netNeu<TModbusTCP>(QStringLiteral("TModbus_ReadRegs"));
    ReadBytes(b1, [&](TReader& r) { tcp2->readFromStream(r); });
    EXPECT_EQ(tcp2->Hostname, QStringLiteral("plc.local"));
    EXPECT_EQ(tcp2->TCP_Port, 1502);
    EXPECT_EQ(tcp2->mbUnitID, 17);
    EXPECT_EQ(tcp2->mbRegisterAdress, 40001);
    EXPECT_EQ(tcp2->Timeout, 750);
    EXPECT_EQ(tcp2->DataPort->PinListe.size(), 12u);

    box.attach(7);
    auto rtu = netNeu<TModbusRTU>(QStringLiteral("TModbusRTU_ReadInputRegs"));
    rtu->setComIndex(7);
    rtu->getCate()->SetBaudRate(TBaudRate::br19200);
    rtu->getCate()->SetParity(TParity::Even);
    rtu->TimeOut = 333;
    // One more than 16 bits can hold; an address cut to 16 bits would come back as 0.
    rtu->mbRegisterAdress = 65536;
    const QByteArray b2 = StreamBytes([&](TWriter& w) { rtu->writeToStream(w); });
    rtu.reset();
    // The first driver and the table's entries go before the second driver is made, so baud rate
    // and parity below come from the record and not from an entry left behind.
    CateTabelle.Freigeben();
    auto rtu2 = netNeu<TModbusRTU>(QStringLiteral("TModbusRTU_ReadInputRegs"));
    ReadBytes(b2, [&](TReader& r) { rtu2->readFromStream(r); });
    EXPECT_EQ(rtu2->ComIndex(), 7);
    EXPECT_EQ(rtu2->getCate()->BaudRate(), TBaudRate::br19200);
    EXPECT_EQ(rtu2->getCate()->Parity(), TParity::Even);
    EXPECT_EQ(rtu2->TimeOut, 333);
    EXPECT_EQ(rtu2->mbRegisterAdress, 65536);

    auto avr = netNeu<TNetAVRTCP>(QStringLiteral("TNetAVRTCP"));
    // The default port, checked before anything is changed.
    EXPECT_EQ(avr->TCP_Port, 50290);
    avr->RequestDelay = 300;
    avr->AINPort->Vref = 4096;
    const QByteArray b3 = StreamBytes([&](TWriter& w) { avr->writeToStream(w); });
    auto avr2 = netNeu<TNetAVRTCP>(QStringLiteral("TNetAVRTCP"));
    ReadBytes(b3, [&](TReader& r) { avr2->readFromStream(r); });
    EXPECT_EQ(avr2->RequestDelay, 300);
    EXPECT_EQ(avr2->AINPort->Vref, 4096);

    auto pure = netNeu<TPureTCP>(QStringLiteral("TPureTCP"));
    pure->csType = csServer;
    pure->RecMode = rmNBytes;
    pure->NBytes = 9;
    // Sync and prefix strings are kept as typed: the record must return the text "13 10" and the
    // quotation marks around A, not the characters they describe.
    pure->SyncString = "13 10";
    pure->PrefixString = QStringLiteral("\"A\"");
    const QByteArray b4 = StreamBytes([&](TWriter& w) { pure->writeToStream(w); });
    auto pure2 = netNeu<TPureTCP>(QStringLiteral("TPureTCP"));
    ReadBytes(b4, [&](TReader& r) { pure2->readFromStream(r); });
    EXPECT_EQ(pure2->csType, csServer);
    EXPECT_EQ(pure2->RecMode, rmNBytes);
    EXPECT_EQ(pure2->NBytes, 9);
    EXPECT_EQ(pure2->SyncString, QByteArray("13 10"));
    EXPECT_EQ(pure2->PrefixString, QStringLiteral("\"A\""));
}

} // namespace
