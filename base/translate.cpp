/*
 * Turns German texts into the current language by three routes that share SprachIndex. Translate
 * looks a text up in a table, which InitTranslations fills from the built-in rows and
 * AddTranslation extends. SprachText picks among texts the caller supplies and needs no table.
 * Texts requested through Qt go to translators installed on the application object: one answers
 * from the tables here, the other holds Qt's own translation file and is exchanged by
 * QtTexteLaden.
 */
#include "base/translate.h"

#include "base/sprachlocale.h"
#include "base/translationtable.h"
#include "platform/inifile.h"
#include "platform/systemgrund.h"
#include "platform/winpath.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <vector>

// Read anew at each lookup, so a change applies to the next text asked for; texts already handed
// out stay as they are. ReadLanguageIndex returns the stored setting without assigning it here.
uint8_t SprachIndex = 0;

namespace {

struct TranslateTable {
    std::vector<TTranslation> rows;
    // Holds positions rather than pointers, because rows may move in memory when the vector grows.
    QHash<QString, qsizetype> index; // German key -> first row with that key
};

// Null until the first row is added or InitTranslations runs, and again after FreeTranslations;
// TranslationsExist reports just this.
std::unique_ptr<TranslateTable> translateList;

// The messages of the lower layers (the library loader), which ask Qt's translation with their
// German text in the context "Tessel". German | English | French, as the table.
constexpr TTranslationText plattformTexte[] = {
    {"Die Bibliothek \"%1\" konnte nicht geladen werden: %2", "The library \"%1\" could not be loaded: %2",
     "La bibliothèque « %1 » n´a pas pu être chargée : %2"},
    {"Sie wurde in keinem der Bibliotheksordner gefunden (%1).", "It was found in none of the library folders (%1).",
     "Elle n´a été trouvée dans aucun des dossiers de bibliothèques (%1)."},
    {"keine Ordner eingestellt", "no folders set", "aucun dossier défini"},
    {"Die Bibliothek \"%1\" wurde in keinem der Bibliotheksordner gefunden (%2).",
     "The library \"%1\" was found in none of the library folders (%2).",
     "La bibliothèque « %1 » n´a été trouvée dans aucun des dossiers de bibliothèques (%2)."},
    {"Herstellerbibliothek geladen: %1", "Vendor library loaded: %1", "Bibliothèque du fabricant chargée : %1"},
    {"Der Bibliothek \"%1\" fehlt der Einsprungpunkt %2.", "The library \"%1\" lacks the entry point %2.",
     "Il manque à la bibliothèque « %1 » le point d´entrée %2."},
    {"Die Bibliothek \"%1\" wird nicht geladen: nur Bibliotheken mit absolutem Pfad sind erlaubt.",
     "The library \"%1\" is not loaded: only libraries with an absolute path are allowed.",
     "La bibliothèque « %1 » n´est pas chargée : seules les bibliothèques avec un chemin absolu sont permises."},
    {"\"%1\" ist kein absoluter Pfad.", "\"%1\" is no absolute path.", "« %1 » n´est pas un chemin absolu."},
    {"Die Datei \"%1\" konnte nicht gelesen werden: %2", "The file \"%1\" could not be read: %2",
     "Le fichier « %1 » n´a pas pu être lu : %2"},
    {"Die Datei \"%1\" konnte nicht geschrieben werden: %2", "The file \"%1\" could not be written: %2",
     "Le fichier « %1 » n´a pas pu être écrit : %2"},
    {"Die Datei \"%1\" wird nicht geschrieben, weil sie nicht gelesen werden konnte.",
     "The file \"%1\" is not written because it could not be read.",
     "Le fichier « %1 » n´est pas écrit parce qu´il n´a pas pu être lu."},
    {"Lesefehler", "Read error", "Erreur de lecture"},
    {"Schreibfehler", "Write error", "Erreur d'écriture"},
    {"Die Schlüsseldatei \"%1\" kann nicht geschrieben werden: %2", "The key file \"%1\" cannot be written: %2",
     "Le fichier de clé « %1 » ne peut pas être écrit : %2"},
    {"Die Schlüsseldatei \"%1\" wird nicht verwendet: %2", "The key file \"%1\" is not used: %2",
     "Le fichier de clé « %1 » n´est pas utilisé : %2"},
    {"sie gehört einem anderen Benutzer", "it belongs to another user", "il appartient à un autre utilisateur"},
    {"andere Benutzer haben Zugriff darauf", "other users have access to it", "d´autres utilisateurs y ont accès"},
    {"ihr Inhalt ist kein Schlüssel", "its content is no key", "son contenu n´est pas une clé"},
    {"Das Tongerät meldet den Fehler %1.", "The sound device reports the error %1.", "Le périphérique audio signale l´erreur %1."},
    {"Der MIDI-Sequenzer meldet den Fehler %1.", "The MIDI sequencer reports the error %1.", "Le séquenceur MIDI signale l´erreur %1."},
    {"Das USB-Gerät meldet den Fehler %1.", "The USB device reports the error %1.", "Le périphérique USB signale l´erreur %1."},
};

// Answers the context "Tessel" in the current language. Nothing for German or a text without a
// row: Qt then keeps the German.
class TTabellenUebersetzer : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator without a loaded file counts as empty. This one loads none but does have
    // texts, so it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The null string, not merely an empty one, tells Qt to go on to the next translator and
        // finally to the source text. Texts of other contexts, such as those of Qt's widgets, pass
        // through here this way.
        if (SprachIndex == 0 || !source || qstrcmp(context, "Tessel") != 0)
            return QString();
        // Compares the UTF-8 bytes exactly, so the German text in a row must match the one in the
        // calling code character for character, placeholders included.
        for (const TTranslationText& t : plattformTexte)
            if (qstrcmp(t.de, source) == 0)
                return QString::fromUtf8(SprachIndex == 1 ? t.uk : t.fr);
        // System reasons come from the platform layer's own rows, with German in column 0, English
        // in 1 and French in 2; an index above 2 reads as French.
        for (const platform::SystemGrundZeile& z : platform::systemGruende())
            if (qstrcmp(z.text[0], source) == 0)
                return QString::fromUtf8(z.text[SprachIndex == 1 ? 1 : 2]);
        return QString();
    }
};

