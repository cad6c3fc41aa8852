#pragma once
// A circuit sheet: the ordered list of everything placed on it, its painting, and the editing
// rules (what a click, a drag or a command does to the objects). The sheet works in board units
// and knows no window; a view (core/ui/platinenansicht.h) shows it, turns pixels into board
// points and calls the operations below. So a circuit loads, edits and runs without a display.

#include "core/druckeinstellungen.h"
#include "core/makroflaeche.h"
#include "core/rect.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class QBuffer;
class QIODevice;
class QPainter;
class QRect;
class QTransform;
class TBauteil;
class TBauteilPin;
class TBTHardware;
class TBTPin;
class TIOBauteil;
class TMakro;
class TReader;
class TSegment;
class TSegmentIndex;
struct TSimDaten;
class TText;
class TWriter;
namespace platform {
class IniFile;
}

enum TEditMode { emZoom, emStandard, emLine, emPaste, emText };
enum TScrollDirection { sdNone, sdOben, sdUnten, sdLinks, sdRechts };

// --- the mapping of a sheet onto its control ---

inline constexpr int32_t PlatinenGroesse = 20000; // board units, both directions
inline constexpr double MinZoom = 0.5;
inline constexpr double MaxZoom = 20.0;
inline constexpr double StartZoom = 5.0;

// Pixels per board unit: 16 x zoom / 254.
double EinheitInPixel(double Zoom);
// The control's length for a sheet length: Einheiten x round(16 x zoom) / 254, integer division.
int64_t ControlAusdehnung(int32_t Einheiten, double Zoom);
// The zoom kept within 0.5 .. 20.
double ZoomBegrenzen(double Zoom);
// Board units to control pixels (no scroll offset).
QTransform PlatinenAbbildung(double Zoom);
// Spacing of the drawn grid: Raster x 2^k for the smallest k >= 0 measuring at least 10 pixels.
int32_t RasterAbstand(int32_t Raster, double Zoom);
// Each coordinate to the nearest multiple of Raster.
QPoint VPunktAufRaster(QPoint P, int32_t Raster = 20);
// The end of a straight wire piece from S towards P: the larger displacement wins, on the grid.
QPoint MachGerade(QPoint S, QPoint P, int32_t Raster = 20);
// Windows' rectangle overlap: true only when the two share an area.
bool RechteckeUeberlappen(const TRect& a, const TRect& b);

// One end of an unselected wire that a moving selection drags along.
struct TGummibandPoint {
    QPoint Pos;
    QPoint NewPos;
    // Drawn (and made a wire at the end) only while it has moved and stays straight.
    bool Gueltig() const { return NewPos != Pos && (NewPos.x() == Pos.x() || NewPos.y() == Pos.y()); }
};

// The decorative elements of a macro without a panel area, in the panel's own layout: written
// as a fresh, empty area writes them; read past (elements themselves need the panel and are
// refused with EReadError).
void LeeresMakroDekorSchreiben(TWriter& W);
void MakroDekorUeberlesen(TReader& R, uint8_t Version);

namespace platine_detail {
// Where X stands in L, searched from both ends at once: deleting a selection in list order
// finds each object near the front, new wires and a sheet emptied from the back near the end,
// so neither turns quadratic on a large sheet.
template <class T, class U>
typename std::vector<T*>::iterator BeidseitigSuchen(std::vector<T*>& L, const U* X)
{
    size_t vorn = 0;
    size_t hinten = L.size();
    while (vorn < hinten) {
        if (L[vorn] == X)
            return L.begin() + std::ptrdiff_t(vorn);
        if (L[--hinten] == X)
            return L.begin() + std::ptrdiff_t(hinten);
        ++vorn;
    }
    return L.end();
}
} // namespace platine_detail

// A circuit keeps the settings of its print-out (TDruckEinstellungen) and stores them in files.
class TPlatine : public TDruckEinstellungen {
public:
    using TNotifyEvent = std::function<void(TPlatine* Sender)>;
    using TNeuesBauteilEvent =
        std::function<void(TPlatine* Sender, TIOBauteil* B, QIODevice& aStream, TReader& R, uint8_t Version)>;
    using TEntferneBauteilEvent = std::function<void(TPlatine* Sender, TIOBauteil* B)>;
    using TWriteFPDatenEvent = std::function<void(TPlatine* Sender, TIOBauteil* B, QIODevice& aStream, TWriter& W)>;
    using TNeuesMakroEvent =
        std::function<void(TMakro* Makro, QIODevice& aStream, TReader& R, TPlatine* Schaltung)>;

