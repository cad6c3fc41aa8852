/*
 * Starts programs, opens documents and addresses, and sends numbered commands to a sound
 * generator, all driven by circuit inputs. The two start components act when their trigger falls,
 * found by comparing it with E_Alt, and then check the verb, the window state and the target in
 * that order. Programs go to QProcess without a shell, while documents, folders and addresses go
 * through the replaceable SystemOeffnen; refusals end in a warning. The message component reacts
 * to a changed value instead and keeps its socket open between calls.
 */
#include "components/system/systemaufruf.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbauteil.h"
#include "core/bauteilhilfen.h"
#include "core/dienste.h"
#include "core/sharedhelpers.h"
#include "components/system/systemton.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Holds the path set by SetTonrixSocketPfad; empty means the default place. Being a local static
// it is built on first use, whatever the start-up order of other static objects.
QString& aufrufSocketPfad()
{
    static QString pfad;
    return pfad;
}

// Shown once per run by the program; silent without a window.
void aufrufWarnung(const QString& Text)
{
    if (const auto& w = Dienste().Hardware().Warnung)
        w(QStringLiteral("Tessel"), Text);
}

// An empty verb counts as open, because records before version 6 carry none and a text pin may be
// empty. Blanks and case are ignored: " Open " passes, "PRINT" does not.
bool aufrufIstOffen(const QString& Verb)
{
    const QString v = Verb.trimmed();
    return v.isEmpty() || v.compare(QLatin1String("OPEN"), Qt::CaseInsensitive) == 0;
}

void aufrufVerbMelden(const QString& Verb)
{
    aufrufWarnung(SprachText("Die Aktion \"%1\" wird hier nicht ausgeführt.",
                             "The action \"%1\" is not carried out here.",
                             "L'action « %1 » n'est pas exécutée ici.")
                      .arg(Verb.trimmed()));
}

// Only a notice: unlike a refused verb, the callers go on after it and still start the program.
void aufrufFensterMelden()
{
    aufrufWarnung(SprachText("Der Fensterzustand eines gestarteten Programms wird hier nicht gesetzt.",
                             "The window state of a started program is not set here.",
                             "L'état de fenêtre d'un programme lancé n'est pas réglé ici."));
}

// A program given by absolute path, with its parameters split as a command line would be (quotes
// group, no shell).
void aufrufProgrammStarten(const QString& Programm, const QString& Parameter, const QString& Ordner)
{
    // The started program runs on by itself and is not waited for. With an empty Ordner it
    // inherits the working folder of this process.
    if (!QProcess::startDetached(Programm, ArgumenteTeilen(Parameter), Ordner))
        aufrufWarnung(SprachText("\"%1\" konnte nicht gestartet werden.", "\"%1\" could not be started.",
                                 "Impossible de lancer « %1 ».")
                          .arg(Programm));
}

void aufrufNichtGefunden(const QString& Datei)
{
    aufrufWarnung(SprachText("\"%1\" wurde nicht gefunden.", "\"%1\" was not found.", "« %1 » introuvable.")
                      .arg(Datei));
}

// The path must be absolute so that neither the working folder nor PATH decides what runs.
// isFile() is needed because folders usually carry the execute permission too.
bool aufrufIstProgramm(const QFileInfo& f) { return f.isAbsolute() && f.isFile() && f.isExecutable(); }

void aufrufLautsprecherOderX(QPainter& aCanvas, const TIOBauteil& B)
{
    SymbolText(aCanvas, B, 40, LogikMitteX(B) - 10, LogikMitteY(B) - 34, QStringLiteral("X"));
}

} // namespace

// Both start components test this before calling it, since calling an empty std::function throws.
std::function<bool(const QUrl&)> SystemOeffnen = [](const QUrl& u) { return QDesktopServices::openUrl(u); };

