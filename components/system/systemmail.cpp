/*
 * Sends an e-mail when the trigger input falls, without holding up the simulation. SendItNow
 * builds the job from settings and pins on the calling thread and moves it into the queue of a
 * worker thread, which assembles and transfers it. Queue, report list and state flags are shared
 * under one mutex, while the cancel flag is atomic because a running transfer holds no lock. The
 * password is kept in the secret store under server and login, and the project record holds only
 * an empty text in its place.
 */
#include "components/system/systemmail.h"
#include "core/benoetigtedateien.h"

#include "base/geheimzeile.h"
#include "base/netz/netzfehler.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbauteil.h"
#include "core/bauteilhilfen.h"
#include "core/dienste.h"
#include "platform/curlsession.h"
#include "platform/secretstore.h"

#include <QFileInfo>
#include <QPainter>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace {

QString& mailCaDatei()
{
    static QString d;
    return d;
}

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
// the same key. Storing, loading and BenoetigteDateien must all use this form.
QString mailSchluessel(const QString& Host, const QString& Login) { return Host + QLatin1Char('\n') + Login; }

// Also reached from the worker through FehlerMelden, so the Warnung callback can run on that
// thread.
void mailWarnung(const QString& Text)
{
    if (const auto& w = Dienste().Hardware().Warnung)
        w(QStringLiteral("@mail"), Text);
}

} // namespace

void SetMailCaDatei(const QString& Datei) { mailCaDatei() = Datei; }
QString MailCaDatei() { return mailCaDatei(); }

// The component's worker: owns the transfer handle, sends the queued messages in order, and
// reports each kind of failure once.
class TMailVersand {
public:
    // Carries its own copies of everything to be sent, so the worker never reads the component's
    // fields while the user or the simulation changes them.
    struct TAuftrag {
        platform::SmtpJob Job;
        platform::MailContent Inhalt;
    };

    TMailVersand() : fThread([this] { Laufen(); }) {}
    ~TMailVersand()
    {
        {
            // The flags are set under the lock so that the worker cannot miss them between testing
            // its condition and going to sleep. Messages still waiting are dropped, and fAbbruch
            // ends a running transfer so that join() need not wait for its full length.
            std::lock_guard lock(fMutex);
            fEnde = true;
            fAbbruch = true;
        }
        fWecken.notify_all();
        fThread.join();
    }

    // Returns false when MaxWartend messages are waiting, and A is then left unmoved. The message
    // being sent no longer counts, as the worker has already taken it out.
    bool Einreihen(TAuftrag&& A)
    {
        {
            std::lock_guard lock(fMutex);
            if (fWartend.size() >= size_t(TBTEmailSenden::MaxWartend))
                return false;
            fWartend.push_back(std::move(A));
        }
        fWecken.notify_all();
        return true;
    }

    bool WarteBisLeer(int ms)
    {
        std::unique_lock lock(fMutex);
        // fAktiv is needed because a message leaves the queue before it is sent. True means that
        // nothing is left to do, not that the sending succeeded; false means the time ran out.
        return fLeer.wait_for(lock, std::chrono::milliseconds(ms), [this] { return fWartend.empty() && !fAktiv; });
    }

    void FehlerMelden(const QString& Art, const QString& Text)
    {
        {
            std::lock_guard lock(fMutex);
            // insert() tells whether the kind is new. The list lives as long as the worker, so a
            // kind is not reported again in a later run either.
            if (!fGemeldet.insert(Art).second)
                return;
        }
        // Called after the lock is released, so a slow message window does not block the queue.
        mailWarnung(Text);
    }

private:
    void Laufen()
    {
        platform::CurlSession sitzung; // created and used on this thread only
        sitzung.setCancelFlag(&fAbbruch);
        std::unique_lock lock(fMutex);
        for (;;) {
            fWecken.wait(lock, [this] { return fEnde || !fWartend.empty(); });
            // Tested before the queue, so that ending wins over messages still waiting.
            if (fEnde)
                return;
            TAuftrag a = std::move(fWartend.front());
            fWartend.pop_front();
            // Set under the same lock as the removal; otherwise WarteBisLeer could see an empty
            // queue and take the worker for idle.
            fAktiv = true;
            // The lock is open during the transfer so that the simulation can go on queueing.
            // Senden also needs it open, since FehlerMelden takes the same mutex.
            lock.unlock();
            Senden(sitzung, a);
            lock.lock();
            fAktiv = false;
            if (fWartend.empty())
                fLeer.notify_all();
        }
    }

