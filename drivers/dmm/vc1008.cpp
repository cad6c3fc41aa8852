/*
 * Reads a text line from the HID cable and holds back unsteady readings before they are shown.
 * FrameEnde waits for "Z" and calls CreateMesswert, which passes the buffer and the state kept
 * between frames to VC1008Dekodieren.
 */
#include "drivers/dmm/vc1008.h"

namespace {

constexpr qsizetype kSpalten = 29; // the columns a frame must hold before its "Z"

} // namespace

TVC1008Ergebnis VC1008Dekodieren(QByteArrayView Frame, TVC1008Zustand& Z, double& Wert, QByteArray& Text)
{
    if (Frame.size() < kSpalten + 1)
        return TVC1008Ergebnis::Verworfen;
    QByteArray s = Frame.sliced(20, 6).toByteArray();
    double zahl = 0;
    if (s.contains('L')) {
        if (Z.OLCount < 3) {
            ++Z.OLCount;
            return TVC1008Ergebnis::Zurueckgehalten;
        }
        s = " O.L";
    } else if (!hidmulti::MesswertZahl(s, zahl)) {
        // Leaves before any counter is touched, so a garbled frame does not disturb a running
        // hold-back.
        return TVC1008Ergebnis::Verworfen;
    }
    Z.OLCount = 0;
    const int32_t q = int32_t(s.indexOf('.') + 1);
    // Together with this frame, the five counted below make six held back; the seventh is shown. A
    // reading without a point has q = 0, because indexOf returns -1.
    if (q != Z.PunktPosAlt) {
        Z.PunktPosAlt = q;
        Z.ErrCount = 5;
        return TVC1008Ergebnis::Zurueckgehalten;
    }
    if (Z.ErrCount > 0) {
        --Z.ErrCount;
        return TVC1008Ergebnis::Zurueckgehalten;
    }
    // The symbols are replaced before DekadeVon reads the factor from the unit.
    QByteArray u = Frame.sliced(26, 3).toByteArray();
    u.replace("?", "Ohm");
    u.replace('u', char(0xB5));
    Wert = zahl * double(DekadeVon(u));
    Text = s + ' ' + u;
    return TVC1008Ergebnis::Gezeigt;
}

TVC1008::TVC1008(hidmulti::TModell Modell) : THIDMultimeter(Modell) {}

void TVC1008::Request_DMM_Data()
{
    static constexpr uint8_t anfrage[9] = {0x00, 0x02, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    if (!HUSB || !BerichtSchreiben(anfrage, int(sizeof anfrage)))
        return;
    TimeOutZaehlen();
}

void TVC1008::FrameEnde(uint8_t Byte)
{
    if (Byte != 'Z')
        return;
    // A held-back frame counts as accepted too. The buffer is emptied either way, or a refused
    // line would stand in front of the next one.
    if (CreateMesswert())
        FrameAngenommen();
    DatenPuffer.clear();
}

bool TVC1008::CreateMesswert()
{
    double wert = 0;
    QByteArray text;
    switch (VC1008Dekodieren(DatenPuffer, Zustand, wert, text)) {
    case TVC1008Ergebnis::Gezeigt:
        SetMesswert(1, wert);
        SetMesswertString(text);
        return true;
    case TVC1008Ergebnis::Zurueckgehalten:
        return true;
    case TVC1008Ergebnis::Verworfen:
        break;
    }
    Verwerfen();
    return false;
}