bool IstOeffenbareAdresse(const QString& Text)
{
    // Strict mode rejects malformed text; the tolerant default would try to repair it and accept
    // more.
    const QUrl u(Text.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString s = u.scheme().toLower();
    // A mailto address has no host, its recipient stands in the path. A bare "mailto:" is
    // therefore refused.
    if (s == QLatin1String("mailto"))
        return !u.path().isEmpty();
    // Any other scheme, "file" among them, ends here as false, and so does a web address without a
    // host.
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

// Walks the text once with two states: quote holds the sign that opened a group, or null outside
// one, and inArg tells that an argument has begun. For example a "b c"d '' gives three arguments:
// a, then b cd, then an empty one.
QStringList ArgumenteTeilen(const QString& Parameter)
{
    QStringList liste;
    QString arg;
    // Needed beside arg, because a pair of quotes with nothing between them is an argument while a
    // run of blanks is not; arg is empty in both cases.
    bool inArg = false;
    QChar quote;
    for (const QChar c : Parameter) {
        if (!quote.isNull()) {
            // Only the sign that opened the group closes it, so an apostrophe inside double quotes
            // is kept as text.
            if (c == quote)
                quote = QChar();
            else
                arg += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            inArg = true;
        } else if (c.isSpace()) {
            if (inArg)
                liste << arg;
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it to push it out; this also takes a group that was
    // never closed.
    if (inArg)
        liste << arg;
    return liste;
}

void AlteProgrammZeileTeilen(const QString& Text, QString& Datei, QString& Param)
{
    // Without a quote the whole text is the file. Otherwise, for "ab" -x the last quote is at
    // index 3: mid(1, 2) gives ab, and mid(5) skips the quote and the blank and gives -x, at most
    // 255 characters.
    const qsizetype q = Text.lastIndexOf(QLatin1Char('"'));
    if (q < 0) {
        Datei = Text;
        Param.clear();
        return;
    }
    Datei = Text.mid(1, q - 1);
    Param = Text.mid(q + 2, 255);
}

// --- TBTEXE ---

TBTEXE::TBTEXE()
{
    SetKlassenName(QStringLiteral("TBTEXE"));
    Praefix = QStringLiteral("EXE");
    HasteDialog = true;
    HelpContext = 18555;
    BauteilVersion = 6;
    SetEingangsAnz(1);
}

QString TBTEXE::BiboName() const { return SprachText("Programm starten", "Execute", "Exécuter"); }

void TBTEXE::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|E");
}

void TBTEXE::Reset()
{
    // Forgets a high level from the last run; otherwise a run that begins with a low input would
    // count as a fall and start the program.
    E_Alt = false;
    TGrundBT::Reset();
}

void TBTEXE::Simuliere()
{
    const bool jetzt = GetBoolean(0);
    const bool faellt = E_Alt && !jetzt;
    // Stored before any return, so one fall is handled once, even when it leads to a refusal.
    E_Alt = jetzt;
    if (!faellt || Datei.isEmpty())
        return;
    if (!aufrufIstOffen(ActionString)) {
        aufrufVerbMelden(ActionString);
        return;
    }
    // Records before version 5 load as maximized, so they show this notice at a fall and then
    // start all the same.
    if (WindowState != wsNormal)
        aufrufFensterMelden();
    // The file was chosen in the dialog: a program starts with its parameters, a document or a
    // folder goes to the desktop's handler.
    const QFileInfo f(Datei);
    // A relative name is refused even if such a file exists, as it would depend on the working
    // folder. Param is used only in the program branch below; a document or folder is opened
    // without it.
    if (!f.isAbsolute() || !f.exists())
        aufrufNichtGefunden(Datei);
    else if (aufrufIstProgramm(f))
        aufrufProgrammStarten(f.absoluteFilePath(), Param, QString());
    else if (SystemOeffnen)
        SystemOeffnen(QUrl::fromLocalFile(f.absoluteFilePath()));
}

void TBTEXE::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aufrufLautsprecherOderX(aCanvas, *this);
}

QString TBTEXE::HintText() const
{
    const QString h = TGrundBT::HintText();
    return Datei.isEmpty() ? h : h + QLatin1Char('\r') + QFileInfo(Datei).fileName();
}

void TBTEXE::WriteToStream(TWriter& w)
{
    // Set before the base class writes, because ReadFromStream consults BauteilVersion after the
    // base part to decide which fields follow. A change of the fields below needs a new number and
    // a matching branch there.
    BauteilVersion = 6;
    TGrundBT::WriteToStream(w);
    w.WriteString(Datei);
    w.WriteString(Param);
    w.WriteInteger(WindowState);
    w.WriteString(ActionString);
}

void TBTEXE::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
    // Three layouts exist: below 5 one combined text and no window state, at 5 file, parameters
    // and window state, from 6 on the verb as well. The fields must be read in exactly the order
    // they were written.
    if (BauteilVersion < 5) {
        QString d;
        AlteProgrammZeileTeilen(r.ReadString(), d, Param);
        Datei = FindDataFile(d);
        WindowState = wsMaximized;
        ActionString.clear();
    } else {
        Datei = FindDataFile(r.ReadString());
        Param = r.ReadString();
        const int32_t ws = r.ReadInteger();
        // Keeps WindowState within 0 to 2; a record holding 3, for instance, is rejected as a
        // whole.
        if (ws < wsNormal || ws > wsMaximized)
            throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
        WindowState = ws;
        ActionString = BauteilVersion >= 6 ? r.ReadString() : QString();
    }
    // From here on the component has the current layout, whatever version it was read from.
    BauteilVersion = 6;
}

int32_t TBTEXE::ShowDlg()
{
    // The list shows maximized first; the record keeps normal, minimized, maximized.
    static constexpr int32_t zuZustand[3] = {wsMaximized, wsNormal, wsMinimized};
    // Inverse of zuZustand: maximized gives entry 0, minimized 2 and normal 1. Both must be
    // changed together.
    int32_t eintrag = WindowState == wsMaximized ? 0 : WindowState == wsMinimized ? 2 : 1;
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    TPropSheet& s = dlg.Sheet();
    const QString filter = Translate(QStringLiteral("Datei")) + QStringLiteral(" (*.*)|*.*");
    s.AddFileProp(Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.*]"), &Datei, 0, 300, filter, QString());
    s.AddFileProp(Translate(QStringLiteral("Parameter")), &Param, 0, 300, filter, QString());
    s.AddComboProp(Translate(QStringLiteral("Fenster")), &eintrag,
                   {Translate(QStringLiteral("Maximiert")), Translate(QStringLiteral("Normal")),
                    Translate(QStringLiteral("Minimiert"))},
                   80);
    s.AddEditComboProp(Translate(QStringLiteral("Aktion")), &ActionString,
                       {QStringLiteral("OPEN"), QStringLiteral("PRINT"), QStringLiteral("EXPLORE")}, 80);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // The entry is taken over only when the dialog returns 1, and the range test guards the array
    // index.
    if (ergebnis == 1 && eintrag >= 0 && eintrag < 3)
        WindowState = zuZustand[eintrag];
    return ergebnis;
}

// --- TBTEXEPARAM ---

TBTEXEPARAM::TBTEXEPARAM()
{
    SetKlassenName(QStringLiteral("TBTEXEPARAM"));
    Praefix = QStringLiteral("EXEC");
    HelpContext = 18555;
    SetEingangsAnz(6);
    FestePins = true;
}

QString TBTEXEPARAM::BiboName() const { return QStringLiteral("ShellExecute"); }

void TBTEXEPARAM::ErsetzeEingangsnamen()
{
    // The order is the pin order that Simuliere relies on: 0 program, 1 parameters, 2 working
    // folder, 3 verb, 4 window state, 5 trigger.
    static const char* const namen[] = {"$PRG", "$PAR", "$DIR", "$ACT", "WS", "|E"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTEXEPARAM::Reset()
{
    E_Alt = false;
    TGrundBT::Reset();
}

// The text pins are read only at the moment the trigger falls, so their texts must be in place by
// then. An empty program text is passed over without a warning.
void TBTEXEPARAM::Simuliere()
{
    const bool jetzt = GetBoolean(5);
    const bool faellt = E_Alt && !jetzt;
    E_Alt = jetzt;
    if (!faellt)
        return;
    const QString programm = GetString(0).trimmed();
    if (programm.isEmpty())
        return;
    if (const QString verb = GetString(3); !aufrufIstOffen(verb)) {
        aufrufVerbMelden(verb);
        return;
    }
    // Hidden (0, an open pin), normal, shown and default need nothing; the rest has no meaning.
    if (const long ws = std::lrint(static_cast<double>(GetExtended(4))); ws != 0 && ws != 1 && ws != 5 && ws != 10)
        aufrufFensterMelden();
    // A text from the circuit is never executed as a command: only a program named by its absolute
    // path starts, and only web and mail addresses go to the desktop's handler.
    if (IstOeffenbareAdresse(programm)) {
        // An address takes neither parameters nor a folder; pins 1 and 2 are ignored here.
        if (SystemOeffnen)
            SystemOeffnen(QUrl(programm));
        return;
    }
    // Stricter than TBTEXE, whose file comes from its settings: documents, folders and relative
    // names coming from a pin end in the warning.
    const QFileInfo f(programm);
    if (!aufrufIstProgramm(f)) {
        aufrufWarnung(SprachText("Gestartet werden nur Programme mit vollständigem Pfad und http-, https- oder "
                                 "mailto-Adressen, nicht \"%1\".",
                                 "Only programs given by their full path and http, https or mailto addresses "
                                 "are started, not \"%1\".",
                                 "Seuls les programmes avec leur chemin complet et les adresses http, https ou "
                                 "mailto sont lancés, pas « %1 ».")
                          .arg(programm));
        return;
    }
    aufrufProgrammStarten(f.absoluteFilePath(), GetString(1), GetString(2).trimmed());
}

void TBTEXEPARAM::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aufrufLautsprecherOderX(aCanvas, *this);
}

// --- TBtSendMessage ---

QString TonrixSocketPfad()
{
    // The order is the path set by hand, then the user's runtime folder, then the home folder when
    // the system names no runtime folder.
    if (!aufrufSocketPfad().isEmpty())
        return aufrufSocketPfad();
    QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty())
        ordner = QDir::homePath();
    return ordner + QStringLiteral("/tessel-tonrix");
}

void SetTonrixSocketPfad(const QString& Pfad) { aufrufSocketPfad() = Pfad; }

QStringList SendMessageFunktionen()
{
    // The position of a text is the code that is stored and sent: the default wParam of 33 is
    // "Power On/Off". Inserting or moving an entry would change what existing projects send.
    const QString l = Translate(QStringLiteral("Links"));
    const QString r = Translate(QStringLiteral("Rechts"));
    const QString f = QStringLiteral("Freq. ");
    const QString v = QStringLiteral("Vol. ");
    return {f + l + " +", f + l + " -", f + r + " +", f + r + " -", f + l + " +1Hz", f + l + " -1Hz",
            f + r + " +1Hz", f + r + " -1Hz", f + l + "=" + r, v + l + " +", v + l + " -", v + r + " +",
            v + r + " -", v + l + " +0,1%", v + l + " -0,1%", v + r + " +0,1%", v + r + " -0,1%",
            v + l + "=" + r, l + "  0dB", l + " -3dB", l + " -6dB", l + " -10dB", l + " -20dB", l + " -30dB",
            "Mute " + l, r + "  0dB", r + " -3dB", r + " -6dB", r + " -10dB", r + " -20dB", r + " -30dB",
            "Mute " + r, "dB " + l + "=" + r, QStringLiteral("Power On/Off"), QStringLiteral("Mod. Start"),
            QStringLiteral("Mod. Stop"), QStringLiteral("Mod. Loop"), QStringLiteral("Mod. FM"),
            QStringLiteral("Mod. AM"), QStringLiteral("Mod. Noise"), f + l, f + r, v + l, v + r,
            "Phase " + l + "/" + r, QStringLiteral("LFO Mode"), QStringLiteral("LFO Duration"),
            QStringLiteral("Mod. Freq. Max."), QStringLiteral("Mod. Freq. Min."), QStringLiteral("Mod. AM %"),
            "Freq. Mode " + l, "Freq. Mode " + r, "Wave " + l, "Wave " + r};
}

TBtSendMessage::TBtSendMessage()
{
    SetKlassenName(QStringLiteral("TBtSendMessage"));
    Praefix = QStringLiteral("ZK");
    HasteDialog = true;
    HelpContext = 18565;
    SetEingangsAnz(1);
}

TBtSendMessage::~TBtSendMessage()
{
    if (fSocket >= 0)
        ::close(fSocket);
}

QString TBtSendMessage::BiboName() const { return QStringLiteral("Tonrix 2.0\rmessage"); }

void TBtSendMessage::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("E");
}