    void Senden(platform::CurlSession& Sitzung, TAuftrag& A)
    {
        QStringList fehlend;
        // Assembled here so that this work is done on the worker and not in the simulation. An
        // unreadable attachment is reported under its own name, and the mail still goes out.
        A.Job.message = platform::buildMailMessage(A.Inhalt, &fehlend);
        for (const QString& f : fehlend)
            FehlerMelden(QStringLiteral("anhang:") + f,
                         SprachText("Anhang \"%1\" nicht lesbar.", "Attachment \"%1\" could not be read.",
                                    "Pièce jointe « %1 » illisible.")
                             .arg(f));
        Sitzung.setExtraCaFile(MailCaDatei());
        const platform::CurlResult r = Sitzung.sendMail(A.Job);
        // A transfer cancelled by the destructor is no failure. The others are grouped by result
        // code, so repeated failures with the same code give one message.
        if (!r.ok && !fAbbruch)
            FehlerMelden(QString::number(r.code),
                         SprachText("E-Mail an %1 nicht gesendet: %2", "E-mail to %1 not sent: %2",
                                    "E-mail à %1 non envoyé : %2")
                             .arg(A.Job.host, UebertragungsFehlerGrund(r)));
    }

    std::mutex fMutex;
    std::condition_variable fWecken;
    std::condition_variable fLeer;
    std::deque<TAuftrag> fWartend;
    std::set<QString> fGemeldet;
    bool fEnde = false;
    bool fAktiv = false;
    std::atomic<bool> fAbbruch{false};
    // Must stay the last member: the thread starts while the constructor initialises it and at
    // once uses all the members above.
    std::thread fThread;
};

TBTEmailSenden::TBTEmailSenden()
{
    SetKlassenName(QStringLiteral("TBTEmailSenden"));
    Praefix = QStringLiteral("@mail");
    HasteDialog = true;
    HelpContext = 18567;
    SetEingangsAnz(4);
}

// The worker is stopped (a transfer under way is cancelled) and joined before the component goes.
TBTEmailSenden::~TBTEmailSenden() = default;

QString TBTEmailSenden::BiboName() const { return QStringLiteral("@mail"); }

void TBTEmailSenden::ErsetzeEingangsnamen()
{
    static const char* const feste[] = {"|SND", "$TO", "$SUB"};
    // Input 3 becomes "$P1", input 4 "$P2" and so on; FillMessage counts on the same offset.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i < 3 ? QString::fromLatin1(feste[i]) : QStringLiteral("$P%1").arg(i - 2);
}

void TBTEmailSenden::PasswortSetzen(const QString& Passwort)
{
    fPasswort = Passwort;
    // With neither server nor login there is no key to find it under again, so the password stays
    // in memory only.
    if (!Host.isEmpty() || !Login.isEmpty())
        platform::storeSecret(QStringLiteral("smtp"), mailSchluessel(Host, Login), Passwort);
}

QString TBTEmailSenden::Passwort() const
{
    // The copy in memory wins; the store is asked only when that is empty, as after loading a
    // project.
    return fPasswort.isEmpty() ? platform::loadSecret(QStringLiteral("smtp"), mailSchluessel(Host, Login)) : fPasswort;
}

