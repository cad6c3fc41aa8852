// The circuit's own section of every stream that holds circuits (projects, macros, the paste
// stream, palette entries), the picture of a copied selection, and the retained-state walk.

#include "core/platine.h"

#include "core/bauteil.h"
#include "core/bauteilhilfen.h"
#include "core/bthardware.h"
#include "core/dienste.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/projektdatei.h"
#include "base/publics.h"
#include "core/segment.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDevice>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <QSet>
#include <algorithm>
#include <optional>
#include <cmath>
#include <memory>

namespace {

// A read error that already names the object it happened in: an outer circuit (the one holding
// the macro) passes it on unchanged instead of naming the macro on top.
class platStreamObjektFehler : public EReadError {
public:
    using EReadError::EReadError;
};

// Which object of the section failed, and its class when its name was read. The file's reader
// adds where in the file it stopped; the object's number says where in the circuit.
[[noreturn]] void platStreamObjektFehlerWerfen(const QString& Grund, const QString* Klasse, int32_t Nr, int32_t Anzahl)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside Grund is not
    // replaced again. The bracket stays open until the optional class is added: reason (object 3
    // of 12, class "X").
    QString text = SprachText("%1 (Objekt %2 von %3", "%1 (object %2 of %3", "%1 (objet %2 sur %3")
                       .arg(Grund, QString::number(Nr), QString::number(Anzahl));
    // Klasse is null when reading the name itself failed; the number then is the only hint.
    if (Klasse)
        text += SprachText(", Klasse \"%1\"", ", class \"%1\"", ", classe \"%1\"").arg(*Klasse);
    text += QLatin1Char(')');
    throw platStreamObjektFehler(text);
}


} // namespace

// A fresh, empty panel area's decorative elements in the panel's own layout: no elements,
// then frame, colours, web settings as a new area has them.
void LeeresMakroDekorSchreiben(TWriter& W)
{
    // Turns 0xAARRGGBB into an integer with red in the lowest byte and drops alpha: red 0x10,
    // green 0x20, blue 0x30 give 0x302010.
    const auto farbe = [](QRgb c) { return int32_t(qRed(c)) | (int32_t(qGreen(c)) << 8) | (int32_t(qBlue(c)) << 16); };
    // Order and types must match what MakroDekorUeberlesen reads for version 43 and later: count,
    // six integers, two booleans, integer, two booleans, two line counts.
    W.WriteInteger(0);                          // elements
    W.WriteInteger(0);                          // border width
    W.WriteInteger(1);                          // bevel width
    W.WriteInteger(0);                          // inner bevel: none
    W.WriteInteger(0);                          // outer bevel: none
    W.WriteInteger(farbe(FrontplattenFarbe));   // background
    W.WriteInteger(farbe(FrontplattenFarbe));   // colour
    W.WriteBoolean(true);                       // frame as the panel's
    W.WriteBoolean(true);                       // background as the panel's
    W.WriteInteger(0);                          // web index
    W.WriteBoolean(false);                      // published: an area without elements is not
    W.WriteBoolean(true);                       // caption shown
    W.WriteInteger(0);                          // header lines
    W.WriteInteger(0);                          // footer lines
}

// Without a panel the decorative elements are read past; elements themselves need the panel.
void MakroDekorUeberlesen(TReader& R, uint8_t Version)
{
    // Only the count can be checked here; an element's data has no known length to skip, so
    // anything but 0 ends the reading.
    const int32_t n = R.ReadInteger();
    if (n != 0)
        throw EReadError(SprachText("Dekorationselemente eines Makros brauchen die Frontplatte",
                                        "A macro's decorative elements need the front panel",
                                        "Les éléments décoratifs d´une macro nécessitent la face avant"));
    // The section grew with the versions: below 40 it ends after the count, below 43 after the two
    // frame and background flags. Reading further would eat the data that follows.
    if (Version < 40)
        return;
    for (int i = 0; i < 6; ++i)
        R.ReadInteger();
    R.ReadBoolean();
    R.ReadBoolean();
    if (Version < 43)
        return;
    R.ReadInteger();
    R.ReadBoolean();
    R.ReadBoolean();
    // Header lines, then footer lines: each list is a count followed by that many strings, so an
    // empty list is a single 0.
    for (int liste = 0; liste < 2; ++liste) {
        const int32_t zeilen = R.ReadInteger();
        if (zeilen < 0)
            throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
        for (int32_t i = 0; i < zeilen; ++i)
            R.ReadString();
    }
}

