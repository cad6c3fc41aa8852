/*
 * Hosts a browser engine as a child widget of a panel element and filters what it may open.
 * BrowserErzeugen is where the engine is made: the constructor, a change of parent and loading
 * from a stream all lead there. Addresses pass through pruefen on two paths, from Navigate and
 * from the engine's own Erlaubt callback. In the other direction the engine's Geaendert callback
 * refreshes the cached address and title, and GetWebStatus shows that title. Without an engine the
 * control methods do nothing.
 */
#include "panel/elements/fpbrowser.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/medienmotor.h"

#include <QEvent>
#include <QPainter>

namespace {

// What a link on the web page may point at: only http and https; anything else is shown as
// text (the start pages live inside the program and mean nothing to another browser).
bool fpbrowserVerlinkbar(const QString& s)
{
    // A text without a scheme gives an empty schema here and so stays plain text; no http is added
    // as in Navigate.
    const QUrl u(s);
    const QString schema = u.scheme().toLower();
    return u.isValid() && (schema == QLatin1String("http") || schema == QLatin1String("https"));
}

} // namespace

TFP_Browser::TFP_Browser(QWidget* AOwner) : TFP_Element(AOwner)
{
    HintergrundWieFrontplatte = true;
    fHintergrundfarbe = FrontplattenFarbe;
    setMinimumSize(16, 16);
    resize(200, 200);
    SetHint(QStringLiteral("Browser"));
    // Must be set before BrowserErzeugen, which copies it into the still empty CurrentURL.
    HomeUrl = StandardHome();
    BrowserErzeugen();
}

TFP_Browser::~TFP_Browser()
{
    // The engine's widget is a child; it goes before the element's members do.
    fMotor.reset();
}

QString TFP_Browser::StandardHome()
{
    return QLatin1String(SprachIndex == 0 ? StartseiteDeutsch : StartseiteEnglisch);
}

bool TFP_Browser::event(QEvent* e)
{
    const bool r = TFP_Element::event(e);
    // Qt also sends this when the parent is taken away; BrowserErzeugen then just frees the
    // engine.
    if (e->type() == QEvent::ParentChange)
        BrowserErzeugen();
    return r;
}

void TFP_Browser::BrowserErzeugen()
{
    // The old engine goes first, even when no new one can follow.
    fMotor.reset();
    if (!parentWidget() || !BrowserMotorFabrik())
        return;
    if (CurrentURL.isEmpty())
        CurrentURL = HomeUrl;
    fMotor = BrowserMotorFabrik()(this);
    if (!fMotor)
        return;
    // Both callbacks are set before Navigate below, so the first load is already checked and
    // noticed. They capture this, which holds because the element owns the engine and frees it in
    // its destructor.
    fMotor->Erlaubt = [this](const QUrl& u) { return pruefen(u); };
    fMotor->Geaendert = [this] { motorGeaendert(); };
    if (QWidget* w = fMotor->Widget()) {
        if (w->parentWidget() != this)
            w->setParent(this);
        const int r = Rand();
        // The lower bound keeps the size positive when the border eats the element: width 16 with
        // a border of 10 would give -4, and becomes 1.
        w->setGeometry(r, r, std::max(1, width() - 2 * r), std::max(1, height() - 2 * r));
        // setParent hides a widget, so it has to be shown again.
        w->show();
    }
    Navigate(CurrentURL);
}

void TFP_Browser::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    if (fMotor)
        if (QWidget* w = fMotor->Widget()) {
            const int r = Rand();
            w->setGeometry(r, r, std::max(1, width() - 2 * r), std::max(1, height() - 2 * r));
        }
}

bool TFP_Browser::pruefen(const QUrl& Adresse)
{
    if (BrowserAdresseErlaubt(Adresse))
        return true;
    const QString s = Adresse.toString();
    ++fAbweisungen;
    // Each refusal counts, but only a change of address is reported: A, A, B, A counts four and
    // reports three. The address is stored before the signal, so a handler that runs into the same
    // one again causes no second report.
    if (s != fLetzteAbweisung) {
        fLetzteAbweisung = s;
        qWarning().noquote() << QStringLiteral("Browser: Adresse abgewiesen (nur http und https): %1").arg(s);
        emit Abgewiesen(s);
    }
    return false;
}