// Once there is an application object to hold it.
void tabellenUebersetzerInstallieren()
{
    // The application object owns the translator and deletes it at its end. The QPointer then
    // turns null, so a later application object gets a new one instead of a dangling pointer being
    // taken for installed.
    static QPointer<TTabellenUebersetzer> installiert;
    // Without an application object nothing happens and nothing is remembered, so a later call can
    // still install it. That is why both InitTranslations and QtTexteLaden call this.
    if (installiert || !QCoreApplication::instance())
        return;
    installiert = new TTabellenUebersetzer(QCoreApplication::instance());
    QCoreApplication::installTranslator(installiert);
}

} // namespace

uint8_t ReadLanguageIndex()
{
    const platform::IniFile ini(platform::resolveWinPath(platform::programDir(), QStringLiteral("SPRACHE.INI")));
    // Only the low byte counts: 258 gives 2 and 256 gives 0. Values from 3 to 255 are passed on
    // unchanged, and the lookups treat them as French.
    return static_cast<uint8_t>(ini.readInteger(QStringLiteral("Sprache"), QStringLiteral("Sprache"), 0) & 0xFF);
}

void InitTranslations()
{
    // Comes before the early return, so a call made once the application object exists installs
    // the translator even if the table was built earlier.
    tabellenUebersetzerInstallieren();
    if (translateList)
        return;
    translateList = std::make_unique<TranslateTable>();
    // Both sizes are known beforehand, so filling the table needs no repeated growing.
    translateList->rows.reserve(BuiltinTranslationCount);
    translateList->index.reserve(qsizetype(BuiltinTranslationCount));
    for (std::size_t i = 0; i < BuiltinTranslationCount; ++i) {
        const TTranslationText& t = BuiltinTranslations[i];
        AddTranslation(QString::fromUtf8(t.de), QString::fromUtf8(t.uk), QString::fromUtf8(t.fr));
    }
}