bool TPlatine::IstDateiStream(const QIODevice& aStream)
{
    // True for files on disk, false for memory buffers such as the paste stream. Writer and reader
    // both ask this to decide on the print block, so a section must be read from the same kind of
    // device it was written to.
    return qobject_cast<const QFileDevice*>(&aStream) != nullptr;
}

void TPlatine::MakroEreignisseBinden(TMakro* M)
{
    // Both handlers hold this circuit as a plain pointer, so they may run only while it lives. The
    // device is taken from the writer or reader itself, which keeps the two in step.
    M->OnWrite = [this](TMakro* m, TWriter& W) { OnMakroWrite(m, W.stream(), W); };
    M->OnRead = [this](TMakro* m, TReader& R, uint8_t Version) { OnMakroRead(m, R.stream(), R, Version); };
}

// --- writing ---

void TPlatine::WriteToStream(QIODevice& aStream, TWriter& W, bool nurMarkierte)
{
    // Collected first because the count stands before the objects, and it must leave out whatever
    // the loop skips.
    std::vector<TBauteil*> objekte;
    objekte.reserve(BauteilListe.size());
    for (TBauteil* b : BauteilListe) {
        if (nurMarkierte && !b->istMarkiert())
            continue;
        // Pin segments belong to their components and are made anew on reading.
        if (auto* seg = dynamic_cast<TSegment*>(b); seg && seg->IstPinSegment())
            continue;
        objekte.push_back(b);
    }
    W.WriteInteger(int32_t(objekte.size()));
    for (TBauteil* b : objekte) {
        const QString& klasse = b->KlassenName();
        // Without a registered name the reader could not create the object again, so writing stops
        // here; the C++ type name is the only one left for the message.
        if (klasse.isEmpty())
            throw EWriteError(QString::fromUtf8(SWriteError), QStringLiteral("Klasse %1 nicht registriert")
                                                                  .arg(QString::fromLatin1(typeid(*b).name())));
        W.WriteString(klasse);
        b->WriteToStream(W);
        if (auto* io = dynamic_cast<TIOBauteil*>(b); io && !BiboSave) {
            // The flag tells the reader whether panel data follows. It is true only if there is
            // both an element and a handler to write it, so true is never followed by nothing.
            const bool element = io->FrontplattenPointer() && OnWriteFPDaten;
            W.WriteBoolean(element);
            if (element)
                OnWriteFPDaten(this, io, aStream, W);
        }
    }
    // A macro's inner circuit comes through here with the same device, so in a file each inner
    // circuit carries its own print block too. ReadFromStream mirrors this.
    if (IstDateiStream(aStream))
        DruckBlockSchreiben(W);
}

void TPlatine::OnMakroWrite(TMakro* Makro, QIODevice& aStream, TWriter& W)
{
    TDienste& dienste = Dienste();
    // With a designer open and the service present, the area comes from there; otherwise the
    // values stored in the macro are used.
    const TMakroFlaeche f =
        dienste.MakroFlaecheLesen && Makro->Designer ? dienste.MakroFlaecheLesen(Makro) : Makro->Flaeche;
    // Marks the layout with depth, transparency and panel number. OnMakroRead tells it by this
    // value from the layout that starts directly with Left.
    W.WriteInteger(-2);
    W.WriteInteger(f.ZPos);
    W.WriteBoolean(f.Transparent);
    W.WriteInteger(f.Left);
    W.WriteInteger(f.Top);
    W.WriteInteger(f.Width);
    W.WriteInteger(f.Height);
    W.WriteInteger(f.FrontplattenNr);
    // The whole inner circuit is written, whatever is marked in it. A macro without one gets an
    // empty circuit's section, since the reader expects one in every case.
    if (TPlatine* innen = InnereSchaltung(Makro)) {
        innen->WriteToStream(aStream, W, false);
    } else {
        TPlatine leer;
        leer.WriteToStream(aStream, W, false);
    }
    // Decoration comes from the open designer, else from the bytes OnMakroRead recorded, written
    // back unchanged, else as an empty area. Exactly one of the three must follow the circuit.
    if (dienste.MakroDekorSchreiben && Makro->Designer)
        dienste.MakroDekorSchreiben(Makro, W);
    else if (!Makro->DekorBytes.isEmpty())
        W.Write(Makro->DekorBytes.constData(), int(Makro->DekorBytes.size()));
    else
        LeeresMakroDekorSchreiben(W);
}

