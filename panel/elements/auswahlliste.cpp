/*
 * Puts a drop-down list with colours and ten hotkeys on a panel element and keeps its selected
 * index in Stand. Hotkeys, stored settings and browser input go through Waehle, which bounds the
 * index, and then ComboChange, which copies it to Stand. The list's change signal calls
 * ComboChange too, but stays silent when the index does not change or signals are blocked, so
 * those paths call it themselves.
 */
#include "panel/elements/auswahlliste.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/listenweb.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QResizeEvent>

TAuswahlliste::TAuswahlliste(QWidget* AOwner) : TFP_Element(AOwner), FZeichenFarbe(qRgb(0, 0xFF, 0))
{
    Combobox = new QComboBox(this);
    Combobox->setEditable(false);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    Combobox->setFont(f);
    Combobox->setMaxVisibleItems(16);
    connect(Combobox, &QComboBox::currentIndexChanged, this, [this] { ComboChange(); });
    Combobox->installEventFilter(this);
    setFocusProxy(Combobox);
    SetHint(SprachText("Auswahlliste", "Selection", "Sélection"));
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { ListHotKeyDown(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position of a text is the Action number that ListHotKeyDown switches on: 0 does nothing,
    // 1 is MIN, 5 is DEC. Both must change together.
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"),
                                                              QStringLiteral("= MAX"), QStringLiteral("= RST"),
                                                              QStringLiteral("= INC"), QStringLiteral("= DEC")});
    SetZeichenFarbe(FZeichenFarbe);
    SetHintergrundfarbe(qRgb(0, 0, 0));
    SetBounds(x(), y(), 96, 21);
}

TAuswahlliste::~TAuswahlliste() = default; // the list goes with its parent

void TAuswahlliste::einpassen()
{
    const int r = Rand();
    Combobox->setGeometry(r, r, std::max(0, width() - 2 * r), Combobox->sizeHint().height());
}

void TAuswahlliste::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    (void)AHeight;
    TFP_Element::SetBounds(ALeft, ATop, AWidth, Combobox->sizeHint().height() + 2 * Rand());
    // Qt holds back resize events while a widget is hidden and sends none for an unchanged size,
    // so the list is fitted here as well.
    einpassen();
}

void TAuswahlliste::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    einpassen();
}

void TAuswahlliste::ComboChange() { Stand = Combobox->currentIndex(); }

void TAuswahlliste::Waehle(int32_t i) { Combobox->setCurrentIndex(i >= 0 && i < Combobox->count() ? i : -1); }

void TAuswahlliste::SetEintraege(const QStringList& Eintraege)
{
    const int32_t i = Combobox->currentIndex();
    // clear() drops the index to -1 and addItems() on an empty list selects entry 0; blocked,
    // neither reaches Stand. The caller has to call ComboChange afterwards, as ShowDlg does.
    const QSignalBlocker sperre(Combobox);
    Combobox->clear();
    Combobox->addItems(Eintraege);
    // With entry 5 selected, a new list of 8 keeps 5 and a list of 4 ends with none; without this
    // line entry 0 would stay selected.
    Combobox->setCurrentIndex(i < Combobox->count() ? i : -1);
}

QStringList TAuswahlliste::Eintraege() const
{
    QStringList l;
    l.reserve(Combobox->count());
    for (int i = 0; i < Combobox->count(); ++i)
        l << Combobox->itemText(i);
    return l;
}

