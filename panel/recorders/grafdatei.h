#pragma once
// Chart files (".GRF"): one value per line, CR LF, Windows-1252. The text is read into a
// TGrafDatei of its own, so a damaged file never leaves half a recording behind; only a
// complete one is handed to the recorder.

#include "base/grafzeilen.h"
#include "panel/recorders/grafmass.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TGrafDateiKurve {
    QString Einheit, Name;
    int32_t Farbe = 0;
    std::vector<TKurvenpunkt> Punkte;
};

struct TGrafDateiLabel {
    QString Text;
    double realLeft = 0, realTop = 0, PunktX = 0, PunktY = 0;
};

struct TGrafDatei {
    // Empty when the first line is the time unit (older files): the reader then takes index 6.
    bool MitIndex = true;
    int16_t TimeBaseIndex = 6;
    QString xEinheit, yEinheit;
    double xl = 0, xr = 0, yu = 0, yo = 0;
    double xMin = 0, XMax = 0, yMin = 0, yMax = 0;
    QString Headline;
    int32_t Version = 40;
    // Present from version 40 on.
    int32_t TimeMode = tmZeit;
    double StartZeit = 0;
    QStringList Kommentar;
    std::vector<TGrafDateiKurve> Kurven;
    std::vector<TGrafDateiLabel> Labels;
};

inline constexpr int GrafDateiMaxKurven = 4;

// Always version 40.
QByteArray GrafDateiText(const TGrafDatei& d);
// False with a message naming the line (1-based) when the text is not a complete chart file.
bool GrafDateiLesen(const QByteArray& Text, TGrafDatei& d, QString& Fehler);
