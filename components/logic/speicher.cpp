#include "components/logic/speicher.h"
#include "base/dateifehler.h"
#include "core/benoetigtedateien.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

namespace {

TSpeicherEditor& speicherEditor()
{
    static TSpeicherEditor e;
    return e;
}

// The value of an upper-case hexadecimal digit, -1 for anything else.
inline int speicherHexZiffer(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void SetSpeicherEditor(TSpeicherEditor Editor) { speicherEditor() = std::move(Editor); }

int32_t SpeicherDateiLesen(const QString& Datei, uint8_t* Daten, int32_t ByteAnz)
{
    ByteAnz = std::clamp(ByteAnz, 0, SpeicherMaxBytes);
    std::fill(Daten, Daten + ByteAnz, uint8_t(0));
    if (Datei.isEmpty())
        return 0;
    const QString pfad = FindDataFile(platform::nativePath(Datei));
    // Only a plain file: a device or a pipe named here could block the run or never end.
    if (!QFileInfo(pfad).isFile())
        return 0;
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A pair counts only when both digits stand side by side in one line; a line end is never a
    // digit, so reading in blocks with the pending first digit carried over gives the same pairs.
    int32_t n = 0;
    int hoch = -1; // the first digit of a pair, waiting for its second
    char block[65536];
    while (n < ByteAnz) {
        const qint64 gelesen = f.read(block, sizeof block);
        if (gelesen <= 0)
            break;
        for (qint64 i = 0; i < gelesen && n < ByteAnz; ++i) {
            const int z = speicherHexZiffer(block[i]);
            if (hoch < 0) {
                hoch = z;
            } else {
                if (z >= 0)
                    Daten[n++] = uint8_t(hoch << 4 | z);
                hoch = -1;
            }
        }
    }
    return n;
}

bool SpeicherDateiSchreiben(const QString& Pfad, const uint8_t* Daten, int32_t ByteAnz, QString* Fehler)
{
    static const char ziffern[] = "0123456789ABCDEF";
    ByteAnz = std::clamp(ByteAnz, 0, SpeicherMaxBytes);
    QByteArray text(qsizetype(ByteAnz) * 4, Qt::Uninitialized);
    char* p = text.data();
    for (int32_t i = 0; i < ByteAnz; ++i) {
        *p++ = ziffern[Daten[i] >> 4];
        *p++ = ziffern[Daten[i] & 15];
        *p++ = '\r';
        *p++ = '\n';
    }
    if (!SpeicherZielErlaubt(Pfad, Fehler))
        return false;
    QSaveFile f(Pfad);
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit())
        return true;
    if (Fehler)
        *Fehler = SprachText("Datei kann nicht gespeichert werden: ", "File cannot be saved: ",
                             "Impossible d'enregistrer le fichier : ") +
                  QDir::toNativeSeparators(Pfad) + QStringLiteral(" (") + DateiFehlerGrund(f) + QLatin1Char(')');
    return false;
}

// --- TBTSpeicher ---

TBTSpeicher::TBTSpeicher(const char* Klasse, int32_t ExtraEingaenge, int32_t Hilfe)
    : fExtraEingaenge(ExtraEingaenge), fKlasse(Klasse)
{
    SetKlassenName(QString::fromLatin1(Klasse));
    FrontplattenTyp.clear();
    Praefix = BiboName();
    HasteDialog = true;
    HelpContext = Hilfe;
}

QString TBTSpeicher::BiboName() const { return QString::fromLatin1(fExtraEingaenge ? "RAM" : "ROM"); }

void TBTSpeicher::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, BiboName(), Qt::black);
}

int32_t TBTSpeicher::ShowDlg()
{
    const TSpeicherEditor& e = speicherEditor();
    return e ? e(*this) : 2;
}

QString TBTSpeicher::HintText() const
{
    QString s = TGrundBT::HintText() + QLatin1Char('\r') + QString::number(int32_t(Groesse()) + 1) +
                QLatin1String(" Bytes");
    if (AutoLoad) {
        const qsizetype schnitt = std::max(Datei.lastIndexOf(QLatin1Char('/')), Datei.lastIndexOf(QLatin1Char('\\')));
        const QString name = Datei.mid(schnitt + 1);
        if (!name.isEmpty())
            s += QLatin1Char('\r') + name;
    }
    return s;
}

void TBTSpeicher::Reset()
{
    DAlt = -1;
    // An empty name reads nothing: the content is left zero, as for a file that cannot be read.
    if (AutoLoad)
        SpeicherDateiLesen(Datei, Data.data(), int32_t(Groesse()) + 1);
}

