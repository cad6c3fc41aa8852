#pragma once
// Stand-in vendor libraries for the driver tests: .so files with a vendor's entry names, built by
// the tests (tessel_standin_library in tests/CMakeLists.txt). They report every call to the hub in
// the test program and answer with what the test scripted, so a driver is tested call by call
// without its device. The hub lives in the test program (which exports it to the stand-ins), so
// the record and the script outlast loading and unloading a stand-in.
//
// A stand-in's entry records a call as "Name(arg,arg,...)"; byte blocks appear as hex. Results
// and data are looked up by key: by convention the entry's name for its result, "Name.what" for
// anything else it hands back.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace standin {

class Hub {
public:
    // Forgets the calls and the script.
    void reset();
    QStringList calls() const;
    // The calls of one entry, in order.
    QStringList callsOf(const QString& entry) const;
    void clearCalls();

    // The result an entry returns from now on (else the stand-in's own default).
    void setResult(const QString& key, long long value);
    // The entry answers with the stand-in's own default again.
    void clearResult(const QString& key);
    // Bytes an entry hands back (read data, descriptions); kept until replaced, or consumed by
    // an entry that reads a stream (standin_take).
    void setData(const QString& key, const QByteArray& bytes);
    // A queue of bytes under key that an entry consumes (standin_take): a device's receive buffer.
    void push(const QString& key, const QByteArray& bytes);
    // Called with every call recorded from now on, outside the hub's lock: a device behind the
    // stand-in answers here (it may push). Null stops it; reset() clears it too.
    void setResponder(std::function<void(const QString& call)> responder);

    // Records no calls and calls no responder: for benchmarks, whose millions of calls would
    // otherwise fill the record.
    void setQuiet(bool quiet);
    // For the stand-ins (through the C functions in standin/standin_lib.h).
    void record(const char* call);
    long long result(const char* key, long long fallback) const;
    QByteArray data(const char* key) const;
    // Removes and returns up to max bytes from the front of the data under key.
    QByteArray take(const char* key, size_t max);
};

Hub& hub();

// Whether the library at this path is mapped into the process (without mapping it).
bool isMapped(const QString& path);

} // namespace standin
