/*
 * Connects a circuit with files: one component delivers a byte per clock, one appends a byte per
 * clock, and one delivers the text line whose number is at its input. The two byte components
 * compare the clock with its previous level, act on edges only and close the file after each
 * transfer. They keep the resolved path in fNativ, so the folder search is not repeated at each
 * clock; Reset, the dialog and loading a record clear it. The line reader instead takes the whole
 * file into FileStrings at Reset and then only picks from that list.
 */
#include "components/system/dateibauteile.h"
#include "core/benoetigtedateien.h"

#include "base/dateifehler.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbauteil.h"
#include "core/bauteilhilfen.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file name without its folder, for hints.
QString dateiBtName(const QString& Datei)
{
    QString s = Datei;
    // Both separators are made equal first, so "Data\Bytes.txt" gives "Bytes.txt". Without a
    // separator lastIndexOf returns -1 and the whole name remains.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

QString dateiBtHint(const QString& Geerbt, const QString& Datei)
{
    return Datei.isEmpty() ? Geerbt : Geerbt + QLatin1Char('\r') + dateiBtName(Datei);
}

void dateiBtSymbol(QPainter& aCanvas, const TIOBauteil& B, const char* Text)
{
    SymbolText(aCanvas, B, 40, LogikMitteX(B) - 20, LogikMitteY(B) - 34, QLatin1String(Text));
}

// The dialog of all three: the file row and the options. Returns the modal result.
int32_t dateiBtDialog(TIOBauteil& B, QString& Datei, bool Speichern)
{
    TBauteilDialog dlg(B, B.getName());
    const QString datei = Translate(QStringLiteral("Datei"));
    const QString filter = datei + QStringLiteral(" (*.*)|*.*");
    if (Speichern)
        dlg.Sheet().AddSaveFileProp(datei + QStringLiteral(" [*.*]"), &Datei, 255, 250, filter, QString());
    else
        dlg.Sheet().AddFileProp(datei + QStringLiteral(" [*.*]"), &Datei, 255, 250, filter, QString());
    dlg.Optionen();
    return dlg.Zeigen();
}

// The path as the bytes that open expects, in the encoding of the system's file names.
QByteArray dateiBtNativ(const QString& Pfad) { return QFile::encodeName(platform::nativePath(Pfad)); }

int dateiBtOeffne(const QByteArray& Pfad, int Flags)
{
    // A call interrupted by a signal is repeated. O_CLOEXEC keeps the descriptor out of started
    // programs, and the mode 0666 matters only with O_CREAT, where the umask reduces it.
    int fd;
    do
        fd = ::open(Pfad.constData(), Flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void dateiBtSchliesse(int& Fd)
{
    // Takes the descriptor by reference and sets it to -1, so closing twice does nothing and
    // cannot hit a number that was given out again meanwhile.
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

} // namespace

// --- TBTFileRead ---

TBTFileRead::TBTFileRead()
    : Datei(AddBackslash(ProgrammPfad) + QStringLiteral("Data\\Bytes.txt"))
{
    SetKlassenName(QStringLiteral("TBTFileRead"));
    Praefix = QStringLiteral("FileRead");
    HasteDialog = true;
    HelpContext = 18585;
    SetEingangsAnz(2);
    SetAusgangsAnz(9);
}

TBTFileRead::~TBTFileRead() { CloseFile(); }

QString TBTFileRead::BiboName() const
{
    return SprachText("Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets");
}

void TBTFileRead::ErsetzeEingangsnamen()
{
    if (E_Pin.size() == 2) {
        E_Pin[0]->Text = QStringLiteral("|CLK");
        E_Pin[1]->Text = QStringLiteral("/RST");
    }
}

void TBTFileRead::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() != 9)
        return;
    for (int32_t i = 0; i < 8; ++i)
        Ausgang(i).Text = QStringLiteral("D%1").arg(i);
    Ausgang(8).Text = QStringLiteral("/EOF");
}

void TBTFileRead::OpenFile()
{
    CloseFile();
    if (fNativ.isEmpty()) { // once per run: the lookup is string and folder work
        // The path found replaces Datei, so the hint, the dialog and the record show it from then
        // on.
        Datei = FindDataFile(Datei);
        fNativ = dateiBtNativ(Datei);
        // fFd stays -1, which FileEOF reports as the end and ReadFile answers with 0.
        if (fNativ.isEmpty())
            return;
    }
    fFd = dateiBtOeffne(fNativ, O_RDONLY);
}

void TBTFileRead::CloseFile() { dateiBtSchliesse(fFd); }

uint8_t TBTFileRead::ReadFile()
{
    if (fFd < 0)
        return 0;
    unsigned char b = 0;
    ssize_t n;
    // The position is kept in BytesRead and not in the descriptor, because the file is opened anew
    // for each byte.
    do
        n = ::pread(fFd, &b, 1, off_t(BytesRead));
    while (n < 0 && errno == EINTR);
    // At the end or on an error the position stays where it is, so a byte added to the file later
    // is still read.
    if (n != 1)
        return 0;
    ++BytesRead;
    return b;
}

int64_t TBTFileRead::FileLen() const
{
    // The size is asked for at each call, so a file that grows during the run is read further.
    struct stat st {};
    if (fFd < 0 || ::fstat(fFd, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

bool TBTFileRead::FileEOF() const { return fFd < 0 || int64_t(BytesRead) >= FileLen(); }

void TBTFileRead::Simuliere()
{
    // A falling clock edge reads a byte if "/RST" is high; a rising edge only looks at "/RST".
    // Without an edge nothing happens, so a change of "/RST" alone waits for the next rising edge.
    const bool clk = GetBoolean(0);
    if (clk == CLK_Alt)
        return;
    const bool rst = GetBoolean(1);
    if (!clk) {
        if (rst) {
            OpenFile();
            // The end is tested before the read: the last byte still comes with "/EOF" high.
            const bool ende = FileEOF();
            // With a file of two bytes, the first and second falling edges deliver them with
            // "/EOF" high; the third finds BytesRead at 2, pulls "/EOF" low and sets the data to
            // 0.
            SetBoolean(8, !ende);
            const uint8_t b = ReadFile();
            for (int32_t i = 0; i < 8; ++i)
                SetBoolean(i, !ende && (b >> i) & 1);
            CloseFile();
        }
    } else if (rst != RST_Alt) {
        if (!rst) { // rewind
            for (int32_t i = 0; i < 8; ++i)
                SetBoolean(i, false);
            CloseFile();
            // The next falling edge with "/RST" high starts at the first byte again. "/EOF" keeps
            // its level until then.
            BytesRead = 0;
        }
        RST_Alt = rst;
    }
    CLK_Alt = clk;
}

void TBTFileRead::Reset()
{
    for (int32_t i = 0; i < 8; ++i)
        SetBoolean(i, false);
    // With these start values a clock that is high in the first pass counts as a rising edge, and
    // a low "/RST" at that edge as newly low.
    CLK_Alt = false;
    RST_Alt = true;
    BytesRead = 0;
    CloseFile();
    // Makes the next run search for the file again.
    fNativ.clear();
}

void TBTFileRead::SimulationStop() { CloseFile(); }

void TBTFileRead::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(Datei);
}

void TBTFileRead::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // Simuliere uses inputs 0 and 1 and outputs 0 to 8 without testing that they exist.
    PinAnzahlPruefen(*this, 2, 9);
    Datei = r.ReadString();
    fNativ.clear();
}

int32_t TBTFileRead::ShowDlg()
{
    const int32_t ergebnis = dateiBtDialog(*this, Datei, false);
    // A changed name takes effect at the next falling clock edge; the read position is kept.
    CloseFile();
    fNativ.clear();
    return ergebnis;
}

QString TBTFileRead::HintText() const { return dateiBtHint(TGrundBT::HintText(), Datei); }

void TBTFileRead::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    dateiBtSymbol(aCanvas, *this, "RD");
}

// --- TBTFileWrite ---

TBTFileWrite::TBTFileWrite() : Datei(QStringLiteral("DATA\\BYTES.TXT"))
{
    SetKlassenName(QStringLiteral("TBTFileWrite"));
    Praefix = QStringLiteral("FileWrite");
    HasteDialog = true;
    HelpContext = 18590;
    SetEingangsAnz(10);
}

TBTFileWrite::~TBTFileWrite() { CloseFile(); }

QString TBTFileWrite::BiboName() const
{
    return SprachText("Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier");
}

void TBTFileWrite::ErsetzeEingangsnamen()
{
    if (E_Pin.size() != 10)
        return;
    for (size_t i = 0; i < 8; ++i)
        E_Pin[i]->Text = QStringLiteral("D%1").arg(i);
    E_Pin[8]->Text = QStringLiteral("|CLK");
    E_Pin[9]->Text = QStringLiteral("/RST");
}

bool TBTFileWrite::PfadFinden()
{
    // Found earlier in this run, so neither the search nor the warning below is repeated.
    if (!fNativ.isEmpty())
        return true;
    if (Datei.isEmpty())
        return false;
    const QString nativ = platform::nativePath(Datei);
    const QFileInfo info(nativ);
    // A full path in an existing folder is taken as it stands, even if the file is not there yet,
    // since opening creates it.
    if (info.isRelative() || !info.absoluteDir().exists()) {
        // An existing file is preferred. If there is none, only the bare name is kept and placed
        // by DatenDatei, so "DATA\BYTES.TXT" becomes a path for "BYTES.TXT".
        QString gefunden = FindDataFile(Datei);
        if (!QFileInfo(gefunden).isFile())
            gefunden = DatenDatei(dateiBtName(Datei));
        if (gefunden.isEmpty())
            return false;
        // A relative name belongs in the data folders; a full path the user chose does not.
        if (!info.isRelative())
            IOWarnung(getName(), SprachText("Der Ordner von \"%1\" existiert nicht. Die Bytes werden nach \"%2\" geschrieben.",
                                            "The folder of \"%1\" does not exist. The bytes are written to \"%2\".",
                                            "Le dossier de \"%1\" n´existe pas. Les octets sont écrits dans \"%2\".")
                                     .arg(nativ, QDir::toNativeSeparators(gefunden)));
        // Replaced only after the warning, and from here on also the name in the hint and the
        // record.
        Datei = gefunden;
    }
    fNativ = dateiBtNativ(Datei);
    return !fNativ.isEmpty();
}

void TBTFileWrite::fehlerMelden(const QString& Text)
{
    // The file is opened again for each byte, so without this flag a file that cannot be written
    // would warn at every clock. Reset allows the next warning.
    if (fGemeldet)
        return;
    fGemeldet = true;
    IOWarnung(getName(), Text);
}

void TBTFileWrite::OpenFile()
{
    CloseFile();
    if (!PfadFinden())
        return;
    // O_APPEND puts each write at the end, so reopening for every byte continues the file, and
    // existing content stays until "/RST" empties it.
    fFd = dateiBtOeffne(fNativ, O_WRONLY | O_CREAT | O_APPEND);
    if (fFd < 0)
        fehlerMelden(SprachText("Datei kann nicht geschrieben werden: ", "File cannot be written: ",
                                "Impossible d'écrire le fichier : ") +
                     QDir::toNativeSeparators(Datei) + QStringLiteral(" (") + SystemFehlerGrund(errno) +
                     QLatin1Char(')'));
}

void TBTFileWrite::NewFile()
{
    CloseFile();
    if (!PfadFinden())
        return;
    // This open only empties the file; the descriptor used for writing comes from OpenFile. If it
    // fails, closing -1 does nothing and OpenFile meets and reports the same obstacle.
    int fd = dateiBtOeffne(fNativ, O_WRONLY | O_CREAT | O_TRUNC);
    dateiBtSchliesse(fd);
    OpenFile();
}

void TBTFileWrite::WriteByte(uint8_t b)
{
    if (fFd < 0)
        return;
    ssize_t n;
    do
        n = ::write(fFd, &b, 1);
    while (n < 0 && errno == EINTR);
}

void TBTFileWrite::CloseFile() { dateiBtSchliesse(fFd); }

void TBTFileWrite::Simuliere()
{
    // The falling edge samples "/RST", the rising edge writes the data inputs. RST is a member
    // because the rising edge uses the level taken at the last falling one.
    const bool clk = GetBoolean(8);
    if (clk == CLK_Alt)
        return;
    if (!clk) {
        RST = GetBoolean(9);
        if (RST != RST_Alt) {
            if (!RST) // newly low at a falling edge: the file starts empty
                NewFile();
            RST_Alt = RST;
        }
    } else if (RST) {
        // D0 is the lowest bit: with only D0 and D3 high the byte is 1 + 8 = 9.
        uint8_t b = 0;
        for (int32_t i = 0; i < 8; ++i)
            if (GetBoolean(i))
                b |= uint8_t(1u << i);
        // After NewFile the file is still open and the first byte uses that descriptor; later
        // bytes find it closed.
        if (fFd < 0)
            OpenFile();
        WriteByte(b);
        CloseFile();
    }
    CLK_Alt = clk;
}

void TBTFileWrite::Reset()
{
    fGemeldet = false;
    CLK_Alt = false;
    RST_Alt = true;
    // Lets a rising edge write before any falling edge has sampled "/RST". As the old clock level
    // is low, a clock that is high in the first pass already writes a byte.
    RST = true;
    CloseFile();
    fNativ.clear();
}

void TBTFileWrite::SimulationStop() { CloseFile(); }

void TBTFileWrite::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(Datei);
}

