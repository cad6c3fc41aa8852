#pragma once
// Project (".prj") and macro (".mak") files, and "comp.mod" of a compiled program: the 5-byte
// header, the compiled prefix in front of it, and the parts that follow, each written and read
// by its owner (circuit, panel surface, front-panel window). Saving is atomic; reading checks
// the header before anything of the open project is touched.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QIODevice;
class TPlatine;
class TReader;
class TWriter;
namespace platform {
class IniFile;
}

// The edition a file was written by; this program always is the third.
enum class TProgramm : uint8_t { Programm0 = 0, Programm1 = 1, Vorrak = 2 };

// The header of every project, macro and library file: 5 bytes in the file (edition, Kennung,
// Version; little-endian, no padding), written and read field by field.
struct TDateiKennung {
    TProgramm Programm = TProgramm::Vorrak;
    uint16_t Kennung = 0;
    int16_t Version = 47;
};

// The version this program writes, and the newest it reads. Streams that never come from a
// file (clipboard, palette) are read with it too.
inline constexpr int16_t AktuelleDateiVersion = 47;
// The compiled prefix: this many typed integers from 0 to 29999 in front of the header.
inline constexpr int KompiliertPraefixAnzahl = 59;

// A header that this program cannot read: the message says which file and why.
class EDateiKennung : public std::runtime_error {
public:
    explicit EDateiKennung(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The header as it lies in the file: 5 bytes, little-endian, untagged; with Compiling the
// compiled prefix first.
void WriteFileHeader(TWriter& W, const TDateiKennung& K, bool Compiling);
// Reads (skipping the compiled prefix with Compiling) and checks the header: the edition byte
// must be 0, 1 or 2 and the version 0 .. 47. A file of a newer version is refused, as is one
// that is no project at all; EDateiKennung names the file. Stream errors pass through.
TDateiKennung ReadFileHeader(TReader& R, bool Compiling, const QString& Datei);
// The version byte every reader of the file gets: the low byte of the version.
inline uint8_t VersionsByte(const TDateiKennung& K) { return uint8_t(uint16_t(K.Version) & 0xFF); }

// What a circuit writes into and reads from a project file (its section), and its retained
// state walk: the circuit's own stream (app/schaltungsstream.h) unless a test installs another.
// Whether the print block follows the objects is the circuit's decision: files carry it.
class TSchaltungsStream {
public:
    virtual ~TSchaltungsStream() = default;
    virtual void Schreiben(TPlatine& S, TWriter& W) = 0;
    virtual void Lesen(TPlatine& S, TReader& R, uint8_t Version) = 0;
    virtual void SaveStandby(TPlatine& S, platform::IniFile& F) = 0;
    virtual void LoadStandby(TPlatine& S, platform::IniFile& F) = 0;
};
TSchaltungsStream& SchaltungsStream();
// Installs another stream (not owned); nullptr goes back to the built-in one.
void SetSchaltungsStream(TSchaltungsStream* S);

// Writes Datei atomically: a temporary file beside it gets the header and whatever Inhalt
// writes, and replaces Datei only when everything was written. On failure the old file stays
// and Fehler says why (the writer's or the inhalt's error).
bool SchreibeProjektDatei(const QString& Datei, const TDateiKennung& K, bool Compiling,
                          const std::function<void(TWriter& W)>& Inhalt, QString* Fehler = nullptr);

// Opens Datei, reads and checks its header and hands the rest to Inhalt with the version byte.
// Every failure (no file, refused header, stream or registry error inside Inhalt) comes back
// as false with a message that names the file, what could not be read and where. KopfGeprueft
// runs after the header was accepted and before Inhalt: the caller clears its project there,
// so a refused header leaves it untouched.
bool LeseProjektDatei(const QString& Datei, bool Compiling,
                      const std::function<void(TReader& R, uint8_t Version)>& Inhalt, QString* Fehler = nullptr,
                      const std::function<void(const TDateiKennung& K)>& KopfGeprueft = {});

// The bytes a read step took from R's device (empty for a device that cannot seek back).
QByteArray MitgeleseneBytes(TReader& R, const std::function<void()>& Lesen);

// ".MAK" in any case: the file is a macro.
bool IstMakroDatei(const QString& Datei);
// A macro's name from its file: the name without folder and extension, cut to 10 characters.
QString MakroNameAusDatei(const QString& Datei);
