/*
 * Creates the main window's helper dialogs on first use and runs the commands built on them:
 * printing the current circuit, the parts list and the info box. The helpers are direct children
 * of the window and are found again by object name, so no pointers to them are kept here. Printing
 * passes the circuit, the preview dialog and two callbacks on to SchaltungDrucken. The parts list
 * loads the library pages anew on each run, and its window calls the same function again through
 * its refresh callback.
 */
#include "app/form1druck.h"

#include "app/biboseitelader.h"
#include "app/form1.h"
#include "app/hardwaredlg.h"
#include "app/infodlg.h"
#include "app/objektliste.h"
#include "app/schaltungsdruck.h"
#include "app/slist.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/platine.h"
#include "core/ui/bibo.h"
#include "core/ui/platinenansicht.h"
#include "panel/previewdlg.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>

template <class T>
static T& form1Fenster(TForm1& F, const char* Name)
{
    if (auto* d = F.findChild<T*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly))
        return *d;
    auto* d = new T(&F);
    // The lookup above goes by this name; without it each call would create another dialog.
    d->setObjectName(QString::fromLatin1(Name));
    return *d;
}

TPreviewDlg& form1PreviewDlg(TForm1& F) { return form1Fenster<TPreviewDlg>(F, "PreviewDlg"); }
THardware_Dlg& form1HardwareDlg(TForm1& F) { return form1Fenster<THardware_Dlg>(F, "Hardware_Dlg"); }
TObjektliste& form1Objektliste(TForm1& F) { return form1Fenster<TObjektliste>(F, "Objektliste"); }

TSList& form1SList(TForm1& F)
{
    // Has to be asked before form1Fenster, which creates the list and would make it look old every
    // time.
    const bool neu = !F.findChild<TSList*>(QStringLiteral("SList"), Qt::FindDirectChildrenOnly);
    TSList& s = form1Fenster<TSList>(F, "SList");
    if (neu)
        s.fAktualisieren = [&F] { form1Stueckliste(F); };
    return s;
}

void form1Drucken(TForm1& F)
{
    TPlatine* s = F.AktSchaltung;
    if (!s)
        return;
    // The view's size counts only if both sides are above zero: a view of 800 x 0 is valid but
    // empty, so the size is worked out from the circuit instead.
    const QSize blatt = F.Ansicht && F.Ansicht->size().isValid() && !F.Ansicht->size().isEmpty() ? F.Ansicht->size()
                                                                                                  : SchaltungsBlattPixel(*s);
    TSchaltungsDruckAblauf ablauf;
    ablauf.OhneDrucker = [&F](QPrinter& p) {
        // Without a printer the print-out goes to a PDF file the user names.
        const QString datei = QFileDialog::getSaveFileName(&F, QStringLiteral("PDF"), QStringLiteral("Tessel.pdf"),
                                                           QStringLiteral("PDF (*.pdf)"));
        if (datei.isEmpty())
            return false;
        p.setOutputFileName(datei);
        return true;
    };
    ablauf.Fehler = [&F](const QString& t) { F.Meldung(QStringLiteral("Tessel"), t); };
    SchaltungDrucken(*s, form1PreviewDlg(F), blatt, ablauf);
}

// Halter takes over the loaded libraries, so the parts listed in the result outlast this function;
// the caller keeps it as long as the result.
std::vector<TStuecklistenSeite> form1StuecklistenSeiten(TForm1& F, std::vector<std::unique_ptr<TBibo>>& Halter)
{
    std::vector<TStuecklistenSeite> seiten;
    for (const TForm1::TBiboEintrag& e : F.BiboEintrag) {
        if (e.Datei.isEmpty())
            continue;
        auto b = std::make_unique<TBibo>();
        b->NoPaint = true;
        try {
            // False skips the entry, while an exception still adds a page below.
            if (!BiboSeiteLadenIn(*b, F.BiboVerz, e.Datei, F.DateiKennung))
                continue;
        } catch (const std::exception&) {
            // A library that cannot be read lists what was read of it.
        }
        TStuecklistenSeite seite;
        seite.Name = e.Name;
        seite.Bauteile.assign(b->BauteilListe.begin(), b->BauteilListe.end());
        seiten.push_back(std::move(seite));
        Halter.push_back(std::move(b));
    }
    return seiten;
}

void form1Stueckliste(TForm1& F)
{
    TSList& s = form1SList(F);
    TPlatine* schaltung = F.AktSchaltung;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    s.show();
    s.Memo->clear();
    QStringList zeilen{StuecklistenTitel(), QString()};
    if (schaltung) {
        // Declared before the pages so that it is destroyed after them.
        std::vector<std::unique_ptr<TBibo>> halter;
        const std::vector<TStuecklistenSeite> seiten = form1StuecklistenSeiten(F, halter);
        TStuecklistenOptionen o;
        o.Gruppen = s.CB_Gruppen->isChecked();
        o.Makros = s.CB_Makros->isChecked();
        StuecklisteSchreiben(*schaltung, seiten, o, 0, zeilen);
    }
    s.SetZeilen(zeilen);
    s.Memo->verticalScrollBar()->setValue(0);
    QApplication::restoreOverrideCursor();
}

void form1Info(TForm1& F)
{
    TInfoDlg d(&F);
    const QPixmap titel(platform::resolveWinPath(ProgrammPfad, QStringLiteral("titel.bmp")));
    // A missing or unreadable image gives a null pixmap, and the dialog keeps what it shows.
    if (!titel.isNull())
        d.Titel->setPixmap(titel);
    d.exec();
}
