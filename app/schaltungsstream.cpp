/*
 * Writes a circuit's objects to a binary stream and creates them again from it, with the print
 * settings behind them in files. The stream has no field names or lengths, so reader and writer
 * must handle the same fields in the same order and each change needs its counterpart. Front-panel
 * data passes through callbacks of the circuit, which share the stream position with this code.
 * Standby values go a separate way, through an INI file, by walking the same object list.
 */
#include "app/schaltungsstream.h"

#include "app/apptexte.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/typedstream.h"

#include <memory>
#include <vector>

namespace {

// Pin counts, comment lines: a damaged file must not make us allocate millions of them.
constexpr int32_t schStreamMaxObjekte = 10'000'000;
constexpr int32_t schStreamMaxZeilen = 100'000;

[[noreturn]] void schStreamMakroFehler()
{
    throw std::runtime_error(SprachText("Schaltungen mit Makros können noch nicht gespeichert werden.",
                                        "Circuits holding macros cannot be saved yet.",
                                        "Les circuits avec macros ne peuvent pas encore être sauvegardés.")
                                 .toStdString());
}

} // namespace

// The number of comment lines goes ahead of them, as LeseDruckBlock needs it to know where the
// block ends.
void SchreibeDruckBlock(const TPlatine& S, TWriter& W)
{
    W.WriteInteger(S.PrintVerschiebung.x());
    W.WriteInteger(S.PrintVerschiebung.y());
    W.WriteInteger(S.PrintDlgVerschiebung.x());
    W.WriteInteger(S.PrintDlgVerschiebung.y());
    W.WriteInteger(S.PrintZoomPos);
    W.WriteFloat(S.PrintZoom);
    W.WriteString(S.Headline);
    W.WriteBoolean(S.PrintBW);
    W.WriteBoolean(S.PrintMittig);
    W.WriteBoolean(S.PrintBackground);
    W.WriteInteger(S.PrinterInt);
    W.WriteInteger(S.PrinterOrient);
    W.WriteInteger(int32_t(S.Kommentar.size()));
    for (const QString& z : S.Kommentar)
        W.WriteString(z);
}

void LeseDruckBlock(TPlatine& S, TReader& R)
{
    // Read into variables one by one, because C++ leaves the evaluation order of call arguments
    // open: two reads inside QPoint(...) could swap x and y.
    const int32_t vx = R.ReadInteger();
    const int32_t vy = R.ReadInteger();
    const int32_t dx = R.ReadInteger();
    const int32_t dy = R.ReadInteger();
    S.PrintVerschiebung = QPoint(vx, vy);
    S.PrintDlgVerschiebung = QPoint(dx, dy);
    S.PrintZoomPos = R.ReadInteger();
    S.PrintZoom = double(R.ReadFloat());
    S.Headline = R.ReadString();
    S.PrintBW = R.ReadBoolean();
    S.PrintMittig = R.ReadBoolean();
    S.PrintBackground = R.ReadBoolean();
    S.PrinterInt = R.ReadInteger();
    S.PrinterOrient = R.ReadInteger();
    const int32_t n = R.ReadInteger();
    if (n < 0 || n > schStreamMaxZeilen)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Kommentarzeilen (%1)").arg(n));
    // Collected apart from S, so a read error among the lines leaves the old comment in place; the
    // fields above are already overwritten by then.
    QStringList kommentar;
    for (int32_t i = 0; i < n; ++i)
        kommentar << R.ReadString();
    S.Kommentar = kommentar;
}

