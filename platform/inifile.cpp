#include "platform/inifile.h"

#include "platform/ansicodepage.h"
#include "platform/library.h"
#include "platform/systemgrund.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// One line of a section: a key with its value, or a line we only carry along (comment, blank,
// a line without '=').
struct IniFileLine {
    QString key;   // empty for carried lines
    QString value; // the value, or the whole carried line
    bool isKey = false;
};

struct IniFileSection {
    QString name;
    std::vector<IniFileLine> lines;
    QHash<QString, int> keyIndex; // folded key -> index in lines

    void reindex()
    {
        keyIndex.clear();
        for (int i = 0; i < int(lines.size()); ++i)
            if (lines[i].isKey)
                keyIndex.insert(lines[i].key.toCaseFolded(), i);
    }
};

// Windows trims blanks and tabs around names and values, nothing else.
QString iniFileTrim(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r'))
        --e;
    return s.mid(b, e - b).toString();
}

QString iniFileDecode(const QByteArray& raw, IniFile::Encoding& encoding)
{
    const auto* b = reinterpret_cast<const unsigned char*>(raw.constData());
    const qsizetype n = raw.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding = IniFile::Encoding::Utf16Le;
        return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(raw.mid(2));
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding = IniFile::Encoding::Utf16Be;
        return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(raw.mid(2));
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding = IniFile::Encoding::Utf8Bom;
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)(raw.mid(3));
    }
    // Without a BOM: UTF-8 when the bytes are valid UTF-8 (plain ASCII is), else the old
    // 8-bit files of Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(raw);
    if (!utf8.hasError()) {
        encoding = IniFile::Encoding::Utf8;
        return text;
    }
    encoding = IniFile::Encoding::Ansi;
    return fromAnsi(raw);
}

