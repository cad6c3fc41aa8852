/*
 * Draws the jump label, edits its name and looks labels up by that name. Simuliere copies the text
 * at input 0 into JumpString, which keeps it until the next pass. FindeSprung walks the list that
 * GetSprungliste gathers and compares names exactly, case included, so a rename through ShowDlg
 * counts from the next search on.
 */
#include "core/sprung.h"

#include "core/leinwand.h"
#include "core/platine.h"
#include "base/propdialog.h"
#include "base/translate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

TBTJump::TBTJump()
{
    SetKlassenName(QStringLiteral("TBTJump"));
    SetEingangsAnz(1);
    FestePins = true;
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("JMP");
    HasteDialog = true;
    HelpContext = 18532;
}

QString TBTJump::BiboName() const
{
    return Translate(QStringLiteral("Sprung"));
}

void TBTJump::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

void TBTJump::Simuliere()
{
    JumpString = GetString(0);
}

TRect TBTJump::MaxRect() const
{
    TRect r = TGrundBT::MaxRect();
    // The same margins that Paint leaves above and below the flag: 5 at the top, 20 at the bottom.
    r.Top += 5;
    r.Bottom -= 20;
    return r;
}

void TBTJump::Paint(QPainter& aCanvas)
{
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 26));
    for (const TBauteilPin* p : E_Pin)
        ZeichneAnschluss(aCanvas, *p, true);

    const TRect& g = Gehaeuse;
    const int mitte = (g.Top + g.Bottom) / 2;
    QPolygon fahne({QPoint(g.Left, g.Top + 5), QPoint(g.Right - 15, g.Top + 20), QPoint(g.Right, mitte),
                    QPoint(g.Right - 15, g.Bottom - 20), QPoint(g.Left, g.Bottom - 20)});
    // Mirrors about the middle of the housing: with Left 10 and Right 70 the tip moves from x 70
    // to 10 and the shoulders from 55 to 25.
    if (PinTausch())
        for (QPoint& p : fahne)
            p.setX(g.Left + g.Right - p.x()); // the flag points the other way
    aCanvas.setPen(QPen(fMarkiert ? QColor(255, 0, 0) : FunctionColor, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawPolygon(fahne);

    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 25));
    aCanvas.setPen(QColor(0, 0, 0));
    if (leinwand::TextLesbar(aCanvas))
        aCanvas.drawText(fahne.boundingRect(), Qt::AlignCenter, getName());
}

int32_t TBTJump::ShowDlg()
{
    // The dialog edits this copy through its pointer, so any result other than 1 leaves the name
    // as it was.
    QString name = getName();
    Default_Dlg->Caption = Translate(QStringLiteral("Sprung"));
    Default_Dlg->HelpContext = HelpContext;
    Default_Dlg->PropScrollBox().AddEditProp(QStringLiteral("Name"), &name, MaxNamenLaenge, 200);
    const int32_t r = Default_Dlg->ShowModal();
    if (r == 1)
        setName(name);
    return r;
}

const std::vector<TBauteil*>& TPlatine::GetSprungliste()
{
    // Refilled on each call in BauteilListe order; a reference from an earlier call shows the new
    // content too.
    Sprungliste.clear();
    for (TBauteil* b : BauteilListe)
        if (dynamic_cast<TBTJump*>(b))
            Sprungliste.push_back(b);
    return Sprungliste;
}

TBTJump* FindeSprung(TPlatine& Schaltung, const QString& Name)
{
    TBTJump* gefunden = nullptr;
    for (TBauteil* b : Schaltung.GetSprungliste()) {
        // The unchecked cast holds because GetSprungliste admits only what passed dynamic_cast to
        // TBTJump.
        auto* j = static_cast<TBTJump*>(b);
        if (j->getName() == Name)
            gefunden = j; // the last of that name wins
    }
    return gefunden;
}
