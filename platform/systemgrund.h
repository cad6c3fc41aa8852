#pragma once
// The system's reasons for a failed file or library operation, in the program's language. The C
// library, Qt and the dynamic loader give theirs in English or in the system's language; a message
// of ours that embeds one would speak two languages. The reason is recognised from the system's
// text (or taken by its errno) and said from this table, German | English | French.

#include <QString>

#include <span>

namespace platform {

struct SystemGrundZeile {
    int nummer; // errno
    const char* text[3]; // German, English, French
};

std::span<const SystemGrundZeile> systemGruende();

// The table's row for an errno; nullptr when the table has none.
const SystemGrundZeile* systemGrundZeile(int nummer);

// The row whose reason the system's text holds (the C library's text, Qt's, in English or
// translated); nullptr when none does.
const SystemGrundZeile* systemGrundErkennen(const QString& systemText);

// For this layer's messages: the reason the system's text holds, in the program's language
// (through meldungsText), else the German general reason allgemein, translated the same way.
QString systemGrund(const QString& systemText, const char* allgemein);
// The same for an errno, for libraries that give a number (ALSA, libusb): a number the table does
// not know fills the %1 of allgemein.
QString systemGrund(int nummer, const char* allgemein);

// The dynamic loader's reason (dlerror) in the program's language: a missing file or a right, a
// file that is no library of this machine, a missing symbol (named after the reason).
QString ladeGrund(const QString& systemText);

} // namespace platform