// --- reading ---

void TPlatine::ReadFromStream(QIODevice& aStream, TReader& R, uint8_t Version, bool NurMarkierte)
{
    (void)NurMarkierte;
    const bool hauptLesen = !BenutztVonMakro;
    const bool fortschritt = hauptLesen && IstDateiStream(aStream);
    const QString titel = SprachText("Öffnen... ", "Reading... ", "Lecture... ");
    if (!hauptLesen) {
        // A macro's circuit only names itself in the caption; the bar stays where it is.
        if (TPlatine* h = Haupt(); h != this && h->OnFortschritt && IstDateiStream(aStream))
            h->OnFortschritt(h->fLeseFortschritt, titel + BenutztVonMakro->Name);
    } else if (fortschritt && OnFortschritt) {
        fLeseFortschritt = 0;
        OnFortschritt(0, titel);
    }
    // The destructor announces the end on every way out, early return and exception included. The
    // handler must not throw, as an exception leaving a destructor ends the program.
    struct Ende {
        TPlatine* s;
        bool aktiv;
        ~Ende()
        {
            if (aktiv && s->OnFortschrittEnde)
                s->OnFortschrittEnde();
        }
    } ende{this, fortschritt};

    // An empty stream is an empty circuit, not an error. Sequential devices have no usable size,
    // so for them only the reader's end test counts.
    if ((!aStream.isSequential() && aStream.size() <= 1) || R.EndOfStream())
        return;
    const int32_t anzahl = R.ReadInteger();
    // Checked before anything is created. The error type keeps an outer circuit from adding the
    // macro's number and class to the message.
    if (anzahl < 0 || anzahl > MaxStreamObjekte)
        throw platStreamObjektFehler(SprachText("Ungültige Anzahl der Objekte (%1)",
                                                    "Invalid number of objects (%1)", "Nombre d´objets invalide (%1)")
                                         .arg(anzahl));

    // The previous state is handed back at the end, because a macro's circuit is read while the
    // outer one is still in its own loop. Both the error path and the normal path must call
    // abschliessen once.
    const bool warGesammelt = NumerierungSammeln();
    const auto abschliessen = [this, warGesammelt] { NumerierungAbschliessen(warGesammelt); };

    // Starts at -1 so that even 0 percent is reported. Later calls come only when the rounded
    // value changes: of 1000 objects, 10 and 11 both give 1, so 11 makes no call.
    int32_t letzterBalken = -1;
    try {
        for (int32_t i = 1; i <= anzahl; ++i) {
            if (fortschritt && OnFortschritt) {
                const int32_t balken = int32_t(std::lround(double(i) / anzahl * 100.0));
                if (balken != letzterBalken)
                    OnFortschritt(balken, titel);
                // Also kept in the member, because a macro's circuit reports this value again when
                // it puts its name in the caption.
                letzterBalken = fLeseFortschritt = balken;
            }
            QString klasse;
            bool klasseGelesen = false;
            try {
                klasse = R.ReadString();
                klasseGelesen = true;
                // Owned here until release(), so a component whose data fails to read is destroyed
                // and never reaches the list.
                std::unique_ptr<TBauteil> b = ErzeugeBauteil(klasse);
                b->Schaltung = this;
                // Must come before the component reads itself, or the macro has no handler for its
                // area and inner circuit.
                if (auto* m = dynamic_cast<TMakro*>(b.get()))
                    MakroEreignisseBinden(m);
                b->ReadFromStream(R, Version);
                TBauteil* neu = b.release();
                BauteilAufnehmen(neu);
                // The panel flag follows the component's own data. OnNeuesBauteil has to read it
                // along with any element data, or the next class name is read from the wrong
                // place. Without a handler only false can be accepted.
                if (auto* io = dynamic_cast<TIOBauteil*>(neu)) {
                    if (OnNeuesBauteil)
                        OnNeuesBauteil(this, io, aStream, R, Version);
                    else if (R.ReadBoolean())
                        throw EReadError(SprachText("Frontplattenelement ohne Frontplatte",
                                                        "Front-panel element without a front panel",
                                                        "Élément de face avant sans face avant"));
                }
                // Everything read ends up marked: pasting relies on it to know what to drag, and
                // OnMakroRead clears the marks again.
                neu->Markieren(true);
            } catch (const platStreamObjektFehler&) {
                // This handler must stand first, since the type derives from EReadError. An error
                // in a macro's circuit thus keeps the inner object's number and class.
                throw;
            } catch (const EClassNotFound& e) {
                platStreamObjektFehlerWerfen(e.message(), klasseGelesen ? &klasse : nullptr, i, anzahl);
            } catch (const EReadError& e) {
                platStreamObjektFehlerWerfen(e.message(), klasseGelesen ? &klasse : nullptr, i, anzahl);
            } catch (const std::exception& e) {
                platStreamObjektFehlerWerfen(FehlerText(e), klasseGelesen ? &klasse : nullptr, i, anzahl);
            }
        }
    } catch (...) {
        abschliessen();
        throw;
    }
    abschliessen();

    // The same condition on the device as in writing, plus the version: older files have no print
    // block. Errors here belong to no object, so they name the print settings instead.
    if (Version >= 40 && IstDateiStream(aStream)) {
        try {
            DruckBlockLesen(R);
        } catch (const EReadError& e) {
            throw EReadError(SprachText("%1 (Druckeinstellungen)", "%1 (print settings)",
                                        "%1 (paramètres d´impression)")
                                 .arg(e.message()));
        }
    }
}

