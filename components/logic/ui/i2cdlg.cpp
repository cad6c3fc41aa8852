/*
 * Edits the command sequence of an I2C master in a modal dialog. Zeigen copies the master's words
 * into I2C_Programm, runs the dialog and writes everything back only when it ends with 1. In
 * between, each click goes through KnopfClick, which changes I2C_Programm and then has FuelleListe
 * rebuild the visible list. Line numbers in the list are used directly as indexes into
 * I2C_Programm, so a change to the vector must be followed by FuelleListe.
 */
#include "components/logic/ui/i2cdlg.h"

#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QWhatsThis>
#include <algorithm>

TI2C_Dlg::TI2C_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("I2C MASTER"));
    setFixedSize(420, 404);
    // Help from the title bar, except in a compiled program, which ships no help.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !CompiledFlag);

    GroupBox1 = new QGroupBox(QStringLiteral("I2C COMMAND SEQUENCE"), this);
    GroupBox1->setGeometry(8, 8, 404, 330);
    lbProgramm = new QListWidget(GroupBox1);
    lbProgramm->setGeometry(8, 20, 220, 300);
    // The position in this table is the tag passed to KnopfClick: 0 to 10 are program words, and
    // 11 to 13 must stay in line with TagDelete, TagUp and TagDown.
    static const char* const knoepfe[] = {"START",       "SEND READ ADRESS", "SEND WRITE ADRESS", "SEND DATA BYTE",
                                          "RECEIVE DATA BYTE", "STOP",        "ACKNOWLEDGE",       "WAIT ACKNOWLEDGE",
                                          "NO ACKNOWLEDGE",    "LOOP START",  "LOOP END",          "DELETE",
                                          "UP",                "DOWN"};
    for (int tag = 0; tag < int(std::size(knoepfe)); ++tag) {
        auto* k = new QPushButton(QString::fromLatin1(knoepfe[tag]), GroupBox1);
        // The 14 buttons sit 20 pixels apart; the last starts at 280 and ends just above the loop
        // count at 300.
        k->setGeometry(236, 20 + tag * 20, 160, 19);
        // Push buttons in a dialog are auto-default otherwise, and Enter on a focused one would
        // press it instead of OK.
        k->setAutoDefault(false);
        connect(k, &QPushButton::clicked, this, [this, tag] { KnopfClick(tag); });
        fKnoepfe.push_back(k);
    }
    auto* loops = new QLabel(QStringLiteral("Loops:"), GroupBox1);
    loops->setGeometry(236, 302, 50, 20);
    LoopSpin = new QSpinBox(GroupBox1);
    LoopSpin->setGeometry(290, 300, 106, 22);
    LoopSpin->setRange(1, int(TBT_I2C_Master::MaxLoopValue));

    cb_CLK = new QCheckBox(QStringLiteral("Internal CLK"), this);
    cb_CLK->setGeometry(16, 346, 180, 20);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(236, 372, 84, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this);
    CancelBtn->setGeometry(328, 372, 84, 25);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

bool TI2C_Dlg::event(QEvent* e)
{
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // Leaves the mode at once, so that the next click is not taken as a question about a
        // widget; the help page opens directly instead.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpContext(18757);
        return true;
    }
    return QDialog::event(e);
}

// Rebuilds the list from scratch, which loses the selection; callers therefore pass the line to
// select afterwards. -1 selects none.
void TI2C_Dlg::FuelleListe(int Zeile)
{
    lbProgramm->clear();
    for (const int32_t wort : I2C_Programm)
        lbProgramm->addItem(QString::fromLatin1(I2CWortText(wort)));
    lbProgramm->setCurrentRow(Zeile >= 0 && Zeile < lbProgramm->count() ? Zeile : -1);
}

void TI2C_Dlg::KnopfClick(int Tag)
{
    const int s = lbProgramm->currentRow(); // -1: nothing selected
    const int n = int(I2C_Programm.size());
    auto& p = I2C_Programm;
    if (Tag >= 0 && Tag < I2CWortAnzahl) {
        if (Tag == I2CSchleifeAnfang || Tag == I2CSchleifeEnde) {
            // At most one of each: pressed again it moves to the selected line.
            const auto da = std::find(p.begin(), p.end(), Tag);
            if (da != p.end()) {
                // With no line selected there is nowhere to move the word to, so it stays.
                if (s < 0)
                    return;
                p.erase(da);
                const int ziel = std::min(s, int(p.size()));
                p.insert(p.begin() + ziel, Tag);
                FuelleListe(ziel);
                return;
            }
        }
        if (s < 0) {
            p.push_back(Tag);
            // Still nothing is selected, so further presses keep appending.
            FuelleListe(-1);
        } else {
            // Inserted before the selected line, which stays selected: words go in in the order
            // they are pressed.
            p.insert(p.begin() + s, Tag);
            FuelleListe(s + 1);
        }
        return;
    }
    if (s < 0)
        return;
    switch (Tag) {
    case TagDelete:
        p.erase(p.begin() + s);
        // The following word moves up into the selection. After deleting the last line the one
        // before it is selected, and an emptied list gives -1.
        FuelleListe(std::min(s, int(p.size()) - 1));
        break;
    case TagUp:
        if (s > 0) {
            std::swap(p[size_t(s)], p[size_t(s - 1)]);
            FuelleListe(s - 1);
        }
        break;
    case TagDown:
        if (s < n - 1) {
            std::swap(p[size_t(s)], p[size_t(s + 1)]);
            FuelleListe(s + 1);
        }
        break;
    default:
        break;
    }
}

int32_t TI2C_Dlg::Zeigen(TBT_I2C_Master& B)
{
    I2C_Programm = B.ProgrammList;
    cb_CLK->setChecked(B.CLK_Internal);
    // The spin box limits what it is given: a stored count of 0 shows as 1, and OK then writes 1
    // back.
    LoopSpin->setValue(int(B.LoopValue));
    FuelleListe(0);
    // Escape and the close button end the dialog with neither 1 nor 2; they count as Cancel, and B
    // stays untouched.
    if (exec() != 1)
        return 2;
    B.ProgrammList = I2C_Programm;
    B.CLK_Internal = cb_CLK->isChecked();
    B.LoopValue = uint32_t(LoopSpin->value());
    return 1;
}

void InstalliereI2CDialog(QWidget* parent)
{
    // The stored function outlives this call. QPointer turns null if the parent is destroyed
    // first, and the dialog is then opened without a parent.
    QPointer<QWidget> eltern(parent);
    SetI2CDialog([eltern](TBT_I2C_Master& B) {
        TI2C_Dlg dlg(eltern.data());
        return dlg.Zeigen(B);
    });
}