void TBTFileWrite::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 10, 0);
    Datei = r.ReadString();
    fNativ.clear();
}

int32_t TBTFileWrite::ShowDlg()
{
    const int32_t ergebnis = dateiBtDialog(*this, Datei, true);
    // The new name is resolved and opened at the next write.
    CloseFile();
    fNativ.clear();
    return ergebnis;
}

QString TBTFileWrite::HintText() const { return dateiBtHint(TGrundBT::HintText(), Datei); }

void TBTFileWrite::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    dateiBtSymbol(aCanvas, *this, "WR");
}

// --- TBTFileReadLine ---

QStringList TextDateiZeilen(const QByteArray& Bytes)
{
    QString text;
    const auto* u = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qsizetype n = Bytes.size();
    // A byte order mark decides the encoding: three bytes for UTF-8, two for UTF-16 in either byte
    // order. Without one the bytes are read as ANSI. The mark is cut off so that it does not end
    // up in the first line.
    if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        text = QString::fromUtf8(Bytes.constData() + 3, n - 3);
    } else if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        QStringDecoder d(u[0] == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = d.decode(QByteArrayView(Bytes).sliced(2));
    } else {
        text = platform::fromAnsi(Bytes);
    }
    QStringList zeilen;
    qsizetype anfang = 0;
    const qsizetype laenge = text.size();
    // CR, LF and CR LF each end one line, so "a", CR LF, "b", LF, LF, "c" gives the four lines
    // "a", "b", "" and "c".
    for (qsizetype i = 0; i < laenge; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        zeilen << text.mid(anfang, i - anfang);
        if (c == QLatin1Char('\r') && i + 1 < laenge && text[i + 1] == QLatin1Char('\n'))
            ++i;
        anfang = i + 1;
    }
    // Text after the last break is a line too, but a break at the very end adds no empty one: "a"
    // and LF give a single line.
    if (anfang < laenge)
        zeilen << text.mid(anfang);
    return zeilen;
}