    // What a left click in the resting mode found before any selecting.
    enum TPinKlick { pkNichts, pkLeitung, pkInvertiert };

    TPlatine();
    virtual ~TPlatine();
    TPlatine(const TPlatine&) = delete;
    TPlatine& operator=(const TPlatine&) = delete;

    // --- painting ---

    // Background, grid and objects of the part of the control given in control pixels. The
    // painter draws in control pixels; the mapping is set here.
    void Paint(QPainter& aCanvas, double Zoom, const QRect& PixelBereich);
    // The objects whose MaxRect meets Sichtbar (board units), in list order. The painter already
    // maps board units.
    virtual void ZeichnePlatine(QPainter& aCanvas, const TRect& Sichtbar);
    QColor HintergrundFarbe() const;
    bool RasterSichtbar() const;
    // Repaint requests to the view: an object's area, or everything.
    void NeuZeichnen(TBauteil* B);
    void Invalidate();

    // --- the objects ---

    // Takes B in (owned from now on) at the end of the list: its circuit, its events, its class
    // numbered anew, the DDE names passed on. Inside a TStapel the numbering and naming wait for
    // its end.
    void BauteilAufnehmen(TBauteil* B);

    // While one lives, placing and deleting on this sheet leave the numbering of the classes
    // touched and the DDE names and servers for its end, where they are done once: the same
    // numbers, names and servers as one by one, in time linear in the sheet instead of once per
    // object. Loading, pasting and deleting a selection use one themselves; code that places
    // many components opens one around its loop. They nest: the outermost one finishes.
    class TStapel {
    public:
        explicit TStapel(TPlatine& P);
        // A failure of the numbering or naming reaches the caller, unless an exception is
        // already on its way out: then the sheet is finished as far as it goes.
        ~TStapel() noexcept(false);
        TStapel(const TStapel&) = delete;
        TStapel& operator=(const TStapel&) = delete;

    private:
        TPlatine& fP;
        bool fWar;
        int fAusnahmen;
    };
    // Removes B with the deletion hooks and frees it.
    void deleteBauteil(TBauteil* B);
    // The components of exactly this class numbered 1, 2, ... in list order.
    void PraefixNeuNumerieren(const std::type_info& Klasse);
    // The inner circuit when B is a macro placed on this sheet.
    TPlatine* InnereSchaltung(const TBauteil* B) const;
    // The macro pin components on this sheet: how many, and the one numbered Nummer.
    int32_t GetPinAnzahl() const;
    TBTPin* GetBTPin(int32_t Nummer) const;
    QString GetPinBezeichnung(int32_t Nummer) const;
    // Wire segments are left out of the selection counts and the properties commands.
    bool IstSegment(const TBauteil* B) const;
    TPlatine* Haupt() { return Hauptschaltung ? Hauptschaltung : this; }
    const TPlatine* Haupt() const { return Hauptschaltung ? Hauptschaltung : this; }

    // --- selection ---

    void BtMarkieren(TBauteil* B, bool Status);
    void AllesMarkieren(bool Status);
    int32_t AnzahlMarkierte() const;
    TBauteil* MarkiertesBauteil() const;
    // Union of the MaxRect of all (or the selected) objects; empty when there are none.
    TRect MaxRect(bool nurMarkierte) const;
    bool HatObjekte(bool nurMarkierte) const;

    // --- commands ---

    void OnDelete();
    void btBringToFront();
    void btSendToBack();
    void OnEigenschaften();
    // Vorlage's record read into every later selected object of its class, positions kept.
    void EigenschaftenUebernehmen(TBauteil* Vorlage);
    void OnTauschen();
    bool kannsteKopieren() const;
    bool kannsteEinfuegen() const;
    bool kannsteEigenschaften() const;
    bool kannsteTauschen() const;
    bool kannsteBearbeiten() const;

    // --- DDE naming ---

    void SetDDENames(const QString& Name);
    void CreateDDEServers();

