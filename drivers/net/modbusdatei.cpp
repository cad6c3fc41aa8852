/*
 * Moves, copies, writes and reads the three Modbus lists as one unit. Writer and reader share one
 * layout: a count followed by that many records, for the connections, then the presets, then the
 * sequence, so the two sides must change together. Loading a file fills a fresh set of lists and
 * hands it over only once the whole body has been accepted. Exceptions raised on the way end here
 * as a text and a false result.
 */
#include "drivers/net/modbusdatei.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The two lists must be different objects, since push_back may reallocate the one being walked.
// Only the owning pointers move; the elements keep their addresses.
template <class L> void mbdAnhaengen(L& ziel, L& quelle)
{
    for (auto& e : quelle)
        ziel.push_back(std::move(e));
    // The loop leaves null pointers behind, which nobody must walk over.
    quelle.clear();
}

int32_t mbdAnzahl(TReader& r)
{
    const int32_t n = r.ReadInteger();
    // Zero is valid and gives an empty list.
    if (n < 0)
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    // Every record holds far more than one byte: a count the rest of the file cannot hold is refused.
    r.CheckCount(n);
    return n;
}

void mbdAnfragenLesen(TReader& r, TModbusRequestList& liste, bool presets)
{
    const int32_t n = mbdAnzahl(r);
    for (int32_t i = 0; i < n; ++i) {
        // The element joins the list before its record is read, so a raise leaves a half-read one
        // behind. Callers therefore pass lists they discard on failure.
        TModbusRequest* q = presets ? liste.AddNewPreset() : liste.AddNewRequest();
        q->ReadFromStream(r);
    }
}

} // namespace

void TModbusListen::Leeren()
{
    SequenceList.clear();
    PresetList.clear();
    ConnectDataList.clear();
}

void TModbusListen::Anhaengen(TModbusListen&& q)
{
    mbdAnhaengen(ConnectDataList, q.ConnectDataList);
    mbdAnhaengen(PresetList, q.PresetList);
    mbdAnhaengen(SequenceList, q.SequenceList);
}

void TModbusListen::Kopieren(const TModbusListen& q)
{
    // q must not be this object, or the source would be emptied before it is copied.
    Leeren();
    for (const auto& c : q.ConnectDataList)
        ConnectDataList.AddNewConnectData()->assign(*c);
    for (const auto& p : q.PresetList)
        PresetList.push_back(p->Kopie());
    for (const auto& s : q.SequenceList)
        SequenceList.push_back(s->Kopie());
}

void ModbusListenSchreiben(TWriter& w, const TModbusListen& l)
{
    w.WriteInteger(int32_t(l.ConnectDataList.size()));
    for (const auto& c : l.ConnectDataList)
        c->WriteToStream(w);
    w.WriteInteger(int32_t(l.PresetList.size()));
    for (const auto& p : l.PresetList)
        p->WriteToStream(w);
    w.WriteInteger(int32_t(l.SequenceList.size()));
    for (const auto& s : l.SequenceList)
        s->WriteToStream(w);
}

void ModbusListenLesen(TReader& r, TModbusListen& neu)
{
    const int32_t n = mbdAnzahl(r);
    for (int32_t i = 0; i < n; ++i)
        neu.ConnectDataList.AddNewConnectData()->ReadFromStream(r);
    mbdAnfragenLesen(r, neu.PresetList, true);
    mbdAnfragenLesen(r, neu.SequenceList, false);
}

QString ModbusClientOrdner()
{
    QString basis = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (basis.isEmpty())
        basis = QDir::homePath();
    const QString ordner = QDir(basis).filePath(QStringLiteral("ModbusClient"));
    QDir().mkpath(ordner);
    return ordner + QLatin1Char('/');
}

bool ModbusDateiSpeichern(const QString& pfad, const TModbusListen& l, QString& fehler)
{
    // QSaveFile writes to a temporary file; the old file under this path stays until commit
    // replaces it.
    QSaveFile f(pfad);
    if (!f.open(QIODevice::WriteOnly)) {
        fehler = pfad + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    try {
        TWriter w(f, 4000);
        ModbusListenSchreiben(w, l);
        // What the writer still buffers must reach f before the commit, and inside the try so that
        // an error raised here is reported as well.
        w.FlushBuffer();
    } catch (const std::exception& e) {
        f.cancelWriting();
        fehler = pfad + QStringLiteral(": ") + FehlerText(e);
        return false;
    }
    if (!f.commit()) {
        fehler = pfad + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    return true;
}

bool ModbusDateiLesen(const QString& pfad, TModbusListen& l, bool importieren, QString& fehler)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) {
        fehler = pfad + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    TModbusListen neu;
    try {
        TReader r(f, 4000);
        ModbusListenLesen(r, neu);
        // The body is the whole file: anything behind it means a file of another kind.
        if (!r.EndOfStream())
            throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    } catch (const std::exception& e) {
        fehler = pfad + QStringLiteral(": ") + FehlerText(e);
        return false;
    }
    // The old lists go only now, after the last check. With 3 stored and 2 read requests, an
    // import ends with 5, a plain load with 2.
    if (!importieren)
        l.Leeren();
    l.Anhaengen(std::move(neu));
    return true;
}