TBTFileReadLine::TBTFileReadLine()
    : Datei(AddBackslash(ProgrammPfad) + QStringLiteral("Data\\Lines.txt"))
{
    SetKlassenName(QStringLiteral("TBTFileReadLine"));
    Praefix = QStringLiteral("RDLN");
    HasteDialog = true;
    HelpContext = 18591;
    SetEingangsAnz(2);
    SetAusgangsAnz(2);
}

QString TBTFileReadLine::BiboName() const
{
    return SprachText("Datei\rReadLine", "File\rReadLine", "Fichier\rReadLine");
}

void TBTFileReadLine::ErsetzeEingangsnamen()
{
    if (E_Pin.size() == 2) {
        E_Pin[0]->Text = QStringLiteral("i");
        E_Pin[1]->Text = QStringLiteral("|RST");
    }
}

void TBTFileReadLine::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() == 2) {
        Ausgang(0).Text = QStringLiteral("$LN");
        Ausgang(1).Text = QStringLiteral("/EOF");
    }
}

void TBTFileReadLine::Reset()
{
    FileStrings.clear();
    LineNoAlt = -1;
    const QString pfad = platform::nativePath(FindDataFile(Datei));
    const QFileInfo info(pfad);
    // The list stays empty, and every line number then reads as past the end.
    if (pfad.isEmpty() || !info.exists())
        return;
    QFile f(pfad);
    // A file too large to be a list of lines is refused rather than read into memory.
    if (info.size() > MaxDateiGroesse || !f.open(QIODevice::ReadOnly)) {
        FileStrings << QStringLiteral("Failed to read file!");
        return;
    }
    // One byte more than allowed is requested, so a file that grew after the size test is noticed.
    const QByteArray bytes = f.read(MaxDateiGroesse + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > MaxDateiGroesse) {
        FileStrings << QStringLiteral("Failed to read file!");
        return;
    }
    FileStrings = TextDateiZeilen(bytes);
}