void TPlatine::OnMakroRead(TMakro* Makro, QIODevice& aStream, TReader& R, uint8_t Version)
{
    TMakroFlaeche f;
    int32_t layout = 0;
    // Either a layout mark or already the left edge: -2 is followed by depth, transparency and
    // Left, while 120 means Left = 120 in the layout without those fields, which then keep their
    // defaults.
    const int32_t erstes = R.ReadInteger();
    if (erstes == -2 || erstes == -1) {
        layout = erstes;
        f.ZPos = R.ReadInteger();
        f.Transparent = R.ReadBoolean();
        f.Left = R.ReadInteger();
        f.Top = R.ReadInteger();
    } else {
        f.Left = erstes;
        f.Top = R.ReadInteger();
    }
    f.Width = R.ReadInteger();
    f.Height = R.ReadInteger();
    // Only layout -2 carries the panel number; with -1 the size is the last value before the
    // circuit.
    if (layout == -2)
        f.FrontplattenNr = R.ReadInteger();
    Makro->Flaeche = f;

    if (OnNeuesMakro) {
        // The handler takes over the else branch's work and has to leave the reader behind the
        // macro's circuit and decoration.
        OnNeuesMakro(Makro, aStream, R, this);
    } else {
        // Outside a project: the macro keeps its inner circuit itself.
        auto innen = std::make_unique<TPlatine>();
        // Set before reading: BenutztVonMakro makes ReadFromStream treat the circuit as an inner
        // one, which neither starts nor ends the progress display.
        innen->BenutztVonSchaltung = this;
        innen->BenutztVonMakro = Makro;
        innen->Hauptschaltung = Haupt();
        innen->AblageStream = AblageStream;
        // Schaltung is only a view; EigeneSchaltung owns the object. Both are set before reading,
        // so on an error the circuit is destroyed with its macro.
        Makro->Schaltung = innen.get();
        Makro->EigeneSchaltung = std::move(innen);
        TPlatine& s = *Makro->EigeneSchaltung;
        s.ReadFromStream(aStream, R, Version);
        // The decoration is checked and skipped, but its bytes are kept so that OnMakroWrite can
        // put them back.
        Makro->DekorBytes = MitgeleseneBytes(R, [&] { MakroDekorUeberlesen(R, Version); });
        // Reading left all components marked. The pins are matched last, against the list as
        // OptimiereGeladeneDatei leaves it.
        s.AllesMarkieren(false);
        s.OptimiereGeladeneDatei();
        MakroPinsAbgleichen(*Makro, s.BauteilListe);
    }
    if (TDienste& dienste = Dienste(); dienste.MakroFlaecheAnwenden && Makro->Designer)
        dienste.MakroFlaecheAnwenden(Makro, f, layout, IstDateiStream(aStream));
}