    // --- editing by mouse; P in board units ---

    // The pin whose connection point lies within 10 units of P (square, left and top edges in).
    TBauteilPin* AnschlussBei(QPoint P, TIOBauteil** Besitzer = nullptr) const;
    bool IstMausAufAnschluss(QPoint P) const { return AnschlussBei(P) != nullptr; }
    // The pin whose inversion spot (where it meets the box) lies within 10 units of P.
    TBauteilPin* InvertierungBei(QPoint P, TIOBauteil** Besitzer = nullptr) const;
    // The cursor of the resting mode: 0 default, 14 on a pin end, 16 on an inversion spot;
    // -1 (none) in wire mode.
    int32_t CursorNummer(QPoint P) const;
    // The first steps of a left click in the resting mode: a pin end enters wire mode, an
    // inversion spot toggles the pin.
    TPinKlick PinKlick(QPoint P);
    // Selecting with a click at a device pixel; Abbildung maps board units to that device.
    // Returns whether any object was hit (a left click then starts a move drag).
    bool KlickMarkieren(QPoint Pixel, const QTransform& Abbildung, bool Shift);
    // Every object whose MaxRect meets R (board units) becomes selected; others stay as they are.
    void RechteckMarkieren(const TRect& R);
    // The hint of the first object under the pixel; empty when none.
    QString HinweisBei(QPoint Pixel, const QTransform& Abbildung) const;

    // A move drag of the selection, started at P.
    void VerschiebenBeginnen(QPoint P);
    // One step towards P: the distance snapped to the grid; a step that would take the
    // selection off the sheet is ignored. True when something moved.
    bool Verschieben(QPoint P);
    void VerschiebenEnde(bool RechteMaustaste);
    // Pasting: the selected objects follow the mouse from their centre until a click.
    void EinfuegenBeginnen();
    // The same through the view when one is bound (OnEinfuegenBeginnen: pointer, cursor,
    // auto-scroll): what was pasted or imported is placed by hand.
    void EinfuegenZiehen();

    // Wire mode: the first click starts a wire at the grid point nearest P; further clicks go on
    // from the straightened end; a right click drops the wire, or with none leaves the mode.
    void LeitungsKlick(QPoint P);
    void LeitungsRechtsKlick();
    bool LeitungLaeuft() const { return EditMode == emLine && ZiehenFlag; }

    // A mouse button pressed at P (board units) and Pixel (the device of Abbildung), by mode.
    // The view starts what the answer asks for; zooming stays with the view.
    enum TMausAktion { maNichts, maZiehen, maRechteck, maLeitung };
    TMausAktion LinksRunter(QPoint P, QPoint Pixel, const QTransform& Abbildung, bool Shift);
    void RechtsRunter(QPoint Pixel, const QTransform& Abbildung, bool Shift);
    // The mouse at P: the drag in progress follows it.
    void MausBewegt(QPoint P);
    // Left button released; Rechteck is the selection rectangle that ended with it, if any.
    void LinksHoch(const TRect* Rechteck);

    void MeldeAktTools();

    // --- wires, pin segments and labels (core/segment.cpp, core/sprung.cpp) ---

    // One zero-length pin segment per pin of B (inputs, then outputs), appended selected; and
    // B's pin segments taken away again.
    void AddAnschluesse(TIOBauteil* B);
    void DeleteAnschluesse(TIOBauteil* B);
    // A wire from A to B, made one with what it touches (merged, split, dots, pins connected).
    void NeuesSegment(QPoint A, QPoint B);
    // After moving, pasting and pin changes: the selected segments join what they touch.
    void OptimiereNurMarkierte();
    // Before the selection moves or goes: the wiring left behind is tidied without it.
    void OptimiereOhneMarkierte();
    // After a file or macro was read: the whole sheet; then OnAktTools.
    void OptimiereGeladeneDatei();
    // One step of the tidy-up command: zero-length wires go, then the next wire with a loose
    // end is selected. False when there is none.
    bool RedundanzEntfernen();
    // At the start of a move drag: every end of a selected segment on an end of an unselected one.
    void GummibandSammeln();
    // Text mode: a label at the grid point nearest P, the only one selected, its dialog shown.
    TText* TextSetzen(QPoint P);
    // The jump labels of this sheet in list order, collected anew.
    const std::vector<TBauteil*>& GetSprungliste();

