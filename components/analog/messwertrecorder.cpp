/*
 * Turns input pins into lines of a text file, driven by edges on two control inputs behind the
 * channel inputs. Simuliere compares both controls with their last levels and appends a line, or
 * empties or replaces the file. These steps share Datei: Reset chooses it, and while it is empty
 * nothing is written. KanalAnz, pin count and pin names have to change together, because the
 * controls are found by counting from KanalAnz.
 */
#include "components/analog/messwertrecorder.h"

#include "base/dateifehler.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <vector>

namespace {

// The system's long time format as a clock shows it: with seconds, without a zone name.
QString recorderZeitText(const platform::LocalTime& t)
{
    const QLocale l = QLocale::system();
    QString format = l.timeFormat(QLocale::LongFormat);
    // A 't' stands for the zone in Qt's format; trimming removes the blank it leaves, so "HH:mm:ss
    // t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return l.toString(QTime(t.hour, t.minute, t.second, t.ms), format.trimmed());
}

QString recorderDatumText(const platform::LocalTime& t)
{
    return QLocale::system().toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat);
}

} // namespace

TBTMesswertRecorder::TBTMesswertRecorder()
{
    SetKlassenName(QStringLiteral("TBTMesswertRecorder"));
    Praefix = QStringLiteral("REC");
    HasteDialog = true;
    HelpContext = 18560;
    DateiPraefix = SprachText("Datei", "File", "Fichier");
    // All entries are preset, so channels added later and records without formats start with a
    // fixed format too.
    for (TFormat& f : Formate) {
        f.Options = TFormatOption::Fixed;
        f.VK = 4;
        f.NK = 2;
    }
    SetEingangsAnz(KanalAnz + 2);
}

QString TBTMesswertRecorder::BiboName() const
{
    return SprachText("Messwert-\rRekorder", "Data recorder", "Enregistreur\rde données");
}

// Keeps the count within 1..MaxKanaele. Three channels give five inputs: 0 to 2 carry values, 3 is
// "|Add" and 4 is "/RST".
void TBTMesswertRecorder::SetKanalAnz(int32_t Anz)
{
    KanalAnz = std::clamp(Anz, 1, MaxKanaele);
    SetEingangsAnz(KanalAnz + 2);
    ErsetzeEingangsnamen();
}

void TBTMesswertRecorder::ErsetzeEingangsnamen()
{
    const int32_t n = int32_t(E_Pin.size());
    for (int32_t i = 0; i < n - 2; ++i)
        E_Pin[size_t(i)]->Text = QStringLiteral("E") + QString::number(i + 1);
    // With fewer than two pins n - 2 would be negative, and the cast would index far outside the
    // list.
    if (n >= 2) {
        E_Pin[size_t(n - 2)]->Text = QStringLiteral("|Add");
        E_Pin[size_t(n - 1)]->Text = QStringLiteral("/RST");
    }
}

void TBTMesswertRecorder::SimulationStart()
{
    fGemeldet = false;
    TGrundBT::SimulationStart();
}

void TBTMesswertRecorder::fehlerMelden(const QString& Text)
{
    if (fGemeldet)
        return;
    fGemeldet = true;
    IOWarnung(getName(), Text);
}

void TBTMesswertRecorder::Reset()
{
    // The prefix comes from the project: made safe, it names a file directly in the data folder.
    Datei.clear();
    if (Overwrite) {
        Datei = DatenDatei(DateiPraefix + QStringLiteral(".TXT"));
    } else {
        // The lowest free number wins, so gaps are filled: with 1 and 3 present the run records to
        // number 2.
        for (int32_t k = 1; k <= MaxDateiNummer; ++k) {
            const QString kandidat = DatenDatei(DateiPraefix + QString::number(k) + QStringLiteral(".TXT"));
            if (kandidat.isEmpty())
                break;
            if (!QFileInfo::exists(kandidat)) {
                Datei = kandidat;
                break;
            }
        }
    }
    if (Datei.isEmpty()) {
        fehlerMelden(SprachText("Keine Datei für die Aufzeichnung im Datenordner: ",
                                "No file for recording in the data folder: ",
                                "Aucun fichier pour l'enregistrement dans le dossier de données : ") +
                     DatenOrdner() + DateiPraefix);
        return;
    }
    // Opening for writing also creates the file, so the next search finds a numbered name taken
    // and passes over it.
    dateiLeeren();
}

void TBTMesswertRecorder::dateiLeeren()
{
    QFile f(Datei);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fehlerMelden(SprachText("Datei kann nicht geschrieben werden: ", "File cannot be written: ",
                                "Impossible d'écrire le fichier : ") +
                     Datei + QStringLiteral(" (") + DateiFehlerGrund(f) + QLatin1Char(')'));
}

QString TBTMesswertRecorder::Zeile() const
{
    QString s;
    for (int32_t i = 0; i < KanalAnz; ++i) {
        if (i > 0)
            s += QLatin1Char(';');
        const TFormat& f = Formate[size_t(i)];
        s += f.Options.contains(TFormatOption::Unformatted) ? GetString(i) : f.FormatiereVoll(GetExtended(i));
    }
    if (Zeit || Datum) {
        // One clock reading serves both fields; two readings around midnight could pair the old
        // day's time with the new date.
        const platform::LocalTime t = platform::localTime();
        if (Zeit)
            s += QLatin1Char(';') + recorderZeitText(t);
        if (Datum)
            s += QLatin1Char(';') + recorderDatumText(t);
    }
    return s;
}