// --- copy and paste ---

void TPlatine::OnKopieren()
{
    if (AblageStream) {
        // A QBuffer takes new data only while closed, hence close, empty, reopen.
        AblageStream->close();
        AblageStream->setData(QByteArray());
        AblageStream->open(QIODevice::ReadWrite);
        try {
            TWriter W(*AblageStream, 2000);
            WriteToStream(*AblageStream, W, true);
            // The writer holds back up to its buffer size. Flushing inside the try block lets a
            // failure here empty the stream as well.
            W.FlushBuffer();
        } catch (...) {
            // Half a selection would paste as garbage.
            AblageStream->close();
            AblageStream->setData(QByteArray());
            AblageStream->open(QIODevice::ReadWrite);
            throw;
        }
        AblageStream->seek(0);
    }
    // The stream carries the circuit for pasting, the system clipboard only its picture for other
    // programs. The picture is made even without a paste stream.
    CopySelectionToClipboard();
    MeldeAktTools();
}

void TPlatine::OnPaste(QIODevice& aStream, uint8_t Version)
{
    // A paste still being placed must be finished first; a stream under three bytes counts as
    // empty.
    if (EditMode == emPaste || aStream.size() < 3)
        return;
    // ReadFromStream marks what it adds, so clearing the old marks leaves just the pasted parts
    // selected for dragging.
    AllesMarkieren(false);
    aStream.seek(0);
    try {
        TReader R(aStream, 2000);
        ReadFromStream(aStream, R, Version);
    } catch (...) {
        // Rewound after failure as after success, so the same contents can be pasted again.
        aStream.seek(0);
        throw;
    }
    aStream.seek(0);
    EinfuegenZiehen();
    MeldeAktTools();
}

void TPlatine::EinfuegenZiehen()
{
    if (OnEinfuegenBeginnen)
        OnEinfuegenBeginnen(this);
    else
        EinfuegenBeginnen();
}

// --- the picture on the system clipboard ---

void TPlatine::Exportieren(QPainter& aCanvas)
{
    for (TBauteil* b : BauteilListe) {
        if (!b->istMarkiert())
            continue;
        // Unmarked while painting, so the picture shows the components without their selection
        // look; the mark is put back at once.
        b->Markieren(false);
        b->Paint(aCanvas);
        b->Markieren(true);
    }
}

