#pragma once
// A Measurement Computing box created by class name on the Universal Library's stand-in, with
// its pins by short name, its dialog run by a script and the stand-in's calls.

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "drivers/daq/cbw32.h"
#include "drivers/daq/pmd1008.h"
#include "hardware/treiberklassen.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cbwtest {

using standin::hub;

class CbwBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        UnloadCbw32Library();
        Cbw32Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CBW));
    }
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        SetDefaultDlg(nullptr);
        UnloadCbw32Library();
        Cbw32Bibliothek().setPath(QString());
    }
    template <class T = TCbwBox>
    T& box(const char* klasse)
    {
        treiber.reset(static_cast<TCbwBox*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        return static_cast<T&>(*treiber);
    }
    // Starts a run and forgets the calls of the start.
    TCbwBox& gestartet()
    {
        treiber->SimStart();
        hub().clearCalls();
        return *treiber;
    }
    // Driver outputs and inputs by short name.
    int aus(const QString& kurz) { return usbtest::ausgangNr(*treiber, kurz); }
    int ein(const QString& kurz) { return usbtest::eingangNr(*treiber, kurz); }
    void setze(const char* kurz, long double v) { treiber->setOutput(aus(QString::fromLatin1(kurz)), v); }
    long double lies(const char* kurz) { return treiber->getInput(ein(QString::fromLatin1(kurz))); }
    void schritt() { treiber->MachEsJetzt(); }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }
    // Opens the dialog as the hardware component does; the script edits it and returns 1 or 2.
    int dialog(const std::function<int32_t(TScriptedPropDialog&)>& skript)
    {
        auto d = std::make_unique<usbtest::KonfigSkript>();
        d->Script = skript;
        treiber->KonfigDlg = std::move(d);
        treiber->getKonfigData();
        const int r = treiber->DoKonfigDlg();
        if (r == 1)
            treiber->setKonfigData();
        else
            treiber->RestorePinNamen();
        treiber->KonfigDlg.reset();
        return r;
    }
    template <class Row>
    static Row* zeile(TScriptedPropDialog& d, const QString& name)
    {
        for (auto& row : d.PropScrollBox().PropList)
            if (row->Name == name)
                return dynamic_cast<Row*>(row.get());
        return nullptr;
    }
    static QStringList zeilenNamen(TScriptedPropDialog& d)
    {
        QStringList r;
        for (auto& row : d.PropScrollBox().PropList)
            r << row->Name;
        return r;
    }
    QStringList kurzNamen(bool ausgaenge)
    {
        QStringList r;
        const int n = ausgaenge ? treiber->OutputAnz : treiber->InputAnz();
        for (int i = 0; i < n; ++i)
            r << (ausgaenge ? treiber->OutKurzName(i) : treiber->InKurzName(i));
        return r;
    }
    // A new box of the same class that read the driver record of this one.
    std::unique_ptr<TCbwBox> kopie()
    {
        QByteArray daten;
        {
            QBuffer b(&daten);
            b.open(QIODevice::WriteOnly);
            TWriter w(b, 2000);
            treiber->writeToStream(w);
            w.FlushBuffer();
        }
        std::unique_ptr<TCbwBox> k(static_cast<TCbwBox*>(TreiberKlassen().Create(treiber->ClassName())));
        QBuffer b(&daten);
        b.open(QIODevice::ReadOnly);
        TReader r(b, 2000);
        k->readFromStream(r);
        return k;
    }
    static QStringList folge(const char* vorne, int n)
    {
        QStringList r;
        for (int i = 0; i < n; ++i)
            r << QString::fromLatin1(vorne) + QString::number(i);
        return r;
    }

    usbtest::Warnungen warnungen;
    std::unique_ptr<TCbwBox> treiber;
};

} // namespace cbwtest
