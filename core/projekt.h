#pragma once
// A project: the main circuit and the inner circuits of its macros, owned here, and the file
// they are kept in. The front-panel parts of the file (the element behind each component, the
// panel areas of macros, the main surface and the front-panel window's record) go through a
// TProjektFrontplatte that the panel layer implements; without one they are kept as the bytes
// they were read from and written back unchanged, so a project loads, runs and saves with no
// window at all.

#include "core/projektdatei.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIOBauteil;
class TMakro;
class TPlatine;
class TReader;
class TWriter;

// What a project asks of the front panel. One object per project: a project read aside gets a
// fresh one (Neu) and takes it over with the circuits only when the whole file was read.
class TProjektFrontplatte {
public:
    virtual ~TProjektFrontplatte() = default;
    virtual std::unique_ptr<TProjektFrontplatte> Neu() const = 0;
    // Reading: the has-element flag behind component B's record and, when set, its element
    // record. Writing: the element record behind the flag the circuit wrote (set when B has
    // an element).
    virtual void ElementLesen(TPlatine& S, TIOBauteil& B, TReader& R, uint8_t Version) = 0;
    virtual void ElementSchreiben(TPlatine& S, TIOBauteil& B, TWriter& W) = 0;
    // A macro's inner circuit is about to be read: its panel area is made (nested in the area
    // of the circuit being read). After the circuit, the area's decorative elements follow.
    virtual void MakroBeginnen(TMakro& M) = 0;
    virtual void MakroDekorLesen(TMakro& M, TReader& R, uint8_t Version) = 0;
    // The macro's circuit was read, or failed (Ok false: its circuit is gone, its area goes too).
    virtual void MakroEnde(TMakro& M, bool Ok) = 0;
    // What follows the main circuit in a project file: the main surface's elements and the
    // front-panel window's record. Makro: a macro file, which holds the surface shown.
    virtual void Lesen(TReader& R, uint8_t Version) = 0;
    virtual void Schreiben(TWriter& W, bool Makro) = 0;
    // Everything of the panel as a new project has it.
    virtual void Leeren() = 0;
    // B leaves circuit S: its element goes, and a macro's area (after its inner circuit went).
    virtual void BauteilEntfernt(TPlatine& S, TIOBauteil& B) = 0;
    // A project read aside through this object replaces the one Bisher served: this object takes
    // the panel's place, and what Bisher showed is left to Bisher, to go with it.
    virtual void Uebernehmen(TProjektFrontplatte& Bisher) = 0;
};

// Without a panel: element flags must be clear (an element needs the panel to be read), the
// parts after the main circuit are kept as bytes. A macro keeps its own area and decoration
// itself (TMakro::Flaeche, DekorBytes).
class TRoheFrontplatte : public TProjektFrontplatte {
public:
    std::unique_ptr<TProjektFrontplatte> Neu() const override;
    void ElementLesen(TPlatine& S, TIOBauteil& B, TReader& R, uint8_t Version) override;
    void ElementSchreiben(TPlatine& S, TIOBauteil& B, TWriter& W) override;
    void MakroBeginnen(TMakro& M) override;
    void MakroDekorLesen(TMakro& M, TReader& R, uint8_t Version) override;
    void MakroEnde(TMakro& M, bool Ok) override;
    void Lesen(TReader& R, uint8_t Version) override;
    void Schreiben(TWriter& W, bool Makro) override;
    void Leeren() override;
    void BauteilEntfernt(TPlatine& S, TIOBauteil& B) override;
    void Uebernehmen(TProjektFrontplatte& Bisher) override;

    QByteArray Rest; // the main surface and the panel record as read
};

class TProjekt {
public:
    // Without a panel part the project keeps the panel sections as bytes.
    explicit TProjekt(std::unique_ptr<TProjektFrontplatte> Frontplatte = {});
    ~TProjekt();
    TProjekt(const TProjekt&) = delete;
    TProjekt& operator=(const TProjekt&) = delete;

    TPlatine& Haupt() const;
    TProjektFrontplatte& Frontplatte() const;
    // The current file; empty for a new project.
    const QString& Datei() const;
    void SetDatei(const QString& Datei);
    // The version byte of the file read last (the version this program writes before any).
    uint8_t DateiVersion() const;

    // Reads Datei into a fresh project and takes it over only when every part was read: on
    // failure this project, its circuits, its panel and its file name stay exactly as they
    // were, and Fehler names the file and what could not be read. Refused (Fehler says so)
    // while a start or a run holds the project.
    bool Laden(const QString& Datei, QString* Fehler = nullptr);
    // Writes the project (for ".MAK" the circuit Gezeigt with the panel surface shown)
    // atomically; the file name is taken only when the file was written.
    bool Speichern(const QString& Datei, QString* Fehler = nullptr, TPlatine* Gezeigt = nullptr);
    // Reads a macro file into Ziel as a new macro; nullptr (Fehler set) when it could not be read.
    TMakro* MakroImportieren(const QString& Datei, TPlatine& Ziel, QString* Fehler = nullptr);
    // As new: every object deleted (macros with their circuits), the panel cleared, no file.
    // Nothing happens while a start or a run holds the project.
    void Leeren();
    // A start or a run holds the project (TLauf sets it): it is neither read over nor emptied.
    bool LaufHaelt = false;

    // A macro's inner circuit, made and owned here, bound both ways to M placed on Ziel.
    TPlatine& MakroSchaltungAnlegen(TMakro& M, TPlatine& Ziel);
    // A scratch circuit outside the project with the project's events, so the macros read onto
    // it get their circuits and panel areas here; it must go before the project does.
    std::unique_ptr<TPlatine> NeueSchaltung();
    // The inner circuits in the order they were made.
    std::vector<TPlatine*> MakroSchaltungen() const;

    // The retained state of the components, in the file beside Datei (core/standbydatei.h).
    bool SaveStandby(const QString& Datei, QString* Fehler = nullptr);
    void LoadStandby(const QString& Datei);

    // Bound on every circuit the project makes (the main one, every macro's), before it is
    // read: the program's editing events. The project keeps OnNeuesBauteil, OnWriteFPDaten,
    // OnNeuesMakro and OnEntferneBauteil for itself and raises these instead.
    std::function<void(TPlatine& S)> OnNeueSchaltung;
    std::function<void(TPlatine* S, TIOBauteil* B)> OnBauteilEntfernt;
    // A macro's circuit goes (its macro was deleted): views of it must go first.
    std::function<void(TPlatine* S)> OnSchaltungEntfernt;
    // A project was read aside and is about to replace this one, whose circuits then go: views
    // of them must go first.
    std::function<void()> OnWechsel;
    // The header written into every file; Compiling adds the compiled prefix (comp.mod).
    TDateiKennung Kennung;
    bool Compiling = false;

private:
    struct TInhalt;
    std::unique_ptr<TPlatine> NeueSchaltung(TInhalt& I);
    TPlatine& SchaltungAnlegen(TInhalt& I, TMakro& M, TPlatine& Ziel);
    void LeseMakro(TInhalt& I, TMakro& M, TReader& R, uint8_t Version, TPlatine& Ziel);
    void SchaltungEntfernen(TInhalt& I, TMakro& M);
    std::unique_ptr<TInhalt> NeuerInhalt(std::unique_ptr<TProjektFrontplatte> Frontplatte);
    std::unique_ptr<TInhalt> fInhalt;
};
