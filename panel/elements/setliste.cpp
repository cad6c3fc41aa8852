/*
 * Shows the settings files of ProjektPfad in a QListWidget and loads the chosen one through
 * Dienste().EinstellungLaden. FillList builds two parallel lists, the visible names in Listbox and
 * the file names in fDateien, so one index serves both. Mouse clicks, hotkeys and web submissions
 * meet in ListeClick, which loads the selected file, refills the list and selects the same index
 * again. SetItemIndex by itself only selects, which ReadFromStream and SetDefault rely on. When
 * the list loses the keyboard focus, the selection is cleared.
 */
#include "panel/elements/setliste.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/dienste.h"
#include "core/sharedhelpers.h"
#include "panel/elements/listenweb.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/inifile.h"

#include <QCollator>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <cmath>

TSetliste::TSetliste(QWidget* AOwner) : TFP_Element(AOwner)
{
    Listbox = new QListWidget(this);
    Listbox->setFrameShape(QFrame::NoFrame);
    Listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f(QStringLiteral("Arial"));
    Listbox->setFont(f);
    QPalette p = Listbox->palette();
    p.setColor(QPalette::Text, QColor(0, 0xFF, 0));
    p.setColor(QPalette::Base, QColor(0, 0, 0));
    Listbox->setPalette(p);
    Listbox->installEventFilter(this);
    connect(Listbox, &QListWidget::itemClicked, this, [this] {
        if (fKlickAktiv)
            ListeClick();
    });
    // Focus given to the element lands on the list, so the FocusOut that clears the selection
    // arrives there and is caught by the event filter installed above.
    setFocusProxy(Listbox);
    SetHint(SprachText("Setliste", "Setlist", "Liste de réglages"));
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { ListHotKeyDown(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position in this list is the Action number ListHotKeyDown switches on, from 0 for no
    // action to 5 for DEC; a new entry needs its case there.
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"),
                                                              QStringLiteral("= MAX"), QStringLiteral("= RST"),
                                                              QStringLiteral("= INC"), QStringLiteral("= DEC")});
    SetHintergrundfarbe(qRgb(0, 0, 0));
    TFP_Element::SetBounds(x(), y(), 96, 128);
}

TSetliste::~TSetliste() = default; // the list goes with its parent

void TSetliste::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    const int r = Rand();
    Listbox->setGeometry(r, r, std::max(0, width() - 2 * r), std::max(0, height() - 2 * r));
}

bool TSetliste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Listbox && event->type() == QEvent::FocusOut)
        ListeExit();
    return TFP_Element::eventFilter(watched, event);
}

void TSetliste::Paint(QPainter& Canvas)
{
    // The list keeps its height; the element follows it.
    const int h = Listbox->height() + 2 * Rand();
    // With a list 120 high and a Rand of 3 the element becomes 126 high; once the heights agree,
    // painting leaves the size alone.
    if (h != height())
        TFP_Element::SetBounds(x(), y(), width(), h);
    TFP_Element::Paint(Canvas);
}

int32_t TSetliste::ItemIndex() const
{
    // Read in every pass: the current row counts only while it is selected.
    const int r = Listbox->currentRow();
    // Qt can keep a current row that is not selected, so the row alone could report a choice where
    // none is shown.
    const QListWidgetItem* item = r >= 0 ? Listbox->item(r) : nullptr;
    return item && item->isSelected() ? r : -1;
}

void TSetliste::SetItemIndex(int32_t i)
{
    if (i < 0 || i >= Listbox->count()) {
        // Any index outside the list means no selection, so callers may pass -1, or 0 for an empty
        // list, without testing first.
        Listbox->clearSelection();
        Listbox->setCurrentRow(-1);
        return;
    }
    Listbox->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
}

// Drops the selection along with the entries; a caller that wants it back must set it afterwards,
// as ListeClick does.
void TSetliste::FillList()
{
    Listbox->clear();
    fDateien.clear();
    ++ListenStand;
    QDir ordner(ProjektPfad);
    QFileInfoList dateien = ordner.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    QStringList namen;
    // The suffix is what follows the last dot, so Live.2.est is listed as Live.2, while a file
    // named just .EST has no base name and is left out.
    for (const QFileInfo& fi : dateien)
        if (fi.suffix().compare(QLatin1String("EST"), Qt::CaseInsensitive) == 0 && !fi.completeBaseName().isEmpty())
            namen << fi.fileName();
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(namen.begin(), namen.end(), [&c](const QString& a, const QString& b) {
        const int v = c.compare(a, b);
        // Names that differ only in case are equal to the collator; the plain comparison then
        // decides, so their order does not depend on how the folder was read.
        return v != 0 ? v < 0 : a < b;
    });
    for (const QString& n : namen) {
        fDateien << n;
        Listbox->addItem(QFileInfo(n).completeBaseName());
    }
}

QString TSetliste::Datei(int Index) const
{
    if (Index < 0 || Index >= fDateien.size())
        return {};
    return QDir(ProjektPfad).filePath(fDateien[Index]);
}

