/*
 * Keeps a project as one content block, TInhalt: panel part, main circuit, the macros' inner
 * circuits and the file name. Circuits made here get callbacks bound to their block, so components
 * being read pass to the panel part, macros being read go through LeseMakro, which recurses for
 * nested ones, and deletions take inner circuits and panel data along. Laden fills a second block
 * and swaps it in only on success. TRoheFrontplatte serves when no panel is given and carries its
 * data as plain bytes.
 */
#include "core/projekt.h"

#include "core/makro.h"
#include "core/platine.h"
#include "core/schaltungsstream.h"
#include "core/standbydatei.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QFileDevice>
#include <algorithm>

// --- without a panel ---

std::unique_ptr<TProjektFrontplatte> TRoheFrontplatte::Neu() const
{
    return std::make_unique<TRoheFrontplatte>();
}

void TRoheFrontplatte::ElementLesen(TPlatine&, TIOBauteil&, TReader& R, uint8_t)
{
    // The flag is consumed even when clear, or the next record would be read from the wrong place.
    // A set flag ends the read, since nothing here can take in an element record.
    if (R.ReadBoolean())
        throw EReadError(SprachText("Frontplattenelement ohne Frontplatte", "Front-panel element without a front panel",
                                    "Élément de face avant sans face avant"));
}

void TRoheFrontplatte::ElementSchreiben(TPlatine&, TIOBauteil&, TWriter&) {}

void TRoheFrontplatte::MakroBeginnen(TMakro&) {}

void TRoheFrontplatte::MakroDekorLesen(TMakro& M, TReader& R, uint8_t Version)
{
    // The decoration is walked through only to find its end; the bytes passed on the way are kept
    // in the macro. A sequential stream yields no bytes, yet the reader still ends up behind the
    // decoration.
    M.DekorBytes = MitgeleseneBytes(R, [&] { MakroDekorUeberlesen(R, Version); });
}

void TRoheFrontplatte::MakroEnde(TMakro&, bool) {}

void TRoheFrontplatte::Lesen(TReader& R, uint8_t)
{
    // The reader may have buffered beyond what it handed out. FinishReading gives that back to the
    // device; without it the buffered part would be missing from Rest.
    R.FinishReading();
    Rest = R.stream().readAll();
}

void TRoheFrontplatte::Schreiben(TWriter& W, bool)
{
    if (!Rest.isEmpty())
        W.Write(Rest.constData(), int(Rest.size()));
}

void TRoheFrontplatte::Leeren()
{
    Rest.clear();
}

void TRoheFrontplatte::BauteilEntfernt(TPlatine&, TIOBauteil&) {}

void TRoheFrontplatte::Uebernehmen(TProjektFrontplatte&) {}

// --- the project ---

struct TProjekt::TInhalt {
    struct TMakroSchaltung {
        TMakro* Makro = nullptr;
        std::unique_ptr<TPlatine> Schaltung;
    };
    TProjekt* Projekt = nullptr;
    // Declared before the circuits, so destroyed after them: circuits being deleted still call
    // BauteilEntfernt on it.
    std::unique_ptr<TProjektFrontplatte> Frontplatte;
    // Before the main circuit: its deletion reaches the macro circuits still listed here.
    std::vector<TMakroSchaltung> Makros;
    std::unique_ptr<TPlatine> Haupt;
    QString Datei;
    uint8_t Version = uint8_t(AktuelleDateiVersion);

    ~TInhalt()
    {
        // The main circuit takes its macros with it, and they their circuits.
        Haupt.reset();
        Makros.clear();
    }
};

TProjekt::TProjekt(std::unique_ptr<TProjektFrontplatte> Frontplatte)
{
    fInhalt = NeuerInhalt(Frontplatte ? std::move(Frontplatte) : std::make_unique<TRoheFrontplatte>());
}

// Defaulted here rather than in the header because the unique_ptr needs the complete TInhalt to
// delete it.
TProjekt::~TProjekt() = default;

std::unique_ptr<TProjekt::TInhalt> TProjekt::NeuerInhalt(std::unique_ptr<TProjektFrontplatte> Frontplatte)
{
    auto i = std::make_unique<TInhalt>();
    i->Projekt = this;
    i->Frontplatte = std::move(Frontplatte);
    i->Haupt = NeueSchaltung(*i);
    return i;
}