void TBTFileReadLine::Simuliere()
{
    const bool rst = GetBoolean(1);
    if (rst != RST_Alt) {
        RST_Alt = rst;
        // A falling "|RST" reads the file again. Because Reset also clears the line memory, the
        // selected line of the new content goes out in this same pass.
        if (!rst)
            Reset();
    }
    // Halves to the even neighbour; what no line number can be reads as none.
    const long double x = std::nearbyint(GetExtended(0));
    const int32_t nr = (x >= -1.0L && x < 2147483647.0L) ? int32_t(x) : -2;
    if (nr == LineNoAlt)
        return;
    // Lines count from 0, so a file of three lines answers to 0, 1 and 2; other numbers give an
    // empty text and "/EOF" low.
    if (nr < 0 || nr >= FileStrings.size()) {
        SetBoolean(1, false);
        SetString(0, QString());
    } else {
        SetBoolean(1, true);
        SetString(0, FileStrings[nr]);
    }
    LineNoAlt = nr;
}

void TBTFileReadLine::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(Datei);
}

void TBTFileReadLine::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 2, 2);
    Datei = r.ReadString();
}

// A changed name is read at the next Reset; until then the lines already loaded stay in use.
int32_t TBTFileReadLine::ShowDlg() { return dateiBtDialog(*this, Datei, false); }

QString TBTFileReadLine::HintText() const { return dateiBtHint(TGrundBT::HintText(), Datei); }

void TBTFileReadLine::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    dateiBtSymbol(aCanvas, *this, "RD");
}

namespace {

void dateiLeserBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    // The cast is unchecked, so B must be a TBTFileRead; the caller below passes itself.
    const QString& datei = static_cast<const TBTFileRead&>(B).Datei;
    if (!datei.isEmpty())
        D.Datei(FindDataFile(datei));
}

void zeilenLeserBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    // Resolves the name in the same way as Reset, so the file listed is the one that Reset opens.
    const QString& datei = static_cast<const TBTFileReadLine&>(B).Datei;
    if (!datei.isEmpty())
        D.Datei(platform::nativePath(FindDataFile(datei)));
}


} // namespace

void TBTFileRead::BenoetigteDateien(TBenoetigteDateien& D) const { dateiLeserBenoetigt(*this, D); }

void TBTFileReadLine::BenoetigteDateien(TBenoetigteDateien& D) const { zeilenLeserBenoetigt(*this, D); }