// Like the integer conversion of the old code: decimal, or hex with "0x" or "$"; the whole
// (trimmed) text must be the number.
bool iniFileParseInt(const QString& text, int& out)
{
    const QString t = iniFileTrim(text);
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    int base = 10;
    if (t.mid(i, 2).compare(u"0x", Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (t.mid(i, 1) == u"$") {
        base = 16;
        i += 1;
    }
    if (i >= t.size())
        return false;
    bool ok = false;
    const qulonglong magnitude = t.mid(i).toULongLong(&ok, base);
    // toULongLong would accept a second sign or blanks; we do not.
    for (qsizetype k = i; k < t.size(); ++k)
        if (!t[k].isLetterOrNumber())
            return false;
    if (!ok)
        return false;
    if (base == 16) {
        // Hex is the 32-bit pattern: "0xFFFFFFFF" is -1.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        // Negated as the 32-bit pattern: "-0x80000000" has no positive counterpart in int.
        const auto bits = static_cast<uint32_t>(magnitude);
        out = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull)
        return false;
    out = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

} // namespace

struct IniFile::Data {
    QString fileName;
    Encoding encoding = Encoding::Utf16Le;
    bool crlf = true; // line ends written
    std::vector<IniFileLine> preamble; // lines before the first section
    std::vector<IniFileSection> sections;
    QHash<QString, int> sectionIndex; // folded name -> index in sections
    QString error;
    QFileDevice::FileError fileError = QFileDevice::NoError;
    QString systemReason;
    bool dirty = false;
    bool readFailed = false; // an existing file we could not read is never overwritten
    bool nurSpeicher = false;

    void reindexSections()
    {
        sectionIndex.clear();
        for (int i = 0; i < int(sections.size()); ++i)
            sectionIndex.insert(sections[i].name.toCaseFolded(), i);
    }

    const IniFileSection* findSection(const QString& name) const
    {
        const auto it = sectionIndex.constFind(iniFileTrim(name).toCaseFolded());
        return it == sectionIndex.cend() ? nullptr : &sections[*it];
    }
    IniFileSection* findSection(const QString& name)
    {
        return const_cast<IniFileSection*>(static_cast<const Data*>(this)->findSection(name));
    }

    IniFileSection& sectionFor(const QString& name)
    {
        if (IniFileSection* s = findSection(name))
            return *s;
        IniFileSection s;
        s.name = iniFileTrim(name);
        sections.push_back(std::move(s));
        sectionIndex.insert(sections.back().name.toCaseFolded(), int(sections.size()) - 1);
        return sections.back();
    }

    const IniFileLine* findKey(const QString& section, const QString& key) const
    {
        const IniFileSection* s = findSection(section);
        if (!s)
            return nullptr;
        const auto it = s->keyIndex.constFind(iniFileTrim(key).toCaseFolded());
        return it == s->keyIndex.cend() ? nullptr : &s->lines[*it];
    }

    void parse(const QString& text);
    QByteArray serialize() const;
};

// Blank lines at the end of a section are the gap before the next one, which writing puts back.
static void iniFileDropTrailingBlanks(IniFileSection* s)
{
    while (s && !s->lines.empty() && !s->lines.back().isKey && iniFileTrim(s->lines.back().value).isEmpty())
        s->lines.pop_back();
}

void IniFile::Data::parse(const QString& text)
{
    IniFileSection* current = nullptr;
    const auto lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A final line break leaves one empty piece that is no line of the file.
        if (n == lines.size() - 1 && line.isEmpty())
            break;
        const QString trimmed = iniFileTrim(line);
        if (trimmed.startsWith(u'[')) {
            iniFileDropTrailingBlanks(current);
            const qsizetype close = trimmed.indexOf(u']');
            const QString name = iniFileTrim(QStringView(trimmed).mid(1, close < 0 ? -1 : close - 1));
            // A section that appears twice is one section; its later keys join the first.
            current = &sectionFor(name);
            continue;
        }
        IniFileLine entry;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (!trimmed.startsWith(u';') && eq > 0) {
            entry.key = iniFileTrim(QStringView(trimmed).left(eq));
            entry.value = iniFileTrim(QStringView(trimmed).mid(eq + 1));
            entry.isKey = !entry.key.isEmpty();
        }
        if (!entry.isKey) {
            entry.value = line.toString();
            entry.key.clear();
        }
        if (!current) {
            // Keys before the first section belong to no section; keep the lines as they are.
            entry.isKey = false;
            entry.key.clear();
            entry.value = line.toString();
            preamble.push_back(std::move(entry));
            continue;
        }
        if (entry.isKey && current->keyIndex.contains(entry.key.toCaseFolded()))
            continue; // the first of two equal keys wins; the later one is never seen
        if (entry.isKey)
            current->keyIndex.insert(entry.key.toCaseFolded(), int(current->lines.size()));
        current->lines.push_back(std::move(entry));
    }
    iniFileDropTrailingBlanks(current);
}

QByteArray IniFile::Data::serialize() const
{
    QString out;
    const QStringView ende = crlf ? QStringView(u"\r\n") : QStringView(u"\n");
    auto appendLine = [&](const QString& line) {
        out += line;
        out += ende;
    };
    for (const IniFileLine& l : preamble)
        appendLine(l.value);
    for (const IniFileSection& s : sections) {
        if (&s != &sections.front())
            appendLine(QString());
        appendLine(u'[' + s.name + u']');
        for (const IniFileLine& l : s.lines)
            appendLine(l.isKey ? l.key + u'=' + l.value : l.value);
    }
    switch (encoding) {
    case Encoding::Utf16Be:
        return QByteArray("\xFE\xFF", 2) + QStringEncoder(QStringConverter::Utf16BE)(out);
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3) + out.toUtf8();
    case Encoding::Utf8:
        return out.toUtf8();
    case Encoding::Ansi: {
        QByteArray ansi = toAnsi(out);
        if (fromAnsi(ansi) == out)
            return ansi;
        // A character the code page lacks would be lost as '?'.
        return QByteArray("\xEF\xBB\xBF", 3) + out.toUtf8();
    }
    case Encoding::Utf16Le:
        break;
    }
    QByteArray bytes("\xFF\xFE", 2);
    bytes += QByteArray(reinterpret_cast<const char*>(out.utf16()), out.size() * 2);
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16LE is written from the in-memory QString");
    return bytes;
}

IniFile::IniFile(const QString& fileName, Encoding newFile) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    d->encoding = newFile;
    d->crlf = newFile != Encoding::Utf8;
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        d->readFailed = true;
        d->error = meldungsText("Die Datei \"%1\" konnte nicht gelesen werden: %2").arg(fileName, systemGrund(file.errorString(), "Lesefehler"));
        d->fileError = file.error();
        d->systemReason = file.errorString();
        return;
    }
    const QString text = iniFileDecode(file.readAll(), d->encoding);
    // Line ends as the file has them: LF alone only where no line ends in CR LF.
    d->crlf = text.contains(u"\r\n") || !text.contains(u'\n');
    d->parse(text);
}

