/*
 * Reads and writes the frame around a project or macro file: a five-byte header, preceded by a run
 * of integers when Compiling is set, then content that a callback handles. SchreibeProjektDatei
 * and LeseProjektDatei open the file, deal with the header, run the callback and turn standard
 * exceptions into a message and a false result. The circuit format in use is a shared, replaceable
 * object, and small helpers copy bytes out of a stream and take file names apart.
 */
#include "core/projektdatei.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "core/schaltungsstream.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "base/typedstream.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

namespace {

TSchaltungsStream* gProjektSchaltungsStream = nullptr;

QString projektDateiAnzeige(const QString& Datei)
{
    return QDir::toNativeSeparators(Datei);
}

} // namespace

EDateiKennung::EDateiKennung(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

void WriteFileHeader(TWriter& W, const TDateiKennung& K, bool Compiling)
{
    if (Compiling)
        for (int i = 0; i < KompiliertPraefixAnzahl; ++i)
            W.WriteInteger(int32_t(QRandomGenerator::global()->bounded(30000)));
    // Both 16-bit values are stored low byte first, whatever the machine: version 300 (0x012C)
    // becomes 2C 01.
    const uint16_t version = uint16_t(K.Version);
    const unsigned char kopf[5] = {uint8_t(K.Programm), uint8_t(K.Kennung & 0xFF), uint8_t(K.Kennung >> 8),
                                   uint8_t(version & 0xFF), uint8_t(version >> 8)};
    W.Write(kopf, 5);
}

TDateiKennung ReadFileHeader(TReader& R, bool Compiling, const QString& Datei)
{
    // The prefix values are read only to get past them. Compiling has to match the setting used
    // for writing, as the prefix is not detected here.
    if (Compiling)
        for (int i = 0; i < KompiliertPraefixAnzahl; ++i)
            R.ReadInteger();
    unsigned char kopf[5];
    R.Read(kopf, 5);
    TDateiKennung k;
    k.Programm = TProgramm(kopf[0]);
    k.Kennung = uint16_t(kopf[1] | (kopf[2] << 8));
    // Joined unsigned, then taken as signed: 2C 01 gives 300, while 00 80 gives -32768 and is
    // turned away below.
    k.Version = int16_t(uint16_t(kopf[3] | (kopf[4] << 8)));
    // Any five bytes used to pass; a foreign file then failed somewhere in the middle, and a
    // newer one was misread with this version's rules.
    if (kopf[0] > uint8_t(TProgramm::Vorrak) || k.Version < 0)
        throw EDateiKennung(SprachText("Die Datei \"%1\" ist keine Projekt- oder Makrodatei.",
                                       "The file \"%1\" is not a project or macro file.",
                                       "Le fichier \"%1\" n´est pas un fichier de projet ou de macro.")
                                .arg(projektDateiAnzeige(Datei)));
    if (k.Version > AktuelleDateiVersion)
        throw EDateiKennung(
            SprachText("Die Datei \"%1\" wurde mit einer neueren Programmversion gespeichert (Dateiversion %2, "
                       "lesbar bis %3) und kann nicht geöffnet werden.",
                       "The file \"%1\" was saved by a newer program version (file version %2, readable up to %3) "
                       "and cannot be opened.",
                       "Le fichier \"%1\" a été sauvegardé par une version plus récente du programme (version de "
                       "fichier %2, lisible jusqu´à %3) et ne peut pas être ouvert.")
                .arg(projektDateiAnzeige(Datei))
                .arg(k.Version)
                .arg(AktuelleDateiVersion));
    return k;
}

TSchaltungsStream& SchaltungsStream()
{
    static TPlatinenStream eingebaut;
    return gProjektSchaltungsStream ? *gProjektSchaltungsStream : eingebaut;
}

// Null brings the built-in stream back. S is not owned and has to outlive its use.
void SetSchaltungsStream(TSchaltungsStream* S)
{
    gProjektSchaltungsStream = S;
}

bool SchreibeProjektDatei(const QString& Datei, const TDateiKennung& K, bool Compiling,
                          const std::function<void(TWriter& W)>& Inhalt, QString* Fehler)
{
    // One arg call fills both places, so a "%2" in the file name is not taken for the reason's
    // placeholder.
    const auto fehler = [&](const QString& grund) {
        if (Fehler)
            *Fehler = SprachText("Die Datei \"%1\" kann nicht gespeichert werden: %2",
                                 "The file \"%1\" cannot be saved: %2",
                                 "Impossible de sauvegarder le fichier \"%1\" : %2")
                          .arg(projektDateiAnzeige(Datei), grund);
        return false;
    };
    // QSaveFile writes to a temporary file and replaces the target only in commit, so the earlier
    // returns leave an existing file as it was.
    QSaveFile datei(Datei);
    if (!datei.open(QIODevice::WriteOnly))
        return fehler(DateiFehlerGrund(datei));
    try {
        TWriter w(datei, 2000);
        WriteFileHeader(w, K, Compiling);
        if (Inhalt)
            Inhalt(w);
        w.FlushBuffer();
    } catch (const std::exception& e) {
        datei.cancelWriting();
        return fehler(FehlerText(e));
    }
    if (!datei.commit())
        return fehler(DateiFehlerGrund(datei));
    return true;
}

bool LeseProjektDatei(const QString& Datei, bool Compiling, const std::function<void(TReader& R, uint8_t Version)>& Inhalt,
                      QString* Fehler, const std::function<void(const TDateiKennung& K)>& KopfGeprueft)
{
    QFile datei(Datei);
    if (!datei.open(QIODevice::ReadOnly)) {
        if (Fehler)
            *Fehler = SprachText("Die Datei \"%1\" kann nicht geöffnet werden: %2",
                                 "The file \"%1\" cannot be opened: %2", "Impossible d´ouvrir le fichier \"%1\" : %2")
                          .arg(projektDateiAnzeige(Datei), DateiFehlerGrund(datei));
        return false;
    }
    try {
        // The reader puts the file back to the first byte it did not take, also when it throws:
        // that is where the message says reading stopped.
        TReader r(datei, 2000);
        const TDateiKennung k = ReadFileHeader(r, Compiling, Datei);
        if (KopfGeprueft)
            KopfGeprueft(k);
        if (Inhalt)
            Inhalt(r, VersionsByte(k));
    } catch (const EDateiKennung& e) {
        // This text already names the file and the cause, so it goes out unchanged. The handler
        // must stand before the general one, which would catch it too.
        if (Fehler)
            *Fehler = e.message();
        return false;
    } catch (const std::exception& e) {
        if (Fehler)
            *Fehler = SprachText("Die Datei \"%1\" kann nicht gelesen werden: %2 (bei Byte %3).",
                                 "The file \"%1\" cannot be read: %2 (at byte %3).",
                                 "Impossible de lire le fichier \"%1\" : %2 (à l´octet %3).")
                          .arg(projektDateiAnzeige(Datei), FehlerText(e))
                          .arg(datei.pos());
        return false;
    }
    return true;
}

QByteArray MitgeleseneBytes(TReader& R, const std::function<void()>& Lesen)
{
    QIODevice& d = R.stream();
    // Such a stream cannot be wound back: the content is still consumed, but the copy is empty.
    if (d.isSequential()) {
        Lesen();
        return {};
    }
    // The reader buffers ahead, so the device position is right only after FinishReading. If it
    // stands at 100 before Lesen and at 140 after, the device goes back to 100 and 40 bytes are
    // read, which leaves it at 140 again.
    R.FinishReading();
    const qint64 von = d.pos();
    Lesen();
    R.FinishReading();
    const qint64 bis = d.pos();
    d.seek(von);
    return d.read(bis - von);
}

bool IstMakroDatei(const QString& Datei)
{
    return Datei.endsWith(QLatin1String(".MAK"), Qt::CaseInsensitive);
}

QString MakroNameAusDatei(const QString& Datei)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name starts at 0.
    // "a/Verstaerker.v2.MAK" becomes "Verstaerker.v2" once the last extension is cut, and the
    // limit of ten characters leaves "Verstaerke".
    QString name = Datei.mid(std::max(Datei.lastIndexOf(QLatin1Char('/')), Datei.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    return name.left(10);
}
