#pragma once
// The logger's chart files (".GRF"): the recording, the chart window, the print texts and the
// comment labels, one value per line. A file is read into a TGrfDatei of its own and checked
// completely (counts against the lines left, at most four curves) before the panel takes it
// over, so a damaged file never leaves half a chart behind.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace logger {

// One stored sample: 16 bytes, kept contiguously per curve.
struct TKurvenpunkt {
    double x;
    double y;
};

struct TGrfKurve {
    QString Einheit, Name;
    int32_t Farbe = 0; // $00BBGGRR
    std::vector<TKurvenpunkt> Punkte;
};

struct TGrfLabel {
    QString Text;
    double realLeft = 0, realTop = 0, PunktX = 0, PunktY = 0;
};

struct TGrfDatei {
    // The time-base index; 0 for files that begin with the x unit.
    int32_t TBIndex = 0;
    QString xEinheit = QStringLiteral("t"), yEinheit = QStringLiteral("V");
    double xl = 0, xr = 0, yu = 0, yo = 0;
    double xMin = -1e33, XMax = 1e33, yMin = -1e20, yMax = 1e20;
    QString Headline;
    QStringList Kommentar;
    std::vector<TGrfKurve> Kurven;
    std::vector<TGrfLabel> Labels;
};

inline constexpr int GrfMaxKurven = 4;

QByteArray GrfText(const TGrfDatei& d);
// False with a message in the current language naming the line when the text is not a
// complete chart file of at most four curves.
bool GrfLesen(const QByteArray& Text, TGrfDatei& d, QString& Fehler);

} // namespace logger