IniFile::~IniFile()
{
    try {
        if (d && d->dirty)
            updateFile();
    } catch (...) {
        // A destructor reports nothing; the caller that cares calls updateFile() itself.
    }
}

IniFile::IniFile() : d(std::make_unique<Data>()) { d->nurSpeicher = true; }

const QString& IniFile::fileName() const { return d->fileName; }

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const IniFileLine* l = d->findKey(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const IniFileLine* l = d->findKey(section, key);
    int value = 0;
    return l && iniFileParseInt(l->value, value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const IniFileLine* l = d->findKey(section, key);
    if (!l)
        return def;
    int value = 0;
    if (iniFileParseInt(l->value, value))
        return value != 0;
    if (l->value.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (l->value.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    const IniFileLine* l = d->findKey(section, key);
    if (!l || l->value.isEmpty())
        return def;
    QString text = l->value;
    // Files written with a German decimal comma are read too.
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString k = iniFileTrim(key);
    if (k.isEmpty())
        return;
    // A line break in a value would split the line and could forge keys or sections.
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    IniFileSection& s = d->sectionFor(section);
    const auto it = s.keyIndex.constFind(k.toCaseFolded());
    if (it != s.keyIndex.cend()) {
        IniFileLine& l = s.lines[*it];
        if (l.value != v) {
            l.value = v;
            d->dirty = true;
        }
        return;
    }
    IniFileLine l;
    l.key = k;
    l.value = v;
    l.isKey = true;
    s.keyIndex.insert(k.toCaseFolded(), int(s.lines.size()));
    s.lines.push_back(std::move(l));
    d->dirty = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // Shortest text that reads back to the same double, always with '.'.
    writeString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::sectionExists(const QString& section) const { return d->findSection(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return d->findKey(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    out.reserve(qsizetype(d->sections.size()));
    for (const IniFileSection& s : d->sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const IniFileSection* s = d->findSection(section))
        for (const IniFileLine& l : s->lines)
            if (l.isKey)
                out << l.key;
    return out;
}

void IniFile::eraseSection(const QString& section)
{
    const auto it = d->sectionIndex.constFind(iniFileTrim(section).toCaseFolded());
    if (it == d->sectionIndex.cend())
        return;
    d->sections.erase(d->sections.begin() + *it);
    d->reindexSections();
    d->dirty = true;
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    IniFileSection* s = d->findSection(section);
    if (!s)
        return;
    const auto it = s->keyIndex.constFind(iniFileTrim(key).toCaseFolded());
    if (it == s->keyIndex.cend())
        return;
    s->lines.erase(s->lines.begin() + *it);
    s->reindex();
    d->dirty = true;
}

bool IniFile::updateFile()
{
    if (!d->dirty || d->nurSpeicher)
        return true;
    if (d->readFailed) {
        d->error = meldungsText("Die Datei \"%1\" wird nicht geschrieben, weil sie nicht gelesen werden konnte.")
                       .arg(d->fileName);
        return false;
    }
    // The per-user settings folder may not have its "Settings" subfolder yet.
    const QFileInfo info(d->fileName);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(d->fileName);
    const QByteArray bytes = d->serialize();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // QSaveFile says only "Existing file ... is not writable" for a file it may not replace:
        // the real reason is the file's own (a folder of that name, or no right to write it).
        QString grund = file.errorString();
        if (!systemGrundErkennen(grund) && info.exists())
            grund = QString::fromLocal8Bit(std::strerror(info.isDir() ? EISDIR : EACCES));
        d->error = meldungsText("Die Datei \"%1\" konnte nicht geschrieben werden: %2")
                       .arg(d->fileName, systemGrund(grund, "Schreibfehler"));
        d->fileError = file.error();
        d->systemReason = grund;
        file.cancelWriting();
        return false;
    }
    d->error.clear();
    d->fileError = QFileDevice::NoError;
    d->systemReason.clear();
    d->dirty = false;
    return true;
}

QString IniFile::errorString() const { return d->error; }

QFileDevice::FileError IniFile::fileError() const { return d->fileError; }

QString IniFile::systemReason() const { return d->systemReason; }

bool IniFile::isDirty() const { return d->dirty; }

} // namespace platform
