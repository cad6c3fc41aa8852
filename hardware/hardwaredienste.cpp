#include "hardware/hardwaredienste.h"

#include <QtDebug>

THardwareDienste& HardwareDienste()
{
    static THardwareDienste services;
    return services;
}

void IOWarnung(const QString& caption, const QString& text)
{
    if (HardwareDienste().Warnung)
        HardwareDienste().Warnung(caption, text);
    else
        qWarning().noquote() << caption + QStringLiteral(": ") + text;
}

QStringList FehlendeDienste(const THardwareDienste& D)
{
    QStringList fehlend;
    UngesetzteAnhaengen(fehlend, {{bool(D.CreateKonfigDlg), "CreateKonfigDlg"},
                                  {bool(D.HerstellerDlg), "HerstellerDlg"},
                                  {bool(D.OpenLink), "OpenLink"},
                                  {bool(D.Warnung), "Warnung"},
                                  {D.PortZugang != nullptr, "PortZugang"},
                                  {bool(D.RadWeitergeben), "RadWeitergeben"},
                                  {bool(D.IstStop), "IstStop"}});
    return fehlend;
}

void UngesetzteAnhaengen(QStringList& Fehlend, std::initializer_list<TDienstEintrag> Eintraege)
{
    for (const TDienstEintrag& e : Eintraege)
        if (!e.Gesetzt)
            Fehlend << QString::fromLatin1(e.Name);
}
