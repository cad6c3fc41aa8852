// Writes "DEVICES.DBF" beside the programs from the text table in the repository.
// Usage: tessel_devicesdbf <geraete.tsv> <DEVICES.DBF>

#include "hwlist/geraetequelle.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <geraete.tsv> <DEVICES.DBF>\n", argv[0]);
        return 2;
    }
    std::vector<TGeraeteQuelle> quelle;
    QString fehler;
    if (!leseGeraeteQuelle(QString::fromLocal8Bit(argv[1]), quelle, fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    std::vector<TGeraet> geraete;
    for (const TGeraeteQuelle& q : quelle)
        geraete.push_back(q.geraet);
    if (!schreibeGeraeteTabelle(QString::fromLocal8Bit(argv[2]), geraete, fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    return 0;
}
