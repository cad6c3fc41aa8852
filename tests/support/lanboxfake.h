#pragma once
// A network module of the maker's family on loopback, for the module driver tests:
//
//   serialkit::LanboxFake box;                       // 127.0.0.1, a free port
//   serialkit::LanboxFake zwei("127.0.0.3", box.port()); // a second module, same port
//   box.setType(2);                                  // VERSINFO: a general-purpose I/O module
//   box.setDevice([](const QByteArray& frame, int replyLen) { return reply; });  // "TXDATA"
//   box.setAux(0x3F05);                              // what "GETAUX" reports
//   box.silent("GETAUX");                            // no answer to that command
//   box.dropNext("AUXD4ON");                         // the next one is lost on the way
//   box.delay("TXDATA", 300);                        // answers late
//   box.replyFromOtherPort("TXDATA");                // answers from another socket
//   box.replyOverride("Lanbox?", bytes);             // answers these bytes instead
//   box.shape("TXDATA", [](QByteArray r) { return "xyz" + r; }); // each reply reshaped
//   box.strayBefore("TXDATA", [](QByteArray r) { return r + '!'; }); // a stray datagram first
//   box.setSilent(true);                             // unplugged: nothing at all
//   box.received(); box.count("GETAUX");             // what arrived, in order (lost ones too)
//   box.sent();                                      // datagrams sent so far
//   box.answeredAll();                               // nothing that came is left unanswered
//
// It answers the discovery query "Lanbox?" with "Lanbox!" and its address (setCarriedAddress
// names another), "GETCONFIG" with its 40 bytes (port, address, MAC, gateway, name), "VERSINFO"
// with 8 bytes, "GETAUX" with four hexadecimal characters, switches its auxiliary lines on
// "AUXDnON/OFF", "LEDON/OFF", "LEDTOGGLE", and hands tunnelled frames to the device. It runs on a
// thread of its own, so a waiting client sees it answer.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace serialkit {

class LanboxFake {
public:
    explicit LanboxFake(const QString& address = QStringLiteral("127.0.0.1"), uint16_t port = 0);
    ~LanboxFake();
    LanboxFake(const LanboxFake&) = delete;
    LanboxFake& operator=(const LanboxFake&) = delete;

    QString address() const;
    uint16_t port() const;

    void setType(uint8_t devType, uint8_t version = 1);
    void setName(const QByteArray& name); // up to 18 characters, blank-padded
    void setCarriedAddress(const QString& address);
    void setAux(uint16_t word);
    uint16_t aux() const;
    using Device = std::function<QByteArray(const QByteArray& frame, int replyLen)>;
    void setDevice(Device device);

    // By the command a datagram begins with.
    void silent(const QByteArray& command, bool on = true);
    void dropNext(const QByteArray& command, int count = 1);
    void delay(const QByteArray& command, int ms);
    void replyFromOtherPort(const QByteArray& command, bool on = true);
    void replyOverride(const QByteArray& command, const QByteArray& reply);
    // Each reply to the command goes out as `form` makes it (garbage around it, cut, doubled);
    // an empty function ends it. Called on the fake's thread.
    void shape(const QByteArray& command, std::function<QByteArray(const QByteArray&)> form);
    // Each reply to the command follows a datagram of its own that `form` makes of the reply
    // (a stray of another length or shape from the module's port); an empty function ends it.
    void strayBefore(const QByteArray& command, std::function<QByteArray(const QByteArray&)> form);
    void setSilent(bool on);

    QList<QByteArray> received() const;
    int count(const QByteArray& command) const;
    // Datagrams sent so far (answers, strays, sendTo); once counted, each is in its receiver's
    // socket.
    int sent() const;
    // Every datagram that reached the module is taken and its answer, if any, sent (a delayed
    // one too): on loopback the answers are then in their receivers' sockets.
    bool answeredAll() const;
    void clearReceived();
    // A datagram of its own to host:port, from its port or another one.
    void sendTo(const QString& host, uint16_t port, const QByteArray& data, bool fromOtherPort = false);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace serialkit
