#pragma once
// Ini files with the semantics of the Windows profile functions: sections and keys match
// without regard to case, Booleans are 1/0, the first of two equal keys wins on reading.
// Files are read from UTF-16 (with BOM), UTF-8 (with or without BOM) or 8-bit ANSI and written
// back atomically in the encoding and with the line ends they were read in, so a file edited by
// hand stays editable (an ANSI file that gets a character the code page lacks becomes UTF-8 with
// BOM); a new file is written in the encoding its owner chose (UTF-16LE with BOM unless said
// otherwise).

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class IniFile {
public:
    enum class Encoding { Utf16Le, Utf16Be, Utf8Bom, Utf8, Ansi };

    // Reads the file if it exists; a missing file is an empty ini, written as `newFile` (UTF-8
    // without BOM with LF line ends, the others with CR LF).
    explicit IniFile(const QString& fileName, Encoding newFile = Encoding::Utf16Le);
    // An ini held in memory only: it starts empty and is never written.
    IniFile();
    ~IniFile(); // writes pending changes, like the Windows functions that write at once
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& fileName() const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    double readFloat(const QString& section, const QString& key, double def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Writes the file now when something changed. False with errorString() when it could not be
    // written; the previous file is then untouched.
    bool updateFile();
    QString errorString() const;
    // The last failure's kind and the system's own reason, for a message in the user's language.
    QFileDevice::FileError fileError() const;
    QString systemReason() const;
    bool isDirty() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace platform
