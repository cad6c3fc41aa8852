/*
 * Records the channel inputs into a temporary working file and plays it back onto the channel
 * outputs, one frame per sampling period. Simuliere acts on a change of RUN: a rising edge picks
 * recording or playback from P/R and rewinds the working file, a falling edge ends the run and may
 * save a recording. Between edges abtasten moves a frame when the period has elapsed, with the
 * file position as the place in the sample. SaveSample and LoadSample copy whole files before or
 * after a run, so sampling touches the working file alone. Failures meet in fehlerMelden, which
 * SimulationStart arms again.
 */
#include "components/analog/sampler.h"
#include "base/dateifehler.h"
#include "core/benoetigtedateien.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Output pins: "REC", "PLY", then one per channel.
constexpr int32_t samplerRec = 0;
constexpr int32_t samplerPly = 1;
// The inputs use the same layout, with RUN and P/R in front, so channel k has index samplerKanal0
// + k on both sides.
constexpr int32_t samplerKanal0 = 2;
constexpr qint64 samplerBlock = 64 * 1024;

// A number as the 4 bytes of a single-precision float; beyond its range it becomes infinite
// (the conversion itself would be undefined there).
void samplerFloatBytes(long double x, char (&b)[4])
{
    // NaN fails both range comparisons and reaches the plain conversion, which keeps it a NaN.
    float f;
    if (x > std::numeric_limits<float>::max())
        f = std::numeric_limits<float>::infinity();
    else if (x < -std::numeric_limits<float>::max())
        f = -std::numeric_limits<float>::infinity();
    else
        f = static_cast<float>(x);
    // The bit pattern is copied, not the number converted; the fixed byte order keeps sample files
    // readable on machines of either endianness.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    qToLittleEndian(u, b);
}

