#pragma once
// Why a file could not be read or written, in the program's language. Qt and the C library give
// their reasons in English or in the system's language; a message of ours that embeds one would
// speak two languages. The reason is recognised from the system's text and said from our table.

#include <QFileDevice>
#include <QString>

// The reason for a failure of kind Art whose system text is Grund (QFileDevice::errorString()).
// A text the table does not know gives the kind's general reason, never the foreign text.
QString DateiFehlerGrund(QFileDevice::FileError Art, const QString& Grund);
inline QString DateiFehlerGrund(const QFileDevice& Datei) { return DateiFehlerGrund(Datei.error(), Datei.errorString()); }
