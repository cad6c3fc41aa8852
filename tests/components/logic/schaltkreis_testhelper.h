#pragma once
// A small circuit for the logic tests until the circuit sheet and its nets do this: it owns
// components, wires an output to inputs by hand, and runs the start, passes, 50 ms clock
// passes and the stop in the order the circuit does, on a fake clock. Also the record, dialog
// and retained-state helpers every logic test needs.

#include "tests/core/skriptdialog_testhelper.h"
#include "core/bauteil.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "tests/support/sprachwahl.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <functional>
#include <memory>
#include <vector>

// Levels and numbers set by the test, on as many outputs as asked for.
class SkQuelle : public TIOBauteil {
public:
    explicit SkQuelle(int32_t Ausgaenge = 1) { SetAusgangsAnz(Ausgaenge); }
    void Setze(int32_t i, bool b) { SetBoolean(i, b); }
    void SetzeWert(int32_t i, long double x) { SetExtended(i, x); }
};

class Schaltkreis {
public:
    // The record version of streams that never come from a file.
    static constexpr uint8_t AktuelleVersion = 47;
    static constexpr int64_t TaktPassNs = 50'000'000;

    Schaltkreis()
    {
        QPCFrequenz = uhr.clock.frequency();
        SimLaeuft = false;
        CompiledFlag = false;
    }
    ~Schaltkreis()
    {
        if (SimLaeuft)
            Stop();
        QPCFrequenz = 0;
    }
    Schaltkreis(const Schaltkreis&) = delete;
    Schaltkreis& operator=(const Schaltkreis&) = delete;

    // A new component at the end of the pass order, numbered within its prefix.
    template <class T, class... A> T& Neu(A&&... a)
    {
        auto b = std::make_unique<T>(std::forward<A>(a)...);
        int32_t n = 1;
        for (const auto& x : teile)
            if (x->Praefix == b->Praefix)
                ++n;
        b->setPRIndex(n);
        T& r = *b;
        teile.push_back(std::move(b));
        return r;
    }
    SkQuelle& Quelle(int32_t Ausgaenge = 1) { return Neu<SkQuelle>(Ausgaenge); }

    // Output aus of von drives input ein of nach.
    static void Verbinde(TIOBauteil& von, int32_t aus, TIOBauteil& nach, int32_t ein)
    {
        TBauteilPin* a = von.A_Pin.at(static_cast<size_t>(aus));
        TBauteilPin* e = nach.E_Pin.at(static_cast<size_t>(ein));
        if (a->VerbundeneAusgaenge.empty())
            a->VerbundeneAusgaenge = {a};
        e->ConnectedTo = a;
        a->Belegt = true;
        e->Belegt = true;
    }

    void Start()
    {
        SimLaeuft = true;
        start = uhr.clock.counter();
        naechsterTakt = TaktPassNs;
        ns = 0;
        for (auto& b : teile)
            b->SimulationStart();
        for (auto& b : teile)
            b->Reset();
    }
    void Stop()
    {
        SimLaeuft = false;
        for (auto& b : teile)
            b->SimulationStop();
    }
    void Pass()
    {
        for (auto& b : teile)
            b->Simuliere();
    }
    void TaktPass()
    {
        for (auto& b : teile)
            if (b->WillsteTakt)
                b->Takt();
    }

    // One pass after dtNs of fake time; the clock passes that fall due in that time run first.
    void Schritt(int64_t dtNs)
    {
        uhr.clock.advanceNs(dtNs);
        ns += dtNs;
        while (ns >= naechsterTakt) {
            TaktPass();
            naechsterTakt += TaktPassNs;
        }
        Pass();
    }
    // Passes at the given rate for ms milliseconds; nachPass runs after each one.
    void Laufe(int64_t ms, int64_t PassesProSekunde = 1000, const std::function<void()>& nachPass = {})
    {
        const int64_t dt = 1'000'000'000 / PassesProSekunde;
        const int64_t ende = ns + ms * 1'000'000;
        while (ns + dt <= ende) {
            Schritt(dt);
            if (nachPass)
                nachPass();
        }
    }
    // Fake time since Start, in nanoseconds and milliseconds.
    int64_t ZeitNs() const { return ns; }
    double ZeitMs() const { return double(ns) / 1e6; }

    // Times (ms since Start) at which the level of output aus of b changed, over ms milliseconds.
    std::vector<double> Flanken(const TIOBauteil& b, int32_t aus, int64_t ms, int64_t PassesProSekunde = 1000)
    {
        std::vector<double> t;
        bool alt = Pegel(b, aus);
        Laufe(ms, PassesProSekunde, [&] {
            const bool jetzt = Pegel(b, aus);
            if (jetzt != alt)
                t.push_back(ZeitMs());
            alt = jetzt;
        });
        return t;
    }

    static bool Pegel(const TIOBauteil& b, int32_t aus) { return b.A_Pin.at(static_cast<size_t>(aus))->Value >= 2.5L; }

    platform::ScopedFakeClock uhr;
    std::vector<std::unique_ptr<TIOBauteil>> teile;

private:
    int64_t start = 0;
    int64_t ns = 0;
    int64_t naechsterTakt = TaktPassNs;
};

// The record of a component as written, and read back into another.
inline QByteArray SkSchreibe(TBauteil& b)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        b.WriteToStream(w);
        w.WriteInteger(int32_t(4711)); // a sentinel: the reader must stop right before it
    }
    return data;
}

// Reads a record written by SkSchreibe; false when the reader did not end on the sentinel.
inline bool SkLese(TBauteil& b, const QByteArray& data, uint8_t Version = Schaltkreis::AktuelleVersion)
{
    QByteArray kopie = data;
    QBuffer buf(&kopie);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    b.ReadFromStream(r, Version);
    return r.ReadInteger() == 4711;
}

// Translation table and language for a test; the language before afterwards.
class SkSprache : public TestSprache {
public:
    explicit SkSprache(uint8_t index = 0) : TestSprache(index) { InitTranslations(); }
};

// Text drawing needs a QGuiApplication (fonts). The test program shares one, made on first use.
inline bool SkGuiApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_components_logic";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