    // --- fields ---

    int32_t RasterMass = 20;
    int32_t Hoehe = PlatinenGroesse;
    int32_t Breite = PlatinenGroesse;
    TEditMode AltEditMode = emStandard;
    TEditMode EditMode = emStandard;
    bool ZiehenFlag = false;            // a move, paste or wire drag is in progress
    bool WurdeVerschoben = false;       // the current drag moved something
    bool FirstVerschiebeFlag = false;   // the next move step is the first of this drag
    bool GummibandAktiv = false;        // the rubber band of this drag is still on
    std::vector<TGummibandPoint> GummibandPoints;
    QPoint TempVonPunkt;                // drag start or wire start, board units
    QPoint TempNachPunkt;

    std::vector<TBauteil*> BauteilListe; // owned; painting order, later = on top
    TBauteil* AktBauteil = nullptr;      // the last segment created

    QBuffer* AblageStream = nullptr;     // the paste stream, owned by the main window
    bool BiboSave = false;
    bool BiboPaste = false;

    std::vector<TSegment*> AlleSegmente;
    std::vector<TSegment*> TouchList;
    std::vector<TSegment*> SegmentListe;
    std::vector<TBauteil*> TaktListe;
    std::vector<TIOBauteil*> SimListe;
    std::vector<TBTHardware*> HardwareListe; // its hardware components, which draw their pin levels
    std::vector<TMakro*> MakroListe;
    std::vector<TBauteil*> Sprungliste;
    int32_t IdleCount = 0;

    QPoint ScrollPos;                    // remembered by the main window when switching sheets
    TPlatine* BenutztVonSchaltung = nullptr;
    TMakro* BenutztVonMakro = nullptr;
    TPlatine* Hauptschaltung = nullptr;
    bool NoPaint = false;
    bool MakroPinAktualisieren = false;
    bool WillsteHilo = false;
    bool WillstePinStatus = false;
    bool WillsteRaster = false;
    bool PrintFlag = false;
    bool SimFlag = false;
    QString DDEName = QStringLiteral("MAIN");

    // --- events ---

    TNotifyEvent OnChanged;        // zoom or scroll offset changed (raised by the view)
    TNotifyEvent OnPopupRequest;   // right click in the resting mode (raised by the view)
    TNotifyEvent OnModeChange;     // the sheet changed EditMode by itself
    TNotifyEvent OnAktTools;       // selection or contents changed: tool buttons to update
    TNeuesBauteilEvent OnNeuesBauteil;
    TEntferneBauteilEvent OnEntferneBauteil;
    TWriteFPDatenEvent OnWriteFPDaten;
    TNeuesMakroEvent OnNeuesMakro;
    // After OnPaste read the objects: the view starts the paste drag (cursor, mouse pointer,
    // auto-scroll) through its own EinfuegenBeginnen. Unset, the sheet starts it by itself.
    TNotifyEvent OnEinfuegenBeginnen;
    // The hint under the mouse for the main window's status line; empty text clears it.
    std::function<void(const QString& Text)> OnHinweisText;
    // To the view: an area in board units to repaint, or the whole control.
    std::function<void(const TRect& Bereich)> OnNeuZeichnenBereich;
    std::function<void()> OnNeuZeichnenAlles;

    // --- streams, clipboard, retained state (core/platinestream.cpp) ---