void TAuswahlliste::SetZeichenFarbe(QRgb C)
{
    FZeichenFarbe = C;
    QPalette p = Combobox->palette();
    for (QPalette::ColorRole rolle : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        p.setColor(rolle, QColor::fromRgb(C));
    Combobox->setPalette(p);
    // The opened list shows the same colours.
    Combobox->view()->setPalette(p);
    update();
}

void TAuswahlliste::SetHintergrundfarbe(QRgb C)
{
    if (Combobox) {
        QPalette p = Combobox->palette();
        for (QPalette::ColorRole rolle : {QPalette::Base, QPalette::Button, QPalette::Window})
            p.setColor(rolle, QColor::fromRgb(C));
        Combobox->setPalette(p);
        Combobox->view()->setPalette(p);
    }
    TFP_Element::SetHintergrundfarbe(C);
}

void TAuswahlliste::SetDefault()
{
    Waehle(Default);
    ComboChange();
}

// INC and DEC stop at the ends instead of wrapping. With no selection (-1) INC picks entry 0 and
// DEC does nothing. In an empty list the index stays -1, because Waehle finds no entry to select.
void TAuswahlliste::ListHotKeyDown(THotkey* Sender)
{
    const int32_t n = Combobox->count();
    const int32_t i = Combobox->currentIndex();
    switch (Sender->Action) {
    case 1:
        Waehle(0);
        break;
    case 2:
        Waehle(n - 1);
        break;
    case 3:
        Waehle(Default);
        break;
    case 4:
        if (i < n - 1)
            Waehle(i + 1);
        break;
    case 5:
        if (i > 0)
            Waehle(i - 1);
        break;
    default:
        break;
    }
    ComboChange();
}

void TAuswahlliste::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    // ReadFromStream expects this order: count, texts, text colour, background, default. The
    // selected index is not part of the record; SaveSetting keeps it.
    w.WriteInteger(int32_t(Combobox->count()));
    for (int i = 0; i < Combobox->count(); ++i)
        w.WriteString(Combobox->itemText(i));
    RohInt32Schreiben(w, ColorToStored(FZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    w.WriteInteger(Default);
}

void TAuswahlliste::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t n = r.ReadInteger();
    // The count is tested before it sizes the reserve below, so a damaged record cannot ask for a
    // huge list.
    if (n < 0 || n > MaxEintraege)
        throw EReadError(QStringLiteral("TAuswahlliste: ungültige Zahl der Einträge (%1)").arg(n));
    r.CheckCount(n);
    QStringList eintraege;
    eintraege.reserve(n);
    for (int32_t i = 0; i < n; ++i)
        eintraege << r.ReadString();
    const int32_t farbe = RohInt32Lesen(r);
    const int32_t grund = RohInt32Lesen(r);
    const int32_t vorgabe = r.ReadInteger();
    {
        // The whole record is in locals by now, so a read error leaves the entries, text colour
        // and default as they were.
        const QSignalBlocker sperre(Combobox);
        Combobox->clear();
        Combobox->addItems(eintraege);
    }
    SetZeichenFarbe(ColorFromStored(farbe));
    SetHintergrundfarbe(ColorFromStored(grund));
    Default = vorgabe;
    Waehle(Default);
    // With Default 0 the index is already 0 after addItems, no signal comes, and Stand would keep
    // its old value without this call.
    ComboChange();
    update();
}

int32_t TAuswahlliste::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18125;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows edit these copies, which are taken over only with result 1; the hotkeys and
    // RunTimeEditable are handed to the dialog directly.
    QRgb farbe = FZeichenFarbe;
    QRgb grund = fHintergrundfarbe;
    int32_t vorgabe = Default;
    QStringList eintraege = Eintraege();
    const QStringList vorher = eintraege;
    s.AddColorProp(SprachText("Farbe", "Colour", "Couleur"), &farbe);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &grund);
    s.AddSpinProp(SprachText("Vorgabe", "Default", "Défaut"), &vorgabe, 0, 15, 64);
    s.AddCaptionProp(SprachText("Text", "Text", "Texte"));
    s.AddMemoProp(SprachText("Text", "Text", "Texte"), &eintraege, 190, 120);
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
        SetHintergrundfarbe(grund);
        Default = vorgabe;
        FZeichenFarbe = farbe;
        // ReadFromStream refuses more entries than this, so a longer list could be saved but not
        // loaded.
        if (eintraege.size() > MaxEintraege)
            eintraege.resize(MaxEintraege);
        if (eintraege != vorher) {
            SetEintraege(eintraege);
            ComboChange();
        }
    }
    SetZeichenFarbe(FZeichenFarbe);
    if (OnItemCountChange)
        OnItemCountChange(this);
    return ergebnis;
}

void TAuswahlliste::SaveSetting(platform::IniFile& f, const QString& S)
{
    // -1 is stored when nothing is selected, and loading it selects nothing again.
    f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), Combobox->currentIndex());
}

bool TAuswahlliste::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    // A missing value selects Default and the result is still true; only TestOnly tells whether a
    // value exists.
    Waehle(f.readInteger(abschnitt, QStringLiteral("Value"), Default));
    ComboChange();
    return true;
}

void TAuswahlliste::GetWebActions(QStringList& WebContent) { ListenWebBild(*this, WebContent); }

void TAuswahlliste::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TAuswahlliste::GetDetailedContent(QStringList& WebContent)
{
    const QStringList eintraege = Eintraege();
    TListenWebForm f;
    f.Breite = Combobox->width();
    f.Schrift = FZeichenFarbe;
    f.Grund = fHintergrundfarbe;
    f.FormBlank = true;
    f.MitWert = true;
    f.Wert = Combobox->currentText();
    // The form holds only a pointer, so the local list must stay alive until ListenWebFormular
    // returns.
    f.Eintraege = &eintraege;
    f.Gewaehlt = Combobox->currentIndex();
    ListenWebFormular(*this, WebContent, f);
}

void TAuswahlliste::OnWebSubmit(const QString& Value)
{
    bool ok = false;
    const int i = Value.trimmed().toInt(&ok);
    // Waehle would turn a bad index into no selection, so it is refused here. With 5 entries "4"
    // picks the last, while "5" and "x" change nothing.
    if (!ok || i < 0 || i >= Combobox->count())
        return;
    Waehle(i);
    ComboChange();
}