void TPlatine::CopySelectionToClipboard()
{
    // The clipboard needs a GUI application; under a plain QCoreApplication there is none to fill.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const TRect r = MaxRect(true);
    const int32_t breite = r.Right - r.Left;
    const int32_t hoehe = r.Bottom - r.Top;
    // Nothing marked, or a selection without extent, leaves the clipboard as it was.
    if (breite <= 0 || hoehe <= 0)
        return;
    const auto zeichnen = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the selection's top left corner to the origin, so both pictures begin there
        // wherever it lies on the board.
        p.translate(-r.Left, -r.Top);
        Exportieren(p);
    };

    // One board unit is a fifth of a tenth of a millimetre on paper: 127 units per inch.
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter must end, and with it the SVG be written out,
        // before svg.data() is read below.
        QSvgGenerator gen;
        gen.setOutputDevice(&svg);
        // One unit becomes 25.4 / 127 = 0.2 mm, so a selection 500 units wide measures 100 mm.
        // Size and view box are equal, which keeps drawing coordinates in board units.
        gen.setResolution(127);
        gen.setSize(QSize(breite, hoehe));
        gen.setViewBox(QRect(0, 0, breite, hoehe));
        gen.setTitle(QStringLiteral("Tessel"));
        QPainter p(&gen);
        zeichnen(p);
    }

    // The picture as the sheet shows it at the start zoom, at most 4096 pixels a side.
    double skala = EinheitInPixel(StartZoom);
    // The smallest factor wins, so the proportions stay: 8192 by 1001 units at a start scale of 1
    // are reduced by 0.5 to 4096 by 501 pixels.
    skala = std::min({skala, 4096.0 / breite, 4096.0 / hoehe});
    QImage bild(std::max(1, int(std::ceil(breite * skala))), std::max(1, int(std::ceil(hoehe * skala))),
                QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before painting.
    bild.fill(Qt::white);
    {
        QPainter p(&bild);
        // Scaling comes before the shift in zeichnen, so that shift is still counted in board
        // units.
        p.scale(skala, skala);
        zeichnen(p);
    }

    auto* daten = new QMimeData;
    daten->setData(QStringLiteral("image/svg+xml"), svg.data());
    daten->setImageData(bild);
    // The clipboard takes ownership of daten. It offers both formats, and the receiving program
    // picks one.
    QGuiApplication::clipboard()->setMimeData(daten);
}

// --- retained state ---

namespace {

// The retained-state sections of this circuit's components as they are named now, case-folded.
QSet<QString> platineStandbySektionen(const std::vector<TBauteil*>& Liste, const QString& Basis)
{
    QSet<QString> s;
    // Folding the case makes names that differ only in upper and lower case count as the same
    // section.
    for (TBauteil* b : Liste)
        if (const auto* io = dynamic_cast<const TIOBauteil*>(b))
            s.insert(StandbySektion(*io, Basis).toCaseFolded());
    return s;
}

} // namespace

void TPlatine::SaveStandby(platform::IniFile& F)
{
    // Built at most once per circuit, and only when a component with old prefixes turns up.
    std::optional<QSet<QString>> vergeben;
    for (TBauteil* b : BauteilListe) {
        if (TPlatine* innen = InnereSchaltung(b)) {
            // A macro with an inner circuit saves nothing itself; its components do, under the
            // inner circuit's own DDEName and with their own set of names.
            innen->SaveStandby(F);
            continue;
        }
        b->SaveStandby(F, DDEName);
        const auto* io = dynamic_cast<const TIOBauteil*>(b);
        if (io && !io->AltePraefixe().isEmpty()) {
            if (!vergeben)
                vergeben = platineStandbySektionen(BauteilListe, DDEName);
            // Runs after the state is saved under the current name. The set tells which sections
            // belong to components now, as another one may have taken over an old name.
            AlteSektionenEntfernen(F, *io, DDEName, *vergeben);
        }
    }
}

bool TPlatine::LoadStandby(platform::IniFile& F, bool TestOnly)
{
    std::optional<QSet<QString>> vergeben;
    for (TBauteil* b : BauteilListe) {
        if (TPlatine* innen = InnereSchaltung(b)) {
            innen->LoadStandby(F, TestOnly);
            continue;
        }
        const auto* io = dynamic_cast<const TIOBauteil*>(b);
        if (io && !io->AltePraefixe().isEmpty()) {
            if (!vergeben)
                vergeben = platineStandbySektionen(BauteilListe, DDEName);
            // Must come before LoadStandby, which reads under the current name. The callback
            // writes this component's state into whichever IniFile it is given, not necessarily F.
            AlteSektionUebernehmen(F, *io, DDEName, *vergeben, [&](platform::IniFile& p) { b->SaveStandby(p, DDEName); });
        }
        b->LoadStandby(F, DDEName, TestOnly);
    }
    return false;
}