void TFP_Browser::motorGeaendert()
{
    // reset() clears the pointer before it deletes the engine, so a notice sent during its
    // destruction ends here.
    if (!fMotor)
        return;
    const QString ort = fMotor->LocationURL().toString();
    const QString titel = fMotor->LocationName();
    if (ort != fOrt || titel != fTitel) {
        fOrt = ort;
        fTitel = titel;
        ++fStand;
    }
}

bool TFP_Browser::Navigate(const QString& Adresse)
{
    if (Adresse.trimmed().isEmpty())
        return false;
    const QUrl u = QUrl::fromUserInput(Adresse.trimmed());
    if (!pruefen(u))
        return false;
    // True means the address is permitted, not that it was loaded; CurrentURL is left as it is.
    if (!fMotor)
        return true;
    fMotor->Navigate(u);
    return true;
}

void TFP_Browser::Refresh()
{
    if (fMotor)
        fMotor->Refresh();
}

void TFP_Browser::GoForward()
{
    if (fMotor)
        fMotor->GoForward();
}

void TFP_Browser::GoBack()
{
    if (fMotor)
        fMotor->GoBack();
}

void TFP_Browser::Abbrechen()
{
    if (fMotor)
        fMotor->Stop();
}

bool TFP_Browser::Busy() const { return fMotor && fMotor->Busy(); }

void TFP_Browser::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    if (!FUserEdit && GetTransparent())
        return;
    const int r = Rand();
    QPen stift(Qt::DotLine);
    stift.setWidth(0);
    stift.setColor(FUserEdit ? QColor(Qt::black) : QColor::fromRgb(FrontplattenFarbe));
    Canvas.save();
    Canvas.setPen(stift);
    Canvas.setBrush(GetTransparent() ? QBrush(Qt::NoBrush) : QBrush(QColor::fromRgb(fHintergrundfarbe)));
    Canvas.drawRect(QRect(QPoint(r, r), QPoint(width() - r - 1, height() - r - 1)));
    Canvas.restore();
}

void TFP_Browser::WriteToStream(TWriter& w)
{
    // The order of these fields is the stream format and must match ReadFromStream.
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    w.WriteString(HomeUrl);
    w.WriteString(CurrentURL);
}

void TFP_Browser::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t breite = r.ReadInteger();
    const int32_t hoehe = r.ReadInteger();
    // Thrown before the size and the addresses of this element are touched.
    if (breite < 0 || hoehe < 0)
        throw EReadError(QStringLiteral("Ungültige Größe des Browsers (%1 x %2)").arg(breite).arg(hoehe));
    QString home = r.ReadString();
    QString aktuell = r.ReadString();
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    HomeUrl = home;
    CurrentURL = aktuell;
    // Comes last, because the new engine takes its geometry from the size and its page from the
    // addresses just read.
    BrowserErzeugen();
}

int32_t TFP_Browser::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18088;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString home = HomeUrl;
    s.AddCaptionProp(QStringLiteral("HOME"));
    s.AddEditProp(QStringLiteral("URL"), &home, 0, 200);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        HomeUrl = home;
        // Opened the next time the engine is made (loading, placing the element anew).
        CurrentURL = HomeUrl;
    }
    return ergebnis;
}

void TFP_Browser::GetWebStatus(QStringList& WebContent)
{
    const QString titel = fTitel.isEmpty() ? CurrentURL : fTitel;
    // Escaping also covers quotes, so the address cannot end the HREF attribute. Both texts go
    // into one arg() call, which replaces in a single pass; a %20 in the address is therefore not
    // taken for a place mark.
    if (fpbrowserVerlinkbar(CurrentURL))
        WebContent.append(QStringLiteral("<A HREF=\"%1\">%2</A>").arg(CurrentURL.toHtmlEscaped(), titel.toHtmlEscaped()));
    else
        WebContent.append(titel.toHtmlEscaped());
}
