/*
 * Turns one of three editable addresses into a clickable link. RunHerstellerDlg fills the fields
 * before exec(), so FormShow, run from the show event, can present the first one that has text;
 * after that the Link buttons pass their field's current text to Navigate. Following the link goes
 * through the OpenLink hook. When the dialog has closed, the fields are copied back into the
 * caller's array.
 */
#include "hardware/ui/makerinfodlg.h"

#include "hardware/hardwaredienste.h"
#include "base/translate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THerstellerDlg::THerstellerDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("HerstellerInfo"));
    setObjectName(QStringLiteral("HerstellerDlg"));

    GroupBox1 = new QGroupBox(QStringLiteral("Internet aufrufen..."), this);
    auto* grid = new QGridLayout(GroupBox1);
    // Addresses of the member pointers, so that one loop can build the rows and still set the
    // named members: k = 1 fills LinkEdit2 and Button2.
    QLineEdit** edits[3] = {&LinkEdit1, &LinkEdit2, &LinkEdit3};
    QPushButton** buttons[3] = {&ConnectBtn, &Button2, &Button3};
    for (int k = 0; k < 3; ++k) {
        auto* edit = new QLineEdit(GroupBox1);
        edit->setFrame(false);
        edit->setBackgroundRole(QPalette::ToolTipBase);
        edit->setAutoFillBackground(true);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        edit->setPalette(pal);
        auto* button = new QPushButton(QStringLiteral("Link %1").arg(k + 1), GroupBox1);
        // Otherwise the dialog could take a Link button as its default and press it when Enter is
        // typed in a field.
        button->setAutoDefault(false);
        grid->addWidget(edit, k, 0);
        grid->addWidget(button, k, 1);
        *edits[k] = edit;
        *buttons[k] = button;
    }
    grid->setColumnStretch(0, 1);

    WebBrowser1 = new QTextBrowser(this);
    // Stops the browser from loading the target itself; the click still arrives as anchorClicked.
    WebBrowser1->setOpenLinks(false);
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (HardwareDienste().OpenLink)
            HardwareDienste().OpenLink(url.toString());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(WebBrowser1, 1);

    connect(ConnectBtn, &QPushButton::clicked, this, [this] { Navigate(LinkEdit1->text()); });
    connect(Button2, &QPushButton::clicked, this, [this] { Navigate(LinkEdit2->text()); });
    connect(Button3, &QPushButton::clicked, this, [this] { Navigate(LinkEdit3->text()); });

    SetzeSprache();
}

void THerstellerDlg::SetzeSprache()
{
    if (SprachIndex == 1)
        GroupBox1->setTitle(QStringLiteral("Retrieve information from..."));
    else if (SprachIndex == 2)
        GroupBox1->setTitle(QStringLiteral("Recherchez l´information de..."));
}

void THerstellerDlg::Navigate(const QString& address)
{
    currentAddress_ = address;
    if (address.isEmpty()) {
        WebBrowser1->clear();
        return;
    }
    // The address goes into an attribute and into the visible text, so markup characters must be
    // escaped first: a?x=1&y=2 is inserted as a?x=1&amp;y=2.
    const QString escaped = address.toHtmlEscaped();
    WebBrowser1->setHtml(QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(escaped));
}

// Escape and the window's close button get here through reject(), so they end in Accepted as well.
void THerstellerDlg::done(int) { QDialog::done(QDialog::Accepted); }

void THerstellerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void THerstellerDlg::FormShow()
{
    QString caption = windowTitle();
    const qsizetype cr = caption.indexOf(u'\r');
    if (cr >= 0) {
        caption[cr] = u' ';
        setWindowTitle(caption);
    }
    for (QLineEdit* edit : {LinkEdit1, LinkEdit2, LinkEdit3}) {
        if (!edit->text().isEmpty()) {
            Navigate(edit->text());
            return;
        }
    }
}

int RunHerstellerDlg(const QString& caption, std::array<QString, 3>& links)
{
    THerstellerDlg dlg;
    dlg.setWindowTitle(caption);
    dlg.LinkEdit1->setText(links[0]);
    dlg.LinkEdit2->setText(links[1]);
    dlg.LinkEdit3->setText(links[2]);
    dlg.setWindowState(Qt::WindowMaximized);
    const int result = dlg.exec();
    links[0] = dlg.LinkEdit1->text();
    links[1] = dlg.LinkEdit2->text();
    links[2] = dlg.LinkEdit3->text();
    return result;
}

void InstallHerstellerDlg() { HardwareDienste().HerstellerDlg = &RunHerstellerDlg; }
