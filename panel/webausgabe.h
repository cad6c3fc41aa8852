#pragma once
// What the elements' web output and the web link share: the number and web root the server gave
// this program, texts made safe for HTML and links, and the picture files below TempFiles.

#include <QString>
#include <cstdint>

class QImage;

// The client number the web server gave this program (0 before the first greeting); part of
// every link and form name.
extern int32_t WebClientNr;
// The server's web root as it reported it, with a trailing '/'; set only when it is the folder
// WebRootOrdner() names, empty while no link holds.
extern QString WebServerPfad;

// A text from a project, a setting or a request as HTML text or attribute value: & < > " ' and
// line breaks become references, so a text can neither leave its attribute nor break a line of
// the line protocol.
QString WebText(const QString& s);
// A text as one query value or path segment: everything but letters, digits and - . _ ~ is
// percent-encoded.
QString WebUrlText(const QString& s);

// The web root this program computes (the server's per-user data folder + "wwwRoot/") and its
// picture folder, both with a trailing '/'.
QString WebRootOrdner();
QString WebTempOrdner();
// The picture name of a control name: ':' (nested panel ids) becomes a blank, control characters
// become '_'.
QString WebBildName(const QString& ControlName);
// The one way to a file below WebTempOrdner(): the folder joined with Name made safe
// (SafeFileName: separators and reserved characters become '_'); empty for "", "." and "..".
QString WebTempDatei(const QString& Name);
// Writes Bild as a JPEG (the codec's default quality) to a temporary file beside Datei and
// renames it over Datei, so no reader ever sees half a picture. Creates the folder. False when
// the picture could not be written; the file before stays then.
bool WebJpegSchreiben(const QImage& Bild, const QString& Datei);