// Joins the settings with the texts on the pins, the fixed recipients first. It returns false only
// for a line break, and N is then only partly filled.
bool TBTEmailSenden::FillMessage(TNachricht& N, QString* Grund) const
{
    N = TNachricht{};
    N.Absender = FromAddress;
    N.AbsenderName = getName();
    for (const QString& z : EmpfaengerStrings)
        if (const QString a = z.trimmed(); !a.isEmpty())
            N.Empfaenger << a;
    const QString an = GetString(1).trimmed();
    const QString betreff = GetString(2);
    // A line break would let a pin's text add header lines or protocol commands.
    const auto umbruch = [](const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); };
    // The recipient text was trimmed before, so a break at its ends does no harm; the subject is
    // tested as it stands.
    if (umbruch(an) || umbruch(betreff)) {
        if (Grund)
            *Grund = SprachText("Empfänger oder Betreff enthält einen Zeilenumbruch; die E-Mail wird nicht gesendet.",
                                "A recipient or the subject holds a line break; the e-mail is not sent.",
                                "Un destinataire ou l'objet contient un saut de ligne ; l'e-mail n'est pas envoyé.");
        return false;
    }
    // Splitting gives an empty last piece for "a;b;" and for an open pin; the test in the loop
    // skips it, so the first gives a and b and the second nobody.
    const QStringList teile = an.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < teile.size(); ++i)
        if (i + 1 < teile.size() || !teile[i].isEmpty())
            N.Empfaenger << teile[i];
    N.Betreff = betreff;
    const int32_t n = EingangsAnz() - 3;
    // Taken by value, so the replacing works on a copy and the placeholders in BodyStrings remain
    // for the next mail.
    for (QString zeile : BodyStrings) {
        // From the highest number down, so "$P12" is taken before "$P1" could match its start.
        for (int32_t k = n; k >= 1; --k)
            zeile.replace(QStringLiteral("$P%1").arg(k), GetString(k + 2));
        N.Text << zeile;
    }
    // Names that are no existing file are left out without a message. A file that becomes
    // unreadable after this is reported by the worker.
    for (const QString& a : AttachmentStrings)
        if (QFileInfo(a).isFile())
            N.Anhaenge << a;
    return true;
}

void TBTEmailSenden::SendItNow()
{
    TNachricht n;
    QString grund;
    if (!FillMessage(n, &grund)) {
        mailWarnung(grund);
        return;
    }
    TMailVersand::TAuftrag a;
    a.Job.host = Host;
    a.Job.port = Port;
    a.Job.user = Login;
    a.Job.password = Passwort();
    a.Job.requireTls = SendMode == 1;
    a.Job.heloName = QStringLiteral("Tessel");
    a.Job.from = n.Absender;
    a.Job.recipients = n.Empfaenger;
    a.Inhalt = {n.Absender, n.AbsenderName, n.Empfaenger, n.Betreff, n.Text, n.Anhaenge};
    // The thread is created with the first mail, so a component that never sends has none.
    if (!fVersand)
        fVersand = std::make_unique<TMailVersand>();
    if (!fVersand->Einreihen(std::move(a)))
        fVersand->FehlerMelden(QStringLiteral("voll"),
                               SprachText("Zu viele E-Mails warten; weitere werden verworfen.",
                                          "Too many e-mails are waiting; further ones are dropped.",
                                          "Trop d'e-mails en attente ; les suivants sont abandonnés."));
}

// Without a worker nothing was ever queued, which counts as finished.
bool TBTEmailSenden::WarteBisVersendet(int ms) { return !fVersand || fVersand->WarteBisLeer(ms); }

// The rising edge only stores the level; the falling one sends.
void TBTEmailSenden::Simuliere()
{
    const bool jetzt = GetBoolean(0);
    if (jetzt == CLKAlt)
        return;
    CLKAlt = jetzt;
    if (!jetzt)
        SendItNow();
}

void TBTEmailSenden::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 38));
    aCanvas.setPen(SymbolFarbe(*this));
    const int mx = LogikMitteX(*this);
    const int top = LogikMitteY(*this) - 24;
    aCanvas.drawText(QRect(mx - 200, top, 400, 60), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("@mail"));
    aCanvas.restore();
}

void TBTEmailSenden::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(Host);
    w.WriteInteger(Port);
    w.WriteString(Login);
    w.WriteString(QString()); // the password is kept apart from the project
    w.WriteString(FromAddress);
    // Each list is written as its count and then its texts. This order must match the three reads
    // in ReadFromStream.
    for (const QStringList* l : {&BodyStrings, &AttachmentStrings, &EmpfaengerStrings}) {
        w.WriteInteger(int32_t(l->size()));
        for (const QString& s : *l)
            w.WriteString(s);
    }
    w.WriteInteger(SendMode);
}