    // The circuit section: the count, then per object in list order (pin segments left out, with
    // nurMarkierte only the selected ones) its class name, its record and, for a component with
    // pins unless BiboSave, the has-element flag and element data (OnWriteFPDaten); in a file
    // stream (IstDateiStream) the print block.
    void WriteToStream(QIODevice& aStream, TWriter& W, bool nurMarkierte);
    // Appends the objects of a circuit section, every one selected. A stream that breaks off, a
    // count out of range or an unknown class raises EReadError naming the class and the stream
    // position; the objects read before stay. NurMarkierte is not used.
    void ReadFromStream(QIODevice& aStream, TReader& R, uint8_t Version, bool NurMarkierte = false);
    // The nested block behind a macro's record (-2 layout on writing; -2, -1 and the oldest one
    // read). Bound to the OnWrite / OnRead events of every macro this circuit takes in.
    void OnMakroWrite(TMakro* Makro, QIODevice& aStream, TWriter& W);
    void OnMakroRead(TMakro* Makro, QIODevice& aStream, TReader& R, uint8_t Version);
    // Copy: the selection's section into AblageStream (no print block), the picture on the
    // system clipboard, OnAktTools.
    void OnKopieren();
    // Paste from a paste or palette stream: ignored while pasting or for fewer than 3 bytes;
    // the pasted objects become the selection and follow the mouse (EinfuegenBeginnen). The
    // stream is rewound so it can be pasted again.
    virtual void OnPaste(QIODevice& aStream, uint8_t Version);
    // SVG and PNG of the selection on the system clipboard (needs a QGuiApplication).
    void CopySelectionToClipboard();
    // The selected objects painted with their selection switched off; the painter maps board units.
    void Exportieren(QPainter& aCanvas);
    // The retained-state walk: a macro hands the file to its inner circuit, every other object
    // gets the file and DDEName. LoadStandby always answers false.
    void SaveStandby(platform::IniFile& F);
    bool LoadStandby(platform::IniFile& F, bool TestOnly);
    // Streams that add the print block: files (QFileDevice, so QFile and QSaveFile).
    static bool IstDateiStream(const QIODevice& aStream);
    // Counts a stream may give before anything is made for them.
    static constexpr int32_t MaxStreamObjekte = 10'000'000;

    // --- a run: nets and passes (core/netze.cpp, core/simulation.cpp) ---

    // On the main circuit before a run: component lists, start operations, net numbers across
    // the macro hierarchy, every input pointed at the output driving its net, the outputs of a
    // net tied together, DDE clients, then every component's Reset. False when it cannot be
    // done now (inside a pass, or asked again from a message pump), or when a component failed
    // in its start or reset or the sheet was edited meanwhile: then everything is stopped again
    // and SimulationsFehler says why.
    bool SimulationVorbereiten();
    // One pass over this circuit and then its macros' circuits. On the main circuit it also
    // counts the pass, and an exception inside stops the run and is reported (OnSimulationsFehler).
    // A driver that waits runs it nested through its OnSleeping event; such a pass steps no driver.
    void Simuliere();
    // The clock pass (every 50 ms): Takt of everything that asked for it, then the macros.
    void Takt();
    void SimulationStop();
    // Reset of every component with pins, then the macros' circuits; NachJedem after each one
    // (a run start serves events there).
    void RReset(const std::function<void()>& NachJedem = {});
    // The level colours and the pin-state marks switched on or off, recursively.
    void HiloAnzeigen(bool on);
    void PinStatusAnzeigen(bool on);
    // The redraws of a running circuit: wires whose level changed, and every pin state.
    void HiloAktualisieren();
    void PinStatusAktualisieren();
    // Hardware components draw their pin levels also without the pin-status display: those
    // whose levels changed since they were drawn are redrawn.
    void HardwarePegelAktualisieren();
    // How many nets the last preparation numbered, across the hierarchy.
    uint32_t NetzAnzahl() const;
    // Editing must wait while a preparation pumps messages or a pass is running.
    bool BearbeitungGesperrt() const;

    bool Sichtbar = false;           // shown in a window (the main window sets it): passes redraw it
    bool VorbereitungLaeuft = false; // main circuit: SimulationVorbereiten is running
    QString SimulationsFehler;       // main circuit: why the last run was stopped; empty if it was not