void TBtSendMessage::Reset()
{
    // Makes the first evaluation after a reset send even an input of 0. The socket is left alone,
    // so a connection lasts over several runs.
    E_Alt = -30000;
    TGrundBT::Reset();
}

void TBtSendMessage::Simuliere()
{
    const long double e = GetExtended(0);
    if (e == E_Alt)
        return;
    // Stored before the range test, so a value out of range is dropped once and the return to a
    // valid one counts as a change.
    E_Alt = e;
    // Written as a negation so that NaN, for which both comparisons are false, is dropped too.
    if (!(e < 65535 && e > -65535))
        return;
    // Rounds to the nearest whole number. The comparison above uses the unrounded value, so a step
    // from 2.3 to 2.4 sends 2 again.
    const int32_t wert = static_cast<int32_t>(std::lrint(static_cast<double>(e)));
    unsigned char nachricht[12];
    // Each number is cut into bytes from the lowest up, independent of the machine's byte order:
    // 0x0400 becomes 00 04 00 00, and a value of -1 becomes four bytes FF.
    const uint32_t teile[3] = {TonrixNachricht, wParam, static_cast<uint32_t>(wert)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            nachricht[i * 4 + b] = static_cast<unsigned char>(teile[i] >> (8 * b));
    // Never waits: a missing receiver or a full socket drops the message, as a missing window did.
    // A receiver that went away is looked for once more.
    for (int versuch = 0; versuch < 2; ++versuch) {
        if (fSocket < 0) {
            const QByteArray pfad = QFile::encodeName(TonrixSocketPfad());
            sockaddr_un adr{};
            adr.sun_family = AF_UNIX;
            // Leaves room for the closing zero, which comes from the zeroed adr; a longer path
            // would overrun sun_path in the copy below.
            if (pfad.size() >= qsizetype(sizeof(adr.sun_path)))
                return;
            std::memcpy(adr.sun_path, pfad.constData(), size_t(pfad.size()));
            // Non-blocking from the start, so connect cannot hold up the simulation either.
            // SOCK_CLOEXEC keeps the descriptor out of programs started from here.
            fSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fSocket < 0)
                return;
            if (::connect(fSocket, reinterpret_cast<sockaddr*>(&adr), sizeof(adr)) != 0) {
                ::close(fSocket);
                // Marks the socket as gone, so the next message connects anew and the destructor
                // does not close the number a second time.
                fSocket = -1;
                return;
            }
        }
        // MSG_NOSIGNAL turns a vanished receiver into an error result; without it SIGPIPE could
        // end the whole program.
        const ssize_t n = ::send(fSocket, nachricht, sizeof(nachricht), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == ssize_t(sizeof(nachricht)))
            return;
        // errno must be read before close(), which may overwrite it.
        const bool voll = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        ::close(fSocket); // a partial message would shift every later one
        fSocket = -1;
        // A full socket or a partial send drops the message. Only another error, such as a
        // receiver that has gone, leads to the second attempt.
        if (voll || n >= 0)
            return;
    }
}

void TBtSendMessage::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SystemLautsprecher(aCanvas, *this);
}

QString TBtSendMessage::HintText() const
{
    return TGrundBT::HintText() + QStringLiteral("\rMSG = ") + QString::number(wParam);
}

void TBtSendMessage::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // Low byte first, as ReadFromStream puts it together: 300 is written as 44, 1.
    const unsigned char b[2] = {static_cast<unsigned char>(wParam & 0xFF), static_cast<unsigned char>(wParam >> 8)};
    w.Write(b, 2);
}

void TBtSendMessage::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
    unsigned char b[2];
    r.Read(b, 2);
    wParam = static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t TBtSendMessage::ShowDlg()
{
    const QStringList texte = SendMessageFunktionen();
    QStringList zeilen;
    // The number in front of each text is the wParam value it stands for.
    for (qsizetype i = 0; i < texte.size(); ++i)
        zeilen << QString::number(i) + QStringLiteral(" - ") + texte[i];
    int32_t code = wParam;
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Funktion")) + QStringLiteral(" [wparam]"), &code, zeilen, 160);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (ergebnis == 1 && code >= 0 && code < zeilen.size())
        wParam = static_cast<uint16_t>(code);
    return ergebnis;
}