void TBTSpeicher::ErsetzeAusgangsnamen()
{
    // Output k is bit 7 - k: drawn from the top D0 ... D7.
    for (int32_t i = 0; i < AusgangsAnz(); ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("D%1").arg(AusgangsAnz() - 1 - i);
}

void TBTSpeicher::PruefeGroesse() const
{
    if (EingangsAnz() >= MinEingaenge() && EingangsAnz() <= MaxEingaenge() && AusgangsAnz() == 8)
        return;
    throw EReadError(QStringLiteral("%1: %2 Eingänge und %3 Ausgänge statt %4 bis %5 und 8")
                         .arg(QString::fromLatin1(fKlasse))
                         .arg(EingangsAnz())
                         .arg(AusgangsAnz())
                         .arg(MinEingaenge())
                         .arg(MaxEingaenge()));
}

void TBTSpeicher::SchreibeInhalt(TWriter& w) const { w.Write(Data.data(), int32_t(Groesse()) + 1); }

void TBTSpeicher::LeseInhalt(TReader& r)
{
    const int32_t n = int32_t(Groesse()) + 1;
    r.Read(Data.data(), n);
    std::fill(Data.begin() + n, Data.end(), uint8_t(0));
}

// --- TBTRAM ---

// The pins are made here, where the labels of this class are the ones written.
TBTRAM::TBTRAM() : TBTSpeicher("TBTRAM", 9, 18385)
{
    SetEingangsAnz(17);
    SetAusgangsAnz(8);
}

void TBTRAM::ErsetzeEingangsnamen()
{
    const int32_t n = AdressBits();
    for (int32_t i = 0; i < EingangsAnz(); ++i)
        E_Pin[size_t(i)]->Text = i < n       ? QStringLiteral("A%1").arg(i)
                                 : i < n + 8 ? QStringLiteral("Di%1").arg(i - n)
                                             : QStringLiteral("|R/W");
}

void TBTRAM::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteBoolean(AutoLoad);
    w.WriteString(Datei);
    SchreibeInhalt(w);
}

void TBTRAM::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PruefeGroesse();
    if (Version > 1) {
        AutoLoad = r.ReadBoolean();
        Datei = r.ReadString();
        LeseInhalt(r);
    } else {
        AutoLoad = false;
        Datei.clear();
        Data.fill(0);
    }
    HexEditMode = THexEditMode::Hex;
}

void TBTRAM::Simuliere()
{
    const int32_t n = AdressBits();
    const bool rw = GetBoolean(n + 8);
    // Masked, so no pin count set from code can address past the 64 KB.
    const uint32_t adresse = LogikLeseWort(*this, 0, n) & 0xFFFFu;
    if (rw)
        Zeige(Data[adresse]);
    else if (RWAlt)
        Data[adresse] = uint8_t(LogikLeseWort(*this, n, 8));
    RWAlt = rw;
}

void TBTRAM::Reset()
{
    TBTSpeicher::Reset();
    RWAlt = false;
}

// --- TBTROM ---

TBTROM::TBTROM() : TBTSpeicher("TBTROM", 0, 18390)
{
    SetEingangsAnz(10);
    SetAusgangsAnz(8);
}

void TBTROM::ErsetzeEingangsnamen()
{
    for (int32_t i = 0; i < EingangsAnz(); ++i)
        E_Pin[size_t(i)]->Text = QStringLiteral("A%1").arg(i);
}

void TBTROM::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    SchreibeInhalt(w);
    w.WriteBoolean(AutoLoad);
    w.WriteString(Datei);
}

void TBTROM::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PruefeGroesse();
    LeseInhalt(r);
    if (Version > 1) {
        AutoLoad = r.ReadBoolean();
        Datei = r.ReadString();
    }
    HexEditMode = THexEditMode::Hex;
}

void TBTROM::Simuliere() { Zeige(Data[LogikLeseWort(*this, 0, EingangsAnz()) & 0xFFFFu]); }

namespace {

// Only a memory that loads its file at the start reads it.
void speicherBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    const auto& s = static_cast<const TBTSpeicher&>(B);
    if (s.AutoLoad && !s.Datei.isEmpty())
        D.Datei(FindDataFile(platform::nativePath(s.Datei)));
}


} // namespace

void TBTSpeicher::BenoetigteDateien(TBenoetigteDateien& D) const { speicherBenoetigt(*this, D); }