void FreeTranslations()
{
    translateList.reset();
}

bool TranslationsExist()
{
    return translateList != nullptr;
}

// The row is always appended, but a German key that is already known keeps pointing to its first
// row. A second row with the same key therefore raises TranslationCount without changing what
// Translate returns.
void AddTranslation(const QString& de, const QString& uk, const QString& fr)
{
    // Forms that open without the main window may add rows before anything built the table.
    if (!translateList)
        translateList = std::make_unique<TranslateTable>();
    TranslateTable& table = *translateList;
    table.rows.push_back(TTranslation{de, uk, fr, 0});
    if (!table.index.contains(de))
        table.index.insert(de, qsizetype(table.rows.size() - 1));
}

int TranslationCount()
{
    return translateList ? int(translateList->rows.size()) : 0;
}

// Finds the row by its German key and returns the column of the current language. The result is
// the stored text, so line breaks of the argument that were replaced for the search do not come
// back.
QString Translate(const QString& text)
{
    if (translateList) {
        const TranslateTable& table = *translateList;
        // Texts with line breaks are stored with blanks; only those pay for a copy.
        QHash<QString, qsizetype>::const_iterator it;
        if (text.contains(QLatin1Char('\r'))) {
            QString key = text;
            // Only the carriage return becomes a blank: "A\rB" is looked up as "A B", while a line
            // feed stays in the key.
            key.replace(QLatin1Char('\r'), QLatin1Char(' '));
            it = table.index.constFind(key);
        } else {
            it = table.index.constFind(text);
        }
        if (it != table.index.cend()) {
            const TTranslation& row = table.rows[std::size_t(*it)];
            // A language index beyond French (a stray byte in SPRACHE.INI) reads as French
            // rather than marking every text of the program.
            switch (std::min<uint8_t>(SprachIndex, 2)) {
            case 0: return row.DEString;
            case 1: return row.UKString;
            default: return row.FRString;
            }
        }
    }
    return QLatin1String("??? <") + text + QLatin1Char('>');
}

QString SprachText(const char* de, const char* en, const char* fr)
{
    switch (std::min<uint8_t>(SprachIndex, 2)) {
    case 1:
        return QString::fromUtf8(en);
    case 2:
        return QString::fromUtf8(fr);
    default:
        return QString::fromUtf8(de);
    }
}

QString SprachZahlText(const QString& Text)
{
    if (SprachIndex != 1)
        return Text;
    QString r = Text;
    // Starts at the second character and stops before the last, so both neighbours exist; texts
    // shorter than three characters skip the loop. "10,0 V" becomes "10.0 V", but the comma in "1,
    // 2" stays because a blank follows it.
    for (qsizetype i = 1; i + 1 < r.size(); ++i)
        if (r[i] == QLatin1Char(',') && r[i - 1].isDigit() && r[i + 1].isDigit())
            r[i] = QLatin1Char('.');
    return r;
}

// Works from its argument and leaves SprachIndex alone, so the caller has to keep the two in step.
// The default locale is changed even when loading the translation then fails.
bool QtTexteLaden(uint8_t Sprache)
{
    tabellenUebersetzerInstallieren();
    // Qt takes the words of its widgets (file types in the file dialogs, names of days) from
    // the default locale; the number input keeps the system's separators (InitTrennzeichen).
    QLocale::setDefault(SprachLocale(Sprache, QLocale::system()));
    static QPointer<QTranslator> geladen;
    // The previous translation goes first, whatever the new language is; otherwise German words
    // would remain after a change to English. Deleting it also sets the QPointer to null.
    if (geladen) {
        QCoreApplication::removeTranslator(geladen);
        delete geladen;
    }
    // Qt's source texts are English already, so having no translator installed is the finished
    // state here and counts as success.
    if (Sprache == 1)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QLocale sprache(Sprache == 0 ? QLocale::German : QLocale::French);
    if (!t->load(sprache, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Nothing has been installed yet and geladen is null at this point, so the next call finds
        // nothing to remove.
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    geladen = t;
    return true;
}