std::unique_ptr<TPlatine> TProjekt::NeueSchaltung(TInhalt& I)
{
    auto s = std::make_unique<TPlatine>();
    // Runs before the four handlers below are set, so a handler the program puts on one of those
    // events is replaced by the project's own.
    if (OnNeueSchaltung)
        OnNeueSchaltung(*s);
    // The events capture the project's content, which goes with the circuits when a project
    // read aside is taken over.
    TInhalt* i = &I;
    s->OnNeuesBauteil = [i](TPlatine* S, TIOBauteil* B, QIODevice&, TReader& R, uint8_t Version) {
        i->Frontplatte->ElementLesen(*S, *B, R, Version);
        // A macro pin inside a macro: the macro's pins follow its pin components.
        if (dynamic_cast<TBTPin*>(B) && S->BenutztVonMakro)
            MakroPinsAbgleichen(*S->BenutztVonMakro, S->BauteilListe);
    };
    s->OnWriteFPDaten = [i](TPlatine* S, TIOBauteil* B, QIODevice&, TWriter& W) {
        i->Frontplatte->ElementSchreiben(*S, *B, W);
    };
    s->OnNeuesMakro = [i](TMakro* M, QIODevice& Stream, TReader& R, TPlatine* Ziel) {
        // A file is read with its own version, every other stream with this program's.
        const uint8_t v = qobject_cast<QFileDevice*>(&Stream) ? i->Version : uint8_t(AktuelleDateiVersion);
        i->Projekt->LeseMakro(*i, *M, R, v, *Ziel);
    };
    // The order matters: the program hears of the removal while a macro's inner circuit still
    // exists, then that circuit goes, and the panel comes last because a macro's area holds
    // elements of the circuit.
    s->OnEntferneBauteil = [i](TPlatine* S, TIOBauteil* B) {
        if (i->Projekt->OnBauteilEntfernt)
            i->Projekt->OnBauteilEntfernt(S, B);
        if (auto* m = dynamic_cast<TMakro*>(B))
            i->Projekt->SchaltungEntfernen(*i, *m);
        i->Frontplatte->BauteilEntfernt(*S, *B);
    };
    return s;
}

TPlatine& TProjekt::Haupt() const
{
    return *fInhalt->Haupt;
}

TProjektFrontplatte& TProjekt::Frontplatte() const
{
    return *fInhalt->Frontplatte;
}

const QString& TProjekt::Datei() const
{
    return fInhalt->Datei;
}

void TProjekt::SetDatei(const QString& Datei)
{
    fInhalt->Datei = Datei;
}

uint8_t TProjekt::DateiVersion() const
{
    return fInhalt->Version;
}

std::unique_ptr<TPlatine> TProjekt::NeueSchaltung()
{
    return NeueSchaltung(*fInhalt);
}

TPlatine& TProjekt::MakroSchaltungAnlegen(TMakro& M, TPlatine& Ziel)
{
    return SchaltungAnlegen(*fInhalt, M, Ziel);
}

TPlatine& TProjekt::SchaltungAnlegen(TInhalt& i, TMakro& M, TPlatine& Ziel)
{
    TInhalt::TMakroSchaltung e;
    e.Makro = &M;
    e.Schaltung = NeueSchaltung(i);
    TPlatine& innen = *e.Schaltung;
    innen.BenutztVonSchaltung = &Ziel;
    innen.BenutztVonMakro = &M;
    innen.Hauptschaltung = Ziel.Haupt();
    innen.AblageStream = Ziel.AblageStream;
    M.Schaltung = &innen;
    i.Makros.push_back(std::move(e));
    return innen;
}

// The pointers are borrowed and go stale when their macro is deleted or Laden replaces the
// project. Outer macros come before those inside them: reading A, which contains B, and then C
// lists A, B, C.
std::vector<TPlatine*> TProjekt::MakroSchaltungen() const
{
    std::vector<TPlatine*> l;
    l.reserve(fInhalt->Makros.size());
    for (const auto& e : fInhalt->Makros)
        l.push_back(e.Schaltung.get());
    return l;
}

void TProjekt::SchaltungEntfernen(TInhalt& I, TMakro& M)
{
    const auto it = std::find_if(I.Makros.begin(), I.Makros.end(), [&M](const auto& e) { return e.Makro == &M; });
    if (it == I.Makros.end())
        return;
    // Taken out of the list before it is destroyed: deleting the circuit re-enters this method for
    // nested macros, which erase their own entries and would invalidate the iterator.
    std::unique_ptr<TPlatine> weg = std::move(it->Schaltung);
    I.Makros.erase(it);
    if (OnSchaltungEntfernt)
        OnSchaltungEntfernt(weg.get());
    // Read now, because the next line destroys the circuit that holds it.
    TPlatine* aussen = weg->BenutztVonSchaltung;
    weg.reset(); // nested macros go the same way
    M.Schaltung = aussen; // no inner circuit any more
}

