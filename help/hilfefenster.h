#pragma once
// The help window: shows the HTML help that ships beside the programs (help/de, help/en in the
// program folder) in a text browser of its own, so no web browser is needed. German for
// language 0; English for every other, French included: French readers open a contents page of
// their own (index_fr.html) that says so.

#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

// The folder of the help pages for the language: <program folder>/help/de or .../en.
QString HilfeOrdner(const QString& programmOrdner, int sprache);

// The contents page of the language, relative to its folder: French readers' own where the
// folder has it.
QString HilfeInhalt(const QString& ordner, int sprache);

// The page that answers a help context, relative to the language's folder: the topic of the
// class when it has that context, the only topic of the context, the page listing the classes
// that share it, or the contents page for 0 (the first topic, 1000) and a context nobody has.
QString HilfeSeite(const QString& ordner, int kontext, const QString& klasse = {}, int sprache = 1);

class THilfeFenster : public QWidget {
public:
    // The program's one help window, made on first use.
    static THilfeFenster& Instanz();

    // Shows the page (absolute path) and brings the window up, out of a minimized state too;
    // false when the page does not exist.
    bool Zeige(const QString& datei);
    // The language whose contents page the contents button opens.
    void SetzeSprache(int sprache) { sprache_ = sprache; }
    QString AktuelleSeite() const;
    QTextBrowser* Browser() const { return browser_; }

private:
    explicit THilfeFenster(QWidget* parent = nullptr);
    void Verweis(const QUrl& ziel);

    QTextBrowser* browser_;
    int sprache_ = 1;
};
