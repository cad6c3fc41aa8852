/*
 * Holds the process's one set of service hooks and routes driver messages through it. A state
 * falls back from Zustand to Warnung to the Qt log. Hooks are tested at each call, so one
 * installed later serves the next message.
 */
#include "hardware/hardwaredienste.h"

#include <QtDebug>

THardwareDienste& HardwareDienste()
{
    // Built at the first call, so code running during static initialisation can already use it.
    static THardwareDienste services;
    return services;
}

void IOWarnung(const QString& caption, const QString& text)
{
    const QString name = TreiberName(caption);
    if (HardwareDienste().Warnung)
        HardwareDienste().Warnung(name, text);
    else
        qWarning().noquote() << name + QStringLiteral(": ") + text;
}

void IOZustand(const QString& caption, const QString& key, const QString& text)
{
    // Without Zustand the key is dropped; IOWarnung gets the raw caption because it cleans the
    // name itself.
    if (HardwareDienste().Zustand)
        HardwareDienste().Zustand(TreiberName(caption), key, text);
    else
        IOWarnung(caption, text);
}

QString TreiberName(const QString& name)
{
    if (!name.contains(u'\r') && !name.contains(u'\n')) [[likely]]
        return name;
    QString r = name;
    // The pair goes first: replaced singly, "\r\n" would leave two blanks.
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return r;
}

QStringList FehlendeDienste(const THardwareDienste& D)
{
    QStringList fehlend;
    // Kept by hand: a hook added to THardwareDienste is reported only once it has an entry here.
    UngesetzteAnhaengen(fehlend, {{bool(D.CreateKonfigDlg), "CreateKonfigDlg"},
                                  {bool(D.HerstellerDlg), "HerstellerDlg"},
                                  {bool(D.OpenLink), "OpenLink"},
                                  {bool(D.Warnung), "Warnung"},
                                  {bool(D.Zustand), "Zustand"},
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