void TProjekt::LeseMakro(TInhalt& I, TMakro& M, TReader& R, uint8_t Version, TPlatine& Ziel)
{
    const QPoint scrollPos = Ziel.ScrollPos;
    TPlatine& innen = SchaltungAnlegen(I, M, Ziel);
    I.Frontplatte->MakroBeginnen(M);
    try {
        SchaltungsStream().Lesen(innen, R, Version);
        I.Frontplatte->MakroDekorLesen(M, R, Version);
    } catch (...) {
        // A macro that could not be read leaves no circuit or area behind; the area goes after
        // the circuit, whose elements it holds.
        SchaltungEntfernen(I, M);
        I.Frontplatte->MakroEnde(M, false);
        throw;
    }
    I.Frontplatte->MakroEnde(M, true);
    innen.AllesMarkieren(false);
    innen.OptimiereGeladeneDatei();
    Ziel.ScrollPos = scrollPos;
    MakroPinsAbgleichen(M, innen.BauteilListe);
}

bool TProjekt::Laden(const QString& Datei, QString* Fehler)
{
    if (LaufHaelt) {
        if (Fehler)
            *Fehler = SprachText("Solange ein Lauf startet oder l\xc3\xa4uft, wird kein Projekt geladen.",
                                 "No project is loaded while a run starts or runs.",
                                 "Aucun projet n'est charg\xc3\xa9 pendant le d\xc3\xa9marrage ou la simulation.");
        return false;
    }
    std::unique_ptr<TInhalt> neu = NeuerInhalt(fInhalt->Frontplatte->Neu());
    // Set before reading, since each macro circuit copies it from the circuit it is placed on.
    neu->Haupt->AblageStream = fInhalt->Haupt->AblageStream;
    const bool ok = LeseProjektDatei(
        Datei, Compiling,
        [&](TReader& R, uint8_t Version) {
            // Needed before the circuit is read: OnNeuesMakro takes the version for macros in this
            // file from the block.
            neu->Version = Version;
            SchaltungsStream().Lesen(*neu->Haupt, R, Version);
            neu->Frontplatte->Lesen(R, Version);
        },
        Fehler);
    if (!ok)
        return false; // the fresh project goes, with everything it made
    neu->Haupt->AllesMarkieren(false);
    neu->Haupt->OptimiereGeladeneDatei();
    neu->Datei = Datei;
    if (OnWechsel)
        OnWechsel();
    neu->Frontplatte->Uebernehmen(*fInhalt->Frontplatte);
    // From here neu holds the previous project and destroys it on return. The callbacks stay
    // correct because they point at their block, whose address the swap does not change.
    std::swap(fInhalt, neu);
    return true;
}

bool TProjekt::Speichern(const QString& Datei, QString* Fehler, TPlatine* Gezeigt)
{
    const bool makro = IstMakroDatei(Datei);
    // Gezeigt counts only for a macro file; a project file, or a macro file without Gezeigt, gets
    // the main circuit.
    TPlatine& schaltung = makro && Gezeigt ? *Gezeigt : Haupt();
    const bool ok = SchreibeProjektDatei(
        Datei, Kennung, Compiling,
        [&](TWriter& W) {
            SchaltungsStream().Schreiben(schaltung, W);
            fInhalt->Frontplatte->Schreiben(W, makro);
        },
        Fehler);
    if (ok)
        fInhalt->Datei = Datei;
    return ok;
}

TMakro* TProjekt::MakroImportieren(const QString& Datei, TPlatine& Ziel, QString* Fehler)
{
    TMakro* makro = nullptr;
    const bool ok = LeseProjektDatei(
        Datei, false,
        [&](TReader& R, uint8_t Version) {
            // Owned here until everything is read: if LeseMakro throws, the macro is deleted and
            // Ziel never receives it.
            auto neu = std::make_unique<TMakro>();
            neu->Name = MakroNameAusDatei(Datei);
            neu->Filename = Datei;
            LeseMakro(*fInhalt, *neu, R, Version, Ziel);
            makro = neu.get();
            Ziel.BauteilAufnehmen(neu.release());
        },
        Fehler);
    return ok ? makro : nullptr;
}

void TProjekt::Leeren()
{
    if (LaufHaelt)
        return;
    TPlatine& h = Haupt();
    // Deletes through the circuit's own selection and OnDelete, with NoPaint set until one
    // Invalidate at the end. Unlike Laden this keeps the same circuit object, so references to
    // Haupt() stay valid.
    h.NoPaint = true;
    h.AllesMarkieren(true);
    h.OnDelete();
    h.NoPaint = false;
    h.Invalidate();
    fInhalt->Frontplatte->Leeren();
    fInhalt->Datei.clear();
}

bool TProjekt::SaveStandby(const QString& Datei, QString* Fehler)
{
    return SaveStandbyFile(Haupt(), Datei, Fehler);
}

void TProjekt::LoadStandby(const QString& Datei)
{
    // Works on the main circuit of the moment. Laden replaces that circuit, so the state has to be
    // loaded after it.
    LoadStandbyFile(Haupt(), Datei);
}