long double samplerBytesFloat(const char (&b)[4])
{
    const uint32_t u = qFromLittleEndian<uint32_t>(b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The file name without folder, for either separator.
QString samplerNurName(const QString& s)
{
    // Without a separator both searches give -1, and mid(0) returns the whole name; "a\b/c.smp"
    // gives "c.smp", and a name ending in a separator gives an empty string.
    const qsizetype i = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(i + 1);
}

QString samplerFehlerText(const char* de, const char* en, const char* fr, const QString& Datei, const QString& Grund)
{
    return SprachText(de, en, fr) + Datei + QStringLiteral(" (") + Grund + QLatin1Char(')');
}

} // namespace

QString SampleZiel(const QString& Name)
{
    if (QDir::isAbsolutePath(Name) && !Name.contains(QLatin1Char('\\')))
        return Name;
    const QString ziel = FindDataFile(Name);
    // QSaveFile does not create folders, so the target's folder has to exist before SaveSample
    // opens it.
    QDir().mkpath(QFileInfo(ziel).absolutePath());
    return ziel;
}

TBTSampler::TBTSampler() : fTemp(std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/SMPXXXXXX")))
{
    SetKlassenName(QStringLiteral("TBTSampler"));
    Praefix = QStringLiteral("SMP");
    HasteDialog = true;
    HelpContext = 18575;
    SaveFileName = DatenOrdner() + QStringLiteral("SAMPLE.SMP");
    // Made now and kept open; removed with the component.
    fTemp->open();
    // Builds the pins for the default of 4 channels: 6 inputs and 6 outputs, named at once.
    SetKanalAnz(fKanalAnz);
}

// Defined here because the header only forward-declares QTemporaryFile, and unique_ptr needs the
// complete type to delete it.
TBTSampler::~TBTSampler() = default;

QString TBTSampler::BiboName() const { return SprachText("Sampler", "Sampler", "Sampleur"); }

QString TBTSampler::TempFileName() const { return fTemp->fileName(); }

int64_t TBTSampler::ArbeitsdateiGroesse() const { return fTemp->size(); }

void TBTSampler::SetKanalAnz(int32_t Anz)
{
    // The count is clamped before it sizes the pins, and the names come last because they are
    // written into the pins that now exist. Sixteen channels give 18 pins on each side.
    fKanalAnz = std::clamp(Anz, 1, MaxKanaele);
    SetEingangsAnz(fKanalAnz + 2);
    SetAusgangsAnz(fKanalAnz + 2);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTSampler::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i == 0 ? QStringLiteral("RUN") : i == 1 ? QStringLiteral("P/R") : QStringLiteral("E") + QString::number(i - 1);
}

void TBTSampler::ErsetzeAusgangsnamen()
{
    for (size_t i = 0; i < A_Pin.size(); ++i)
        A_Pin[i]->Text = i == 0 ? QStringLiteral("REC") : i == 1 ? QStringLiteral("PLY") : QStringLiteral("A") + QString::number(i - 1);
}

void TBTSampler::fehlerMelden(const QString& Text)
{
    // The flag keeps a failure that recurs in later passes from warning again; only the first text
    // of a run is shown.
    if (fGemeldet)
        return;
    fGemeldet = true;
    IOWarnung(getName(), Text);
}

bool TBTSampler::ArbeitsdateiFuellen(QIODevice& Quelle)
{
    // Emptied first, or a shorter sample would leave the tail of the previous one behind it.
    fTemp->resize(0);
    fTemp->seek(0);
    char puffer[samplerBlock];
    for (;;) {
        const qint64 n = Quelle.read(puffer, samplerBlock);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (fTemp->write(puffer, n) != n)
            return false;
    }
    // Written data may still sit in the buffer; a disk that refuses it shows up here and counts as
    // a failed copy.
    return fTemp->flush();
}

bool TBTSampler::LoadSample()
{
    SaveFileName = FindDataFile(SaveFileName);
    QFile quelle(SaveFileName);
    bool ok = quelle.open(QIODevice::ReadOnly);
    ok = ok && ArbeitsdateiFuellen(quelle);
    if (!ok) {
        // Nothing half-loaded plays: the working file stays empty.
        fTemp->resize(0);
        fehlerMelden(samplerFehlerText("Sample-Datei kann nicht gelesen werden: ", "Sample file cannot be read: ",
                                       "Impossible de lire le fichier échantillon : ",
                                       SaveFileName, DateiFehlerGrund(quelle)));
    }
    return ok;
}

bool TBTSampler::SaveSample()
{
    const QString ziel = SampleZiel(SaveFileName);
    QString fehler;
    // Checked before the file is opened, so a refused target is not touched at all.
    if (!SpeicherZielErlaubt(ziel, &fehler)) {
        fehlerMelden(fehler);
        return false;
    }
    QSaveFile datei(ziel);
    // The flush brings buffered samples to the file and the seek starts the copy at the first
    // frame. The position is left at the end afterwards, which does no harm because each run
    // rewinds.
    bool ok = fTemp->flush() && fTemp->seek(0) && datei.open(QIODevice::WriteOnly);
    char puffer[samplerBlock];
    while (ok) {
        const qint64 n = fTemp->read(puffer, samplerBlock);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = datei.write(puffer, n) == n;
    }
    // QSaveFile collects the data beside the target and replaces it only in commit, so a copy that
    // breaks off leaves the old sample file in place.
    if (ok)
        ok = datei.commit();
    else
        datei.cancelWriting();
    if (!ok)
        fehlerMelden(samplerFehlerText("Sample-Datei kann nicht gespeichert werden: ", "Sample file cannot be saved: ",
                                       "Impossible d'enregistrer le fichier échantillon : ", ziel,
                                       DateiFehlerGrund(datei)));
    return ok;
}

void TBTSampler::aufnahmeFehler()
{
    fUnvollstaendig = true;
    fehlerMelden(samplerFehlerText("Aufnahme unvollständig, sie wird nicht gespeichert: ",
                                   "Recording incomplete, it is not saved: ",
                                   "Enregistrement incomplet, il n'est pas sauvegardé : ", fTemp->fileName(),
                                   DateiFehlerGrund(*fTemp)));
}

void TBTSampler::SimulationStart()
{
    fGemeldet = false;
    TGrundBT::SimulationStart();
}

// With AltRun cleared, a RUN input that is already high counts as a rising edge in the next
// Simuliere.
void TBTSampler::Reset() { AltRun = false; }

void TBTSampler::SimulationStop()
{
    TGrundBT::SimulationStop();
    // A recording cut off by the end of the run is not saved.
    isRunning = false;
    isRecording = false;
    fStreamOffen = false;
    SetBoolean(samplerRec, false);
    SetBoolean(samplerPly, false);
}

void TBTSampler::ausgaengeMelden(bool PR)
{
    // Both outputs go off once isRunning is false, whatever PR says; while running exactly one is
    // on.
    SetBoolean(samplerPly, isRunning && !PR);
    SetBoolean(samplerRec, isRunning && PR);
}

void TBTSampler::durchreichen()
{
    for (int32_t k = 0; k < fKanalAnz; ++k)
        SetExtended(samplerKanal0 + k, GetExtended(samplerKanal0 + k));
}

void TBTSampler::Simuliere()
{
    const bool run = GetBoolean(0);
    // P/R decides the mode only on a rising edge of RUN; changing it during a run has no effect
    // until RUN has fallen and risen again.
    const bool pr = GetBoolean(1);
    if (run != AltRun) {
        AltRun = run;
        isRunning = run;
        AltZeit = 0; // the first sample follows at once
        if (run && !fTemp->isOpen() && !fTemp->open())
            fehlerMelden(samplerFehlerText("Arbeitsdatei kann nicht angelegt werden: ",
                                           "Working file cannot be created: ",
                                           "Impossible de créer le fichier de travail : ", fTemp->fileTemplate(),
                                           DateiFehlerGrund(*fTemp)));
        if (!run) {
            // Taken before the flags are cleared. A playback that ended by itself has isRecording
            // false and therefore saves nothing.
            const bool warAufnahme = isRecording && fStreamOffen;
            fStreamOffen = false;
            if (warAufnahme) {
                // The order matters: a failed flush sets fUnvollstaendig through aufnahmeFehler,
                // and the next condition then keeps the incomplete recording from being saved.
                if (!fUnvollstaendig && !fTemp->flush())
                    aufnahmeFehler();
                if (WillsteSpeichern && !fUnvollstaendig)
                    SaveSample();
            }
            isRecording = false;
        } else if (pr) {
            fTemp->resize(0);
            fTemp->seek(0);
            fStreamOffen = true;
            fUnvollstaendig = false;
            isRecording = true;
        } else {
            // Without saving, playback uses whatever the working file still holds, such as the
            // last recording. After a failed load the file is empty and the run goes on without
            // data.
            if (WillsteSpeichern)
                LoadSample();
            fTemp->seek(0);
            fStreamOffen = true;
            isRecording = false;
        }
        ausgaengeMelden(pr);
    }
    // Inputs show on the outputs in every pass while idle or recording, independent of the
    // sampling period; during playback the outputs belong to the file.
    if (!isRunning || isRecording)
        durchreichen();
    if (isRunning)
        abtasten();
}

void TBTSampler::abtasten()
{
    // With 10,000,000 counts per second and a period of 1000 ms, a frame is due from 10,000,000
    // elapsed counts on, equality included. The products are formed in 128 bits because AltZeit =
    // 0 makes the difference as large as the counter itself.
    const int64_t jetzt = platform::passCounter();
    const int64_t frequenz = QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency();
    // Elapsed milliseconds against the period, compared in whole counts: a period that equals
    // the pass interval must not lose a pass to rounding.
    if (static_cast<__int128>(SampleRate) * frequenz > static_cast<__int128>(jetzt - AltZeit) * 1000)
        return;
    // The next period counts from this pass, not from the time the frame was due, so a late pass
    // shifts the following frames instead of causing a burst.
    AltZeit = jetzt;
    char b[4];
    if (isRecording) {
        // After a refused write neither the rest of this frame nor later frames are written, since
        // a gap would shift the channels of everything behind it.
        for (int32_t k = 0; k < fKanalAnz && !fUnvollstaendig; ++k) {
            samplerFloatBytes(GetExtended(samplerKanal0 + k), b);
            if (fTemp->write(b, 4) != 4)
                aufnahmeFehler();
        }
        return;
    }
    for (int32_t k = 0; k < fKanalAnz; ++k) {
        if (fTemp->read(b, 4) == 4) {
            SetExtended(samplerKanal0 + k, samplerBytesFloat(b));
            continue;
        }
        // End of the data: the rest of this frame stays as it was.
        if (WillsteLoop) {
            // Only rewinds; the outputs hold until the next due pass reads the first frame. An
            // empty file just rewinds each period.
            fTemp->seek(0);
        } else {
            // AltRun stays true, so playback does not start again until RUN has gone low and high.
            // From here on the inputs pass through.
            isRunning = false;
            fStreamOffen = false;
            ausgaengeMelden(false);
            durchreichen();
        }
        break;
    }
}

void TBTSampler::WriteToStream(TWriter& w)
{
    // ReadFromStream reads the fields in exactly this order; a change here needs the same change
    // there.
    TGrundBT::WriteToStream(w);
    w.WriteInteger(fKanalAnz);
    w.WriteInteger(SampleRate);
    w.WriteBoolean(WillsteSpeichern);
    w.WriteBoolean(WillsteLoop);
    w.WriteString(SaveFileName);
}

void TBTSampler::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    const int32_t n = r.ReadInteger();
    // Rejected before n is used, because fKanalAnz bounds the loops over the pins.
    if (n < 1 || n > MaxKanaele)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Kanäle (%1)").arg(n));
    PinAnzahlPruefen(*this, n + 2, n + 2);
    // Set directly, not through SetKanalAnz: the base class has already read the pins, and only
    // their names are renewed below.
    fKanalAnz = n;
    SampleRate = r.ReadInteger();
    WillsteSpeichern = r.ReadBoolean();
    WillsteLoop = r.ReadBoolean();
    SaveFileName = r.ReadString();
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

int32_t TBTSampler::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    TPropSheet& s = dlg.Sheet();
    // Edited as a copy, since a new count has to go through SetKanalAnz to change the pins as
    // well. Without the row the old count is applied again.
    int32_t kanaele = fKanalAnz;
    if (!SimLaeuft && !CompiledFlag)
        s.AddSpinProp(SprachText("Kanäle", "Channels", "Canaux"), &kanaele, 1, MaxKanaele, 64);
    s.AddSpinProp(SprachText("Abtastrate", "Sample rate", "Taux d´echantillonage") + QStringLiteral(" [ms]"), &SampleRate,
                  1, 1000, 64);
    s.AddCheckProp(SprachText("Wiedergabeschleife", "Loop playback", "Lecture en boucle"), &WillsteLoop);
    s.AddCheckProp(SprachText("Aufzeichnung in Datei", "Record to file", "Enregistrement dans fichier"),
                   &WillsteSpeichern);
    s.AddSaveFileProp(SprachText("Datei", "File", "Ficher") + QStringLiteral(" [*.smp]"), &SaveFileName, 0, 200,
                      QStringLiteral("Sample (*.smp)|*.smp"), QStringLiteral("SMP"));
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    SetKanalAnz(kanaele);
    return ergebnis;
}

QString TBTSampler::HintText() const
{
    QString h = TGrundBT::HintText();
    if (WillsteSpeichern && !samplerNurName(SaveFileName).isEmpty())
        h += QLatin1Char('\r') + samplerNurName(SaveFileName);
    return h + QStringLiteral("\rT = ") + QString::number(SampleRate) + QStringLiteral(" ms");
}

void TBTSampler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int mx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int my = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, *this, 36, mx - 38, my - 32, QStringLiteral("SMP"));
}

namespace {

// Only a sampler that saves its samples reads them back.
void samplerBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    const auto& s = static_cast<const TBTSampler&>(B);
    if (s.WillsteSpeichern && !s.SaveFileName.isEmpty())
        D.Datei(FindDataFile(s.SaveFileName));
}


} // namespace

void TBTSampler::BenoetigteDateien(TBenoetigteDateien& D) const { samplerBenoetigt(*this, D); }
