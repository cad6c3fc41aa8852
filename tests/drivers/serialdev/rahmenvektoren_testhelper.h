#pragma once
// Frame vectors of the board protocols (tests/data/<protocol>_frames.txt): per line a kind, the
// bytes as received (hex, blanks allowed) and what they decode to, "-" when they are refused.
// Lines starting with # are comments.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct RahmenVektor {
    int zeile = 0;
    QString art;
    QByteArray bytes;
    std::optional<double> wert;
};

inline std::vector<RahmenVektor> RahmenVektoren(const QString& datei)
{
    std::vector<RahmenVektor> v;
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/") + datei);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    int zeile = 0;
    while (!f.atEnd()) {
        ++zeile;
        const QString text = QString::fromUtf8(f.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        const QStringList teile = text.split(u'|');
        if (teile.size() != 3)
            continue;
        RahmenVektor r;
        r.zeile = zeile;
        r.art = teile[0].trimmed();
        r.bytes = QByteArray::fromHex(teile[1].trimmed().remove(u' ').toLatin1());
        const QString wert = teile[2].trimmed();
        if (wert != QStringLiteral("-"))
            r.wert = wert.toDouble();
        v.push_back(r);
    }
    return v;
}
