// The fixed-line meter frames: the input as the buffer of a Metex four-channel, a Metex standard
// and a VC 6x0 meter, and as a buffer of every channel count. A refused buffer changes nothing;
// an accepted one gives finite values, a 14-character display text and an Overrange of 0 or 5.
// Then the input as the gathered text of every text-line protocol (refused: nothing changes;
// taken: finite values, a bounded text), cut into PCE-T390 blocks, and as the GDM's reception,
// which stays bounded; and as a frame of each display-image and digit-frame meter.

#include "drivers/dmm/lcdmeter.h"
#include "drivers/dmm/metex.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/pollmeter.h"
#include "drivers/dmm/textmeter.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void pruefen(TMetexArt art, const char* daten, int laenge, int kanaele)
{
    double werte[MetexMaxKanaele];
    for (double& w : werte)
        w = 7.5;
    QByteArray text("vorher");
    const bool ok = MetexDekodieren(art, daten, laenge, werte, kanaele, text);
    for (int k = 0; k < MetexMaxKanaele; ++k) {
        if (!std::isfinite(werte[k]) || (!ok && werte[k] != 7.5) || (k >= kanaele && werte[k] != 7.5))
            std::abort();
    }
    if (!ok && text != "vorher")
        std::abort();
    if (ok && (text.size() != MetexZeile || (art == TMetexArt::Metex && werte[kanaele - 1] != 0 && werte[kanaele - 1] != 5)))
        std::abort();
}

// The display-image and digit-frame meters: a refused frame changes nothing, an accepted one
// gives finite values.
void anzeigePruefen(QByteArrayView f, int art)
{
    TMultimeter m;
    m.SetKanalAnz(3);
    for (int k = 1; k <= 3; ++k)
        m.SetMesswert(k, 7.5);
    m.SetMesswertString("vorher");
    int32_t zustand = f.isEmpty() ? 0 : f[0] - '0';
    TFrameErgebnis e = TFrameErgebnis::Verworfen;
    switch (art) {
    case 0: e = SegmentDekodieren(TSegmentArt::DT4000ZC, f, m); break;
    case 1: e = SegmentDekodieren(TSegmentArt::VA18B1, f, m); break;
    case 2: e = SegmentDekodieren(TSegmentArt::VA18B2, f, m); break;
    case 3: e = HC608Dekodieren(HC608Bytes(f), zustand, m); break;
    case 4: e = MS1280Dekodieren(f, m); break;
    case 5: e = DPMDekodieren(f, m); break;
    case 6: e = BenningDekodieren(f, m); break;
    case 7: e = PeakTech3430Dekodieren(f, zustand, m); break;
    case 8: e = PeakTech2025ADekodieren(f, zustand, m); break;
    }
    for (int k = 1; k <= 3; ++k) {
        const double w = double(m.GetMesswert(k));
        if (!std::isfinite(w) || (e != TFrameErgebnis::Gezeigt && w != 7.5))
            std::abort();
    }
    if (e != TFrameErgebnis::Gezeigt && m.MesswertString() != "vorher")
        std::abort();
}

void textPruefen(TModell modell, QByteArrayView daten)
{
    double werte[TextMaxKanaele] = {7.5, 7.5, 7.5, 7.5};
    QByteArray text("vorher");
    const bool ok = TextDekodieren(modell, daten, werte, text);
    for (double w : werte)
        if (!std::isfinite(w) || (!ok && w != 7.5))
            std::abort();
    if ((!ok && text != "vorher") || text.size() > 64)
        std::abort();
}

void textMeter(QByteArrayView d)
{
    for (int m = 0; m <= ModellAnzahl; ++m)
        textPruefen(TModell(m), d);
    TT390Zustand z;
    for (qsizetype pos = 0; pos + 16 <= d.size(); pos += 16) {
        double werte[TextMaxKanaele] = {};
        QByteArray text;
        bool fertig = false;
        T390Block(d.sliced(pos, 16), z, werte, text, fertig);
        if (z.Laenge < 0 || z.Laenge > int(sizeof z.Text) || text.size() > int(sizeof z.Text) + 2)
            std::abort();
        for (double w : werte)
            if (!std::isfinite(w))
                std::abort();
    }
    QByteArray empfang;
    const TRahmenForm& gdm = ProtokollZeile(GDM7xx).Form;
    for (qsizetype pos = 0; pos < d.size(); pos += 37) {
        empfang += d.sliced(pos, std::min<qsizetype>(37, d.size() - pos)).toByteArray();
        TMuell muell;
        empfang.remove(0, RahmenSchneiden(gdm, empfang, muell, [](QByteArrayView r) { textPruefen(GDM7xx, r); }));
        if (empfang.size() > gdm.Laengste())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const char* d = reinterpret_cast<const char*>(data);
    const int n = int(size);
    pruefen(TMetexArt::Metex, d, n, 5);
    pruefen(TMetexArt::Metex, d, n, 2);
    pruefen(TMetexArt::VC6x0, d, n, 1);
    textMeter(QByteArrayView(d, n));
    // The buffer cut to whole lines, for every channel count.
    for (int k = 0; k <= MetexMaxKanaele + 1; ++k) {
        const int kanaele = std::min(k, MetexMaxKanaele);
        pruefen(TMetexArt::Metex, d, std::min(n, (kanaele - 1) * MetexZeile), std::max(kanaele, 0));
        pruefen(TMetexArt::VC6x0, d, std::min(n, kanaele * MetexZeile), kanaele);
    }
    for (int art = 0; art <= 8; ++art)
        anzeigePruefen(QByteArrayView(d, n), art);
    return 0;
}