void TSetliste::ListeClick()
{
    const int32_t i = ItemIndex();
    if (i < 0)
        return;
    const QString datei = Datei(i);
    SetlisteLaedt = true;
    // The loader gives every element its values, this one too; our index comes back after it.
    struct Zurueck {
        // Resets the flag when the loader throws; on the normal way it is already reset before the
        // list is refilled.
        ~Zurueck() { SetlisteLaedt = false; }
    } zurueck;
    if (Dienste().EinstellungLaden)
        Dienste().EinstellungLaden(datei);
    SetlisteLaedt = false;
    FillList();
    SetItemIndex(i);
}

void TSetliste::ListeExit() { SetItemIndex(-1); }

void TSetliste::SetDefault() { SetItemIndex(Default); }

void TSetliste::ListHotKeyDown(THotkey* Sender)
{
    const int32_t n = Listbox->count();
    const int32_t i = ItemIndex();
    switch (Sender->Action) {
    case 1:
        SetItemIndex(0);
        break;
    case 2:
        SetItemIndex(n - 1);
        break;
    case 3:
        SetItemIndex(Default);
        break;
    case 4:
        if (i < n - 1)
            SetItemIndex(i + 1);
        break;
    case 5:
        if (i > 0)
            SetItemIndex(i - 1);
        break;
    default:
        break;
    }
    // Runs after every action, so INC on the last entry loads that entry again. In a list of 3,
    // MAX selects index 2; in an empty list n - 1 is -1, nothing gets selected and ListeClick
    // returns at once.
    ListeClick();
}

void TSetliste::SetHintergrundfarbe(QRgb C)
{
    if (Listbox) {
        QPalette p = Listbox->palette();
        p.setColor(QPalette::Base, QColor::fromRgb(C));
        Listbox->setPalette(p);
    }
    TFP_Element::SetHintergrundfarbe(C);
}

void TSetliste::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(ColorToStored(Listbox->palette().color(QPalette::Text).rgb()));
    w.WriteInteger(Default);
}

void TSetliste::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t farbe = r.ReadInteger();
    Default = r.ReadInteger();
    QPalette p = Listbox->palette();
    p.setColor(QPalette::Text, QColor::fromRgb(ColorFromStored(farbe)));
    Listbox->setPalette(p);
    // Selects without loading; while the list is still empty, Default lies outside it and nothing
    // is selected.
    SetItemIndex(Default);
    update();
}

int32_t TSetliste::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18140;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows edit the colours and the hint in local copies, which reach the element only on
    // result 1; the hotkey objects and RunTimeEditable are passed to the dialog directly.
    QRgb schrift = Listbox->palette().color(QPalette::Text).rgb();
    QRgb grund = fHintergrundfarbe;
    s.AddColorProp(SprachText("Text", "Text", "Texte"), &schrift);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &grund);
    s.AddCaptionProp(SprachText("Hotkeys", "Hotkeys", "Raccourci"));
    const QString name = SprachText("Hotkey", "Hotkey", "Raccourci");
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    QString hinweis = Hint();
    s.AddEditProp(SprachText("Hinweistext", "Hint", "Commentaire"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(SprachText("Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"),
                       &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        SetHint(hinweis);
        QPalette p = Listbox->palette();
        p.setColor(QPalette::Text, QColor::fromRgb(schrift));
        Listbox->setPalette(p);
        SetHintergrundfarbe(grund);
    }
    update();
    return ergebnis;
}

void TSetliste::SaveSetting(platform::IniFile& f, const QString& S)
{
    f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Index"), ItemIndex());
}

bool TSetliste::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Index"));
    // Selecting here loads nothing further.
    fKlickAktiv = false;
    const int32_t i = f.readInteger(abschnitt, QStringLiteral("Index"), Default);
    // A stored -1, written when nothing was selected, or an index past the end of a list that has
    // become shorter leaves the selection as it is.
    if (i >= 0 && i < Listbox->count())
        SetItemIndex(i);
    fKlickAktiv = true;
    return true;
}

void TSetliste::GetWebActions(QStringList& WebContent) { ListenWebBild(*this, WebContent); }

void TSetliste::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TSetliste::GetDetailedContent(QStringList& WebContent)
{
    QStringList eintraege;
    for (int i = 0; i < Listbox->count(); ++i)
        eintraege << Listbox->item(i)->text();
    TListenWebForm f;
    f.Breite = int32_t(std::lrint(Listbox->width() * 1.5));
    f.Schrift = Listbox->palette().color(QPalette::Text).rgb();
    f.Grund = fHintergrundfarbe;
    f.Eintraege = &eintraege;
    f.Gewaehlt = ItemIndex();
    ListenWebFormular(*this, WebContent, f);
}

void TSetliste::OnWebSubmit(const QString& Value)
{
    bool ok = false;
    // An empty or partly numeric text such as 2a fails the conversion; a valid index then takes
    // the same path as a click.
    const int i = Value.trimmed().toInt(&ok);
    if (!ok || i < 0 || i >= Listbox->count())
        return;
    SetItemIndex(i);
    ListeClick();
}