void TBTMesswertRecorder::zeileAnhaengen()
{
    if (Datei.isEmpty())
        return;
    const QByteArray bytes = platform::toAnsi(Zeile() + QStringLiteral("\r\n"));
    QFile f(Datei);
    // The flush belongs to the test: QFile buffers, and without it a failed write could show up at
    // the close, after the check.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
        fehlerMelden(SprachText("Zeile kann nicht geschrieben werden: ", "Line cannot be written: ",
                                "Impossible d'écrire la ligne : ") +
                     Datei + QStringLiteral(" (") + DateiFehlerGrund(f) + QLatin1Char(')'));
}

void TBTMesswertRecorder::Simuliere()
{
    const bool add = GetBoolean(KanalAnz);
    const bool rst = GetBoolean(KanalAnz + 1);
    if (rst && AddAlt && !add)
        zeileAnhaengen();
    // Acts on the fall of "/RST", not on its low level, so a held reset empties or changes the
    // file once.
    if (!rst && rst != RST_Alt) {
        if (Overwrite) {
            if (!Datei.isEmpty())
                dateiLeeren();
        } else {
            Reset();
        }
    }
    // Stored also while "/RST" is low: an "|Add" that falls during the reset is used up and yields
    // no line afterwards.
    AddAlt = add;
    RST_Alt = rst;
}

void TBTMesswertRecorder::AssignFormatToAllChannels(const TFormat& F)
{
    const TFormat kopie = F; // F may be one of the formats
    for (int32_t i = 0; i < KanalAnz; ++i)
        Formate[size_t(i)].assign(kopie);
}

void TBTMesswertRecorder::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // The count comes before the formats because it tells ReadFromStream how many follow; both
    // methods have to keep the same field order.
    w.WriteInteger(KanalAnz);
    w.WriteString(DateiPraefix);
    w.WriteBoolean(Datum);
    w.WriteBoolean(Zeit);
    w.WriteBoolean(Overwrite);
    for (int32_t i = 0; i < KanalAnz; ++i)
        Formate[size_t(i)].WriteToStream(w);
}

void TBTMesswertRecorder::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    const int32_t n = r.ReadInteger();
    // Refused rather than clamped: the count sets how many formats are read, so a changed one
    // would leave the reader at the wrong place in the record.
    if (n < 1 || n > MaxKanaele)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Kanäle (%1)").arg(n));
    PinAnzahlPruefen(*this, n + 2, 0);
    KanalAnz = n;
    DateiPraefix = r.ReadString();
    Datum = r.ReadBoolean();
    Zeit = r.ReadBoolean();
    Overwrite = r.ReadBoolean();
    if (Version >= 40)
        for (int32_t i = 0; i < KanalAnz; ++i)
            Formate[size_t(i)].ReadFromStream(r, Version);
    ErsetzeEingangsnamen();
}

int32_t TBTMesswertRecorder::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    TPropSheet& s = dlg.Sheet();
    const bool einstellbar = !SimLaeuft && !CompiledFlag;
    if (einstellbar)
        s.AddSpinProp(SprachText("Kanäle", "Channels", "Canaux"), &KanalAnz, 1, MaxKanaele, 64);
    // A new prefix counts from the next Reset, which builds Datei from it; until then recording
    // stays with its file.
    s.AddEditProp(SprachText("Dateipräfix", "File prefix", "Fichier préfixe"), &DateiPraefix, 0, 120);
    s.AddCheckProp(SprachText("Datei überschreiben", "Overwrite file", "Ré-écriture fichier"), &Overwrite);
    s.AddCheckProp(SprachText("Zeit aufzeichnen", "Record time", "Enregistre heure"), &Zeit);
    s.AddCheckProp(SprachText("Datum aufzeichnen", "Record date", "Enregistre date"), &Datum);
    s.AddCaptionProp(Translate(QStringLiteral("Format")));
    std::vector<TFormatProp*> zeilen;
    const QString kanal = SprachText("Kanal", "Channel", "Canal") + QLatin1Char(' ');
    for (int32_t i = 0; i < KanalAnz; ++i) {
        TFormatProp* z = s.AddFormatProp(kanal + QString::number(i + 1), &Formate[size_t(i)]);
        // The callback reaches the other rows through zeilen, which is complete by the time the
        // dialog is shown. Existing editors are told that the formats behind them changed.
        z->OnAssignToAllChannels = [this, &zeilen](TFormat& f) {
            AssignFormatToAllChannels(f);
            for (TFormatProp* zeile : zeilen)
                if (zeile->Editor)
                    zeile->Editor->PropValueChanged();
        };
        zeilen.push_back(z);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // The spin row writes straight into KanalAnz; this call makes pins and names follow, whatever
    // the dialog returned.
    SetKanalAnz(KanalAnz);
    return ergebnis;
}

QString TBTMesswertRecorder::HintText() const
{
    const QString h = TGrundBT::HintText();
    return DateiPraefix.isEmpty() ? h : h + QStringLiteral("\r\"") + DateiPraefix + QLatin1Char('"');
}

void TBTMesswertRecorder::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int mx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int my = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, *this, 36, mx - 38, my - 32, SprachIndex == 0 ? QStringLiteral("MWR") : QStringLiteral("REC"));
}