// Looks for macros before the first write, so a refused circuit puts nothing into the stream.
void TBauteilListenStream::Schreiben(TPlatine& S, TWriter& W, bool AusDatei)
{
    for (TBauteil* b : S.BauteilListe)
        if (dynamic_cast<TMakro*>(b))
            schStreamMakroFehler();
    // Pin segments belong to their components and are made anew on reading.
    std::vector<TBauteil*> objekte;
    // Gathered first because the count stands ahead of the objects and must match the records that
    // follow exactly.
    for (TBauteil* b : S.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); !seg || !seg->IstPinSegment())
            objekte.push_back(b);
    W.WriteInteger(int32_t(objekte.size()));
    for (TBauteil* b : objekte) {
        // The hardware component is made directly, never through the registry.
        const QString klasse =
            dynamic_cast<TBTHardware*>(b) ? QStringLiteral("TBTHardware") : BauteilKlassen().NameOf(*b);
        if (klasse.isEmpty())
            throw std::runtime_error(QStringLiteral("Klasse %1 nicht registriert")
                                         .arg(QString::fromLatin1(typeid(*b).name()))
                                         .toStdString());
        W.WriteString(klasse);
        b->WriteToStream(W);
        if (auto* io = dynamic_cast<TIOBauteil*>(b); io && !S.BiboSave) {
            // The flag is true only if there is an element and also a callback to write its data;
            // otherwise false is written and no data follows. With BiboSave even the flag is left
            // out.
            const bool element = io->FrontplattenPointer() && S.OnWriteFPDaten;
            W.WriteBoolean(element);
            if (element)
                S.OnWriteFPDaten(&S, io, W.stream(), W);
        }
    }
    if (AusDatei)
        SchreibeDruckBlock(S, W);
}

// A stream already at its end counts as a circuit without objects. After an error further on, the
// objects taken in so far stay in S.
void TBauteilListenStream::Lesen(TPlatine& S, TReader& R, uint8_t Version, bool AusDatei)
{
    if (R.EndOfStream())
        return;
    const int32_t n = R.ReadInteger();
    if (n < 0 || n > schStreamMaxObjekte)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Objekte (%1)").arg(n));
    for (int32_t i = 0; i < n; ++i) {
        const QString klasse = R.ReadString();
        std::unique_ptr<TBauteil> b = ErzeugeBauteil(klasse);
        if (dynamic_cast<TMakro*>(b.get()))
            schStreamMakroFehler();
        // Set before reading, so that the object can reach its circuit while it reads its record.
        b->Schaltung = &S;
        b->ReadFromStream(R, Version);
        // Up to here the unique_ptr frees the object if reading throws; from here on it is handed
        // over to the circuit.
        TBauteil* neu = b.release();
        S.BauteilAufnehmen(neu);
        if (auto* io = dynamic_cast<TIOBauteil*>(neu)) {
            // The has-element flag is still unread at this point, so the callback must read it
            // itself. Without a callback it is read here, and a true flag is an error because the
            // element data behind it could not be skipped.
            if (S.OnNeuesBauteil)
                S.OnNeuesBauteil(&S, io, R.stream(), R, Version);
            else if (R.ReadBoolean())
                throw EReadError(QStringLiteral("Frontplattenelement von %1 ohne Frontplatte").arg(klasse));
        }
        neu->Markieren(true);
    }
    // Files before version 40 end after the objects; reading a print block there would run past
    // their data.
    if (Version >= 40 && AusDatei)
        LeseDruckBlock(S, R);
}

// Descends into nested circuits to whatever depth, so an object is stored under the DDEName of the
// circuit directly holding it, not of the outermost one.
void TBauteilListenStream::SaveStandby(TPlatine& S, platform::IniFile& F)
{
    for (TBauteil* b : S.BauteilListe) {
        if (TPlatine* innen = S.InnereSchaltung(b))
            SaveStandby(*innen, F);
        else
            b->SaveStandby(F, S.DDEName);
    }
}

// Must descend in the same way as SaveStandby, so that each object looks under the name it was
// saved with.
void TBauteilListenStream::LoadStandby(TPlatine& S, platform::IniFile& F)
{
    for (TBauteil* b : S.BauteilListe) {
        if (TPlatine* innen = S.InnereSchaltung(b))
            LoadStandby(*innen, F);
        else
            b->LoadStandby(F, S.DDEName, false);
    }
}