    // The main window's part of a preparation, on the main circuit: its progress window shown or
    // updated (Position 0 to 100, caption) and closed, and the message pump, called every few
    // hundred objects so the user interface stays alive. Unset ones do nothing.
    std::function<void(int32_t Position, const QString& Text)> OnFortschritt;
    std::function<void()> OnFortschrittEnde;
    std::function<void()> OnNachrichtenPumpen;
    // A pass or clock pass raised an exception: the main window stops the run (timers off,
    // SimulationStop, editing enabled) and shows the text, queued: it is called at once, maybe
    // inside a pass that a waiting driver runs. Unset, the circuit stops itself. Either way the
    // text stays in SimulationsFehler and no pass runs until the next preparation.
    std::function<void(const QString& Meldung)> OnSimulationsFehler;

private:
    // Wiring steps on TouchList (core/segment.cpp).
    void SegmentAufnehmen(TSegment* S);
    void SegmentEntfernen(TSegment* S);
    // Segments of this sheet taken off its lists at once and freed.
    void SegmenteEntfernen(std::vector<TSegment*> Weg);
    // Off the touch list and the index, unhooked from its pin, freed and its area redrawn.
    void SegmentFreigeben(TSegment* S);
    // Off the touch list and the index and unhooked from its pin; still on the lists.
    void SegmentLoesen(TSegment* S);
    TSegmentIndex& SegmentIndex();
    void TouchListAufnehmen(TSegment* S);
    void FuelleTouchList(TSegment* S);
    void TouchListVerschmelzen();
    void TouchListTrennen();
    void TouchListCheckLoetpunkte();
    void SetzeBauteilAnschluesse();
    void EntferneBauteilAnschluesse();
    void TouchListLeeren();
    // Segments of the running step ending at P, counted up to 3 (more decides nothing).
    int32_t TouchZahl(QPoint P);
    void LoetpunkteSetzen(TSegment* S);
    std::unique_ptr<TSegmentIndex> fSegmentIndex;
    uint64_t fSegmentFolge = 0;

    void AnschluesseGeaendert(TIOBauteil* B);
    void PinBezeichnungGeaendert(TBTPin* P);
    void ZeichneUmrisse(QPainter& aCanvas, const TRect& Sichtbar);
    // Components drawn in full at this scale (pixels per unit): their symbols readable, and few
    // enough of them in Sichtbar to draw within a frame. Else outlines.
    bool VollZeichnen(double Massstab, const TRect& Sichtbar) const;
    void BereichNeuZeichnen(const TRect& R);

    // The nested block of a macro goes through this circuit (core/platinestream.cpp).
    void MakroEreignisseBinden(TMakro* M);
    // While a stream is read, numbering and DDE names are done once at the end, not per object.
    bool fAufnahmeGesammelt = false;
    bool fAbbau = false; // the destructor empties the list: no renumbering on the way
    // Numbers and DDE names once at the end of a batch (reading, deleting many): per object they
    // would cost the whole list each time. Sammeln returns whether a batch was already open.
    bool NumerierungSammeln();
    void NumerierungAbschliessen(bool WarGesammelt);
    void KlasseNeuNumerieren(const std::type_info& Klasse);
    // B just came at the end of the list: the others keep their numbers and names, B takes the
    // number after the last of its class and its own DDE names and servers. Searching back to
    // that last one only, placing one by one stays linear in the sheet.
    void AmEndeNumerieren(TIOBauteil& B);
    // The DDE name of this circuit passed to one object (a macro's circuit, a server), and its
    // servers made.
    void DDENameWeitergeben(TBauteil* B);
    bool DDEServerErlaubt() const;
    void DDEServerAnlegen(TBauteil* B);
    // The components of each of these classes numbered 1, 2, ... in list order, in one pass.
    void KlassenNeuNumerieren(const std::vector<const std::type_info*>& Klassen);
    std::vector<const std::type_info*> fGesammelteKlassen;
    // Classes whose components changed their order in the list (to the front, to the back) since
    // they were last numbered: their numbers no longer rise in list order, so the next one placed
    // numbers the whole class anew.
    std::vector<const std::type_info*> fUmgestellteKlassen;
    void KlassenUmgestellt();
    bool fNamenFaellig = false; // a deletion inside a batch left the DDE names for its end
    int32_t fLeseFortschritt = 0; // main circuit: the bar of the file being read

    // Deleting a selection: each object is taken out of the wiring and the hooks run at once,
    // but the objects leave the lists in one pass and are freed in their order at the end
    // (WegAbschliessen); one search and shift of every list per object would make deleting many
    // quadratic. While fWeg is set the objects waiting in it are still on the lists.
    struct TWegSammlung;
    std::unique_ptr<TWegSammlung> fWeg;
    bool Vorgemerkt(const TBauteil* B) const;
    void Vormerken(TBauteil* B);
    void WegAbschliessen();

    // The prepared run of this circuit (core/simdaten.h).
    friend struct TSimDaten;
    std::shared_ptr<TSimDaten> fSim;
};