void TBTEmailSenden::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The limits are the three fixed inputs plus 1 to 20 text inputs, the same range the dialog
    // offers.
    EingangsAnzahlPruefen(*this, 4, 23);
    if (!A_Pin.empty())
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    Host = r.ReadString();
    Port = r.ReadInteger();
    Login = r.ReadString();
    const QString altesPasswort = r.ReadString();
    FromAddress = r.ReadString();
    const auto liste = [&r](QStringList& l) {
        const int32_t n = r.ReadInteger();
        if (n < 0)
            throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
        // The count comes from the file and is checked before the loop relies on it.
        r.CheckCount(n);
        l.clear();
        for (int32_t i = 0; i < n; ++i)
            l << r.ReadString();
    };
    liste(BodyStrings);
    liste(AttachmentStrings);
    // Cleared even when the record is too old to hold the list, so no recipients of an earlier
    // state remain.
    EmpfaengerStrings.clear();
    if (Version > 41)
        liste(EmpfaengerStrings);
    // Records of version 45 and below have no such field and get TLS.
    SendMode = 1;
    if (Version > 45) {
        SendMode = r.ReadInteger();
        if (SendMode != 0 && SendMode != 1)
            throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    }
    // A password an older project held in clear moves to the kept passwords.
    fPasswort.clear();
    // Must come after Host and Login are read, because they form the key it is stored under.
    if (!altesPasswort.isEmpty())
        PasswortSetzen(altesPasswort);
}

int32_t TBTEmailSenden::ShowDlg()
{
    int32_t eingaenge = EingangsAnz() - 3;
    QString port = QString::number(Port);
    QString passwort = Passwort();
    // The dialog rows work on Host and Login themselves, so the old values are kept for the
    // comparison at the end.
    const QString altHost = Host;
    const QString altLogin = Login;
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    TPropSheet& s = dlg.Sheet();
    s.AddSpinProp(Translate(QStringLiteral("Eingänge")), &eingaenge, 1, 20, 64);
    s.AddCaptionProp(QStringLiteral("SMTP"));
    s.AddEditProp(QStringLiteral("Server"), &Host, 0, 220);
    s.AddEditProp(QStringLiteral("Port"), &port, 0, 64);
    s.AddComboProp(Translate(QStringLiteral("Verschlüsselung")), &SendMode, {QStringLiteral("---"), QStringLiteral("TLS")}, 64);
    s.AddCaptionProp(QStringLiteral("ACCOUNT"));
    s.AddEditProp(QStringLiteral("Login name"), &Login, 0, 220);
    AddSecretEditProp(s, QStringLiteral("Password"), &passwort, 0, 220, QChar(164));
    s.AddEditProp(QStringLiteral("Email address"), &FromAddress, 0, 220);
    s.AddCaptionProp(QStringLiteral("MESSAGE"));
    s.AddMemoProp(Translate(QStringLiteral("Empfänger")), &EmpfaengerStrings, 220, 50);
    s.AddMemoProp(Translate(QStringLiteral("Text")), &BodyStrings, 220, 150);
    s.AddMemoProp(QStringLiteral("Attachments"), &AttachmentStrings, 220, 50);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (ergebnis == 1) {
        SetEingangsAnz(eingaenge + 3);
        ErsetzeEingangsnamen();
        bool ok = false;
        const int32_t p = port.trimmed().toInt(&ok);
        // Text that is no number from 1 to 65535 leaves the old port in place.
        if (ok && p > 0 && p < 65536)
            Port = p;
        // A changed server or login needs storing even with the same password, since the key has
        // changed with it.
        if (Host != altHost || Login != altLogin || passwort != Passwort())
            PasswortSetzen(passwort);
    }
    return ergebnis;
}

namespace {

// The password is not in the project file: the program gets it kept as here. The mail
// libraries are the system's own and go nowhere.
void mailBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    const auto& m = static_cast<const TBTEmailSenden&>(B);
    // May come from memory or from the store; when neither holds one, no entry is added.
    const QString passwort = m.Passwort();
    if (!passwort.isEmpty())
        D.Geheimnisse.push_back({QStringLiteral("smtp"), mailSchluessel(m.Host, m.Login), passwort});
}


} // namespace

void TBTEmailSenden::BenoetigteDateien(TBenoetigteDateien& D) const { mailBenoetigt(*this, D); }
