// The shipped help topics say something of their own: every component and driver topic, in each
// language, has a text beyond the generated pin and dialog lists and the palette page's
// introduction or its family's shared text, and a text that is not simply the same as another
// class's.

#include "app/klassenanmeldung.h"
#include "core/klassenregister.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace {

// The text a page marks as the class's own (the generator wraps it in <div class="text">, a
// family's shared text in <div class="familie">), as plain words; empty when the page has none.
QString eigenerText(const QString& html)
{
    static const QRegularExpression div(QStringLiteral("<div class=\"text\">(.*?)</div>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const auto m = div.match(html);
    return m.hasMatch() ? QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().simplified() : QString();
}

QStringList klassenMitThema()
{
    RegisterAlleKlassen();
    QStringList klassen;
    for (const QString& k : BauteilKlassen().Names())
        if (k != QLatin1String("TSegment")) // wires: not a component a user picks
            klassen.append(k);
    for (const QString& k : TreiberKlassen().Names())
        if (!BauteilKlassen().Contains(k))
            klassen.append(k);
    return klassen;
}

TEST(HilfeSeiten, NoClassTopicIsHollow)
{
    const QStringList klassen = klassenMitThema();
    ASSERT_GT(klassen.size(), 400);
    // class -> why its topic is hollow, per language
    std::map<QString, QStringList> hohl;
    for (const char* sprache : {"de", "en"}) {
        const QDir ordner(QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache)));
        const QString obenErklaert = QString::fromLatin1(sprache) == QLatin1String("de")
                                         ? QStringLiteral("erklärt der Text oben")
                                         : QStringLiteral("the text above explains");
        std::map<QString, QStringList> gleicherText; // text -> classes that show it
        for (const QString& k : klassen) {
            QFile f(ordner.filePath(k + QStringLiteral(".html")));
            if (!f.open(QIODevice::ReadOnly)) {
                hohl[k] << QStringLiteral("%1: no topic").arg(QLatin1String(sprache));
                continue;
            }
            const QString html = QString::fromUtf8(f.readAll());
            const QString text = eigenerText(html);
            if (text.isEmpty()) {
                // A family's shared text alone says nothing about what sets this member apart.
                hohl[k] << (html.contains(QStringLiteral("<div class=\"familie\">"))
                                ? QStringLiteral("%1: only its family's shared text").arg(QLatin1String(sprache))
                                : QStringLiteral("%1: no text of its own").arg(QLatin1String(sprache)));
                if (html.contains(obenErklaert))
                    hohl[k] << QStringLiteral("%1: points to a text above that is not there").arg(QLatin1String(sprache));
                continue;
            }
            gleicherText[text].append(k);
        }
        // Two classes with the same own text are one text copied.
        for (const auto& [text, gruppe] : gleicherText)
            if (gruppe.size() > 1)
                for (const QString& k : gruppe)
                    hohl[k] << QStringLiteral("%1: same text as %2 other classes (%3 ...)")
                                   .arg(QLatin1String(sprache))
                                   .arg(gruppe.size() - 1)
                                   .arg(gruppe.first() == k ? gruppe.last() : gruppe.first());
    }

    QStringList hohlListe;
    for (const auto& [k, gruende] : hohl)
        hohlListe << k + QStringLiteral(": ") + gruende.join(QStringLiteral("; "));
    EXPECT_TRUE(hohlListe.isEmpty()) << "hollow topics:\n" << hohlListe.join(QLatin1Char('\n')).toStdString();
}

QString liesSeite(const char* sprache, const QString& name)
{
    QFile f(QDir(QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache))).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pages of a language whose text `trifft` finds; a page that cannot be read fails the test.
QStringList seitenMit(const char* sprache, const std::function<bool(const QString&)>& trifft)
{
    const QDir ordner(QDir(TESSEL_HILFE_ORDNER).filePath(QString::fromLatin1(sprache)));
    QStringList namen;
    for (const QString& name : ordner.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(ordner.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "unreadable: " << name.toStdString();
            continue;
        }
        if (trifft(QString::fromUtf8(f.readAll())))
            namen << name;
    }
    return namen;
}

} // namespace

// The pages list every class's pins and dialog rows as the program shows them: a text the
// translation table lacks would show there as "??? <text>".
TEST(HilfeSeiten, EveryPinAndRowIsTranslated)
{
    for (const char* sprache : {"de", "en"}) {
        const QStringList ohne = seitenMit(sprache, [](const QString& html) { return html.contains(QStringLiteral("??? &lt;")); });
        EXPECT_TRUE(ohne.isEmpty()) << sprache << ": " << ohne.join(QLatin1Char(' ')).toStdString();
    }
}

// The pages are the same wherever they were built: a COM row gives the range of numbers, not the
// serial devices of the building machine.
TEST(HilfeSeiten, NoPageNamesTheBuildingMachinesSerialDevices)
{
    static const QRegularExpression geraet(QStringLiteral("COM ?\\d+ (- |---)"));
    for (const char* sprache : {"de", "en"}) {
        const QStringList mitGeraet = seitenMit(sprache, [](const QString& html) { return html.contains(geraet); });
        EXPECT_TRUE(mitGeraet.isEmpty()) << sprache << ": " << mitGeraet.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(liesSeite("en", QStringLiteral("TK8056.html")).contains(QStringLiteral("None, COM 1 \u2026 COM ")));
}

// A pin list holds the pins of a class: no page lists the placeholder label of a pin that no
// driver has (the driver base's page says it has none).
TEST(HilfeSeiten, NoPageListsAPinNoDriverHas)
{
    for (const char* sprache : {"de", "en"}) {
        const QStringList mitPlatzhalter =
            seitenMit(sprache, [](const QString& html) { return html.contains(QStringLiteral("!!!")); });
        EXPECT_TRUE(mitPlatzhalter.isEmpty()) << sprache << ": " << mitPlatzhalter.join(QLatin1Char(' ')).toStdString();
    }
}

// The English contents speak English; French readers open their own, which says why it is English.
TEST(HilfeSeiten, TheFrenchNoteIsOnTheFrenchContentsOnly)
{
    const QString satz = QStringLiteral("Cette aide n'existe qu'en allemand et en anglais");
    const QString en = liesSeite("en", QStringLiteral("index.html"));
    const QString fr = liesSeite("en", QStringLiteral("index_fr.html"));
    ASSERT_FALSE(en.isEmpty());
    EXPECT_FALSE(en.contains(satz));
    EXPECT_TRUE(fr.contains(satz));
    // Otherwise the same contents.
    EXPECT_TRUE(fr.contains(en.mid(en.indexOf(QStringLiteral("<h2>")))));
}

// A topic whose dialog is "explained above" explains it: its own text speaks of the dialog.
TEST(HilfeSeiten, TheTextAboveThatExplainsADialogIsThere)
{
    const QStringList klassen = klassenMitThema();
    for (const char* sprache : {"de", "en"}) {
        const bool de = QString::fromLatin1(sprache) == QLatin1String("de");
        const QString oben = de ? QStringLiteral("erklärt der Text oben") : QStringLiteral("the text above explains");
        QStringList ohne;
        for (const QString& k : klassen) {
            const QString html = liesSeite(sprache, k + QStringLiteral(".html"));
            if (html.contains(oben) && !eigenerText(html).contains(QStringLiteral("ialog")))
                ohne << k;
        }
        EXPECT_TRUE(ohne.isEmpty()) << sprache << ": " << ohne.join(QLatin1Char(' ')).toStdString();
    }
}
