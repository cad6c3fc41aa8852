#pragma once
// Why a file could not be read or written, in the program's language. Qt and the C library give
// their reasons in English or in the system's language; a message of ours that embeds one would
// speak two languages. The reason is recognised from the system's text and said from the table of
// platform/systemgrund.h.

#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

// The reason for a failure of kind Art whose system text is Grund (QFileDevice::errorString()).
// A text the table does not know gives the kind's general reason, never the foreign text.
QString DateiFehlerGrund(QFileDevice::FileError Art, const QString& Grund);
inline QString DateiFehlerGrund(const QFileDevice& Datei) { return DateiFehlerGrund(Datei.error(), Datei.errorString()); }
// The reason for the C library's error number (errno), for calls that give no text; a number the
// table does not know is said as a system error with its number.
QString SystemFehlerGrund(int Nummer);
// A temporary folder that could not be made: the message with its reason.
QString TempOrdnerFehler(const QTemporaryDir& Ordner);
