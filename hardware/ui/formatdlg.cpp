/*
 * Edits a number format as one display style with digit counts, a plus sign option and a prefix
 * and suffix, and shows sample Min and Max texts while the user types. A caller loads it with
 * SetFormat, runs it and takes ResultFormat after result 1. Options is the state the parts share:
 * the radio buttons and the leading zero box write it, updateFields derives from it which fields
 * are enabled, and UpdateExamples passes it with the field values to FormatExampleTexts. The other
 * inputs keep their values in the widgets until ResultFormat reads them.
 */
#include "hardware/ui/formatdlg.h"

#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The style a format is shown with when more than one is set: the formatter's order.
TFormatOption formatDlgStyleOf(TFormatOptions options, bool& found)
{
    // The first match wins: a set with both Fixed and Hexadecimal counts as Fixed. NoZero alone is
    // no style. When found is false the returned Float is only a filler, so callers must test
    // found first.
    found = true;
    for (TFormatOption o : {TFormatOption::Unformatted, TFormatOption::Expo, TFormatOption::Fixed,
                            TFormatOption::Float, TFormatOption::Hexadecimal, TFormatOption::Binary})
        if (options.contains(o))
            return o;
    found = false;
    return TFormatOption::Float;
}

// n - 1 zeros and a final "1" (nothing for n <= 0).
QString formatDlgSmallest(int n)
{
    // For example 3 gives "001" and 1 gives "1": the smallest step that many decimals can show.
    return n <= 0 ? QString() : QString(n - 1, QLatin1Char('0')) + QLatin1Char('1');
}

} // namespace

// The sign goes between prefix and digits. Fixed with vk 4, nk 2 and plus gives "-0000,01" and
// "+9999,99"; with NoZero the first becomes "-0,01". Without any style only prefix and suffix are
// left.
std::pair<QString, QString> FormatExampleTexts(TFormatOptions options, int vk, int nk, int stellen,
                                               const QString& prefix, const QString& suffix, bool plus)
{
    QString lo = prefix, hi = prefix;
    bool found = false;
    const TFormatOption style = formatDlgStyleOf(options, found);
    if (found) {
        if (plus && (style == TFormatOption::Fixed || style == TFormatOption::Float || style == TFormatOption::Expo)) {
            lo += QLatin1Char('-');
            hi += QLatin1Char('+');
        }
        switch (style) {
        case TFormatOption::Unformatted:
            lo += QStringLiteral("\"String\"");
            hi += QStringLiteral("\"String\"");
            break;
        case TFormatOption::Expo:
            // One digit stands before the comma, so stellen 4 leaves three after it: "0,001E-99"
            // and "9,999E+99".
            lo += QStringLiteral("0,") + formatDlgSmallest(stellen - 1) + QStringLiteral("E-99");
            hi += QStringLiteral("9,") + QString(std::max(stellen - 1, 0), QLatin1Char('9')) + QStringLiteral("E+99");
            break;
        case TFormatOption::Float:
            // The digits are shared between both sides of the comma: stellen 4 gives "0,001" as
            // the smallest and "9999" as the largest.
            lo += QStringLiteral("0,") + formatDlgSmallest(stellen - 1);
            hi += QString(std::max(stellen, 0), QLatin1Char('9'));
            break;
        case TFormatOption::Fixed:
            lo += options.contains(TFormatOption::NoZero) ? QStringLiteral("0") : QString(std::max(vk, 0), QLatin1Char('0'));
            hi += QString(std::max(vk, 0), QLatin1Char('9'));
            // Without decimals the comma goes too.
            if (nk > 0) {
                lo += QLatin1Char(',') + formatDlgSmallest(nk);
                hi += QLatin1Char(',') + QString(nk, QLatin1Char('9'));
            }
            break;
        case TFormatOption::Hexadecimal:
            lo += QString(std::max(stellen, 0), QLatin1Char('0'));
            hi += QString(std::max(stellen, 0), QLatin1Char('F'));
            break;
        case TFormatOption::Binary:
            lo += QString(std::max(stellen, 0), QLatin1Char('0'));
            hi += QString(std::max(stellen, 0), QLatin1Char('1'));
            break;
        default:
            break;
        }
    }
    return {lo + suffix, hi + suffix};
}

TFormatDlg::TFormatDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Format"));

    rb_Fixed = new QRadioButton(QStringLiteral("Komma &fest:"), this);
    rb_Float = new QRadioButton(QStringLiteral("&Fliesskomma:"), this);
    rb_Hex = new QRadioButton(QStringLiteral("&Hex:"), this);
    rb_Bin = new QRadioButton(QStringLiteral("&Bin:"), this);
    rb_Exp = new QRadioButton(QStringLiteral("&Exp:"), this);
    rb_Unformatted = new QRadioButton(QStringLiteral("&Unformatiert/$String"), this);

    const auto spin = [this](int min, int max, int value) {
        auto* s = new QSpinBox(this);
        s->setRange(min, max);
        s->setValue(value);
        return s;
    };
    VorkommaLabel = new QLabel(QStringLiteral("Vorkomma"), this);
    // The ranges also bind SetFormat, because a spin box clamps what it is given: a VK of 25 shows
    // as 20.
    se_Vorkomma = spin(1, 20, 4);
    NachkommaLabel = new QLabel(QStringLiteral("Nachkomma"), this);
    se_Nachkomma = spin(0, 20, 2);
    StellenLabel = new QLabel(QStringLiteral("Stellen"), this);
    se_Stellen = spin(1, 32, 4);
    cb_NoZero = new QCheckBox(QStringLiteral("führende &Nullen unterdrücken"), this);
    cb_Plus = new QCheckBox(QStringLiteral("&Pluszeichen anzeigen"), this);

    RahmenBox = new QGroupBox(QStringLiteral("Datenrahmen"), this);
    PrefixLabel = new QLabel(QStringLiteral("Prefix:"), RahmenBox);
    PrefixEdit = new QLineEdit(RahmenBox);
    SuffixLabel = new QLabel(QStringLiteral("Suffix:"), RahmenBox);
    SuffixEdit = new QLineEdit(RahmenBox);
    auto* rahmen = new QGridLayout(RahmenBox);
    rahmen->addWidget(PrefixLabel, 0, 0);
    rahmen->addWidget(PrefixEdit, 0, 1);
    rahmen->addWidget(SuffixLabel, 1, 0);
    rahmen->addWidget(SuffixEdit, 1, 1);

    BeispielBox = new QGroupBox(QStringLiteral("Formatbeispiele"), this);
    MinLabel = new QLabel(BeispielBox);
    MaxLabel = new QLabel(BeispielBox);
    // Prefix and suffix are the user's own text. As plain text a prefix such as "<b>" shows as
    // typed instead of being taken for markup.
    MinLabel->setTextFormat(Qt::PlainText);
    MaxLabel->setTextFormat(Qt::PlainText);
    auto* beispiel = new QGridLayout(BeispielBox);
    beispiel->addWidget(new QLabel(QStringLiteral("Min."), BeispielBox), 0, 0);
    beispiel->addWidget(MinLabel, 0, 1);
    beispiel->addWidget(new QLabel(QStringLiteral("Max."), BeispielBox), 1, 0);
    beispiel->addWidget(MaxLabel, 1, 1);
    beispiel->setColumnStretch(1, 1);

    cb_AllChannels = new QCheckBox(QStringLiteral("Format für alle Kanäle &übernehmen"), this);
    // Stays hidden unless SetFormat is told to offer it. ResultFormat does not carry its state, so
    // the caller has to read the box itself.
    cb_AllChannels->hide();
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBtn->setAutoDefault(false);

    auto* styles = new QGridLayout;
    styles->addWidget(rb_Fixed, 0, 0);
    styles->addWidget(VorkommaLabel, 0, 1);
    styles->addWidget(se_Vorkomma, 0, 2);
    styles->addWidget(NachkommaLabel, 0, 3);
    styles->addWidget(se_Nachkomma, 0, 4);
    styles->addWidget(cb_NoZero, 1, 1, 1, 4);
    styles->addWidget(rb_Float, 2, 0);
    styles->addWidget(StellenLabel, 2, 1);
    styles->addWidget(se_Stellen, 2, 2);
    styles->addWidget(rb_Hex, 3, 0);
    styles->addWidget(rb_Bin, 4, 0);
    styles->addWidget(rb_Exp, 5, 0);
    styles->addWidget(rb_Unformatted, 6, 0, 1, 3);
    styles->addWidget(cb_Plus, 7, 0, 1, 5);
    styles->setColumnStretch(5, 1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(RahmenBox, 1);
    boxes->addWidget(BeispielBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_AllChannels);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(styles);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    // Needs all the widgets above, since it replaces their German texts.
    setzeSprache();

    const std::pair<QRadioButton*, TFormatOption> radios[] = {
        {rb_Fixed, TFormatOption::Fixed},     {rb_Float, TFormatOption::Float},
        {rb_Hex, TFormatOption::Hexadecimal}, {rb_Bin, TFormatOption::Binary},
        {rb_Exp, TFormatOption::Expo},        {rb_Unformatted, TFormatOption::Unformatted},
    };
    for (const auto& [radio, style] : radios)
        connect(radio, &QRadioButton::toggled, this, [this, style = style](bool on) {
            // Changing the style toggles two buttons, the old one off and the new one on; only the
            // one going on may set the style.
            if (on)
                ChooseStyle(style);
        });
    connect(cb_NoZero, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Options.include(TFormatOption::NoZero);
        else
            Options.exclude(TFormatOption::NoZero);
        // Options has to be changed before this, as the examples are built from it and not from
        // the box.
        UpdateExamples();
    });
    for (QSpinBox* s : {se_Vorkomma, se_Nachkomma, se_Stellen})
        connect(s, &QSpinBox::valueChanged, this, [this] { UpdateExamples(); });
    for (QLineEdit* e : {PrefixEdit, SuffixEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateExamples(); });
    connect(cb_Plus, &QCheckBox::toggled, this, [this] { UpdateExamples(); });
    // Cancel gives 2 but Escape gives 0, so a caller should test for 1 instead of testing against
    // 2.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    updateFields();
    UpdateExamples();
}

// Writes texts for languages 1 and 2 only; with another SprachIndex the German ones from the
// constructor remain. It runs once per dialog, so a later change of language does not reach an
// existing one.
void TFormatDlg::setzeSprache()
{
    if (SprachIndex == 1) {
        CancelBtn->setText(QStringLiteral("&Cancel"));
        rb_Fixed->setText(QStringLiteral("&Fixed:"));
        rb_Float->setText(QStringLiteral("F&loat:"));
        rb_Unformatted->setText(QStringLiteral("&Unformated/$String"));
        cb_NoZero->setText(QStringLiteral("Suppress leading zero"));
        // One word serves all three labels here, while German names the digits before the comma,
        // after it and in total.
        for (QLabel* l : {VorkommaLabel, NachkommaLabel, StellenLabel})
            l->setText(QStringLiteral("Digits"));
        cb_Plus->setText(QStringLiteral("Add \u00b4+\u00b4 to positive values"));
        RahmenBox->setTitle(QStringLiteral("Data frame"));
        BeispielBox->setTitle(QStringLiteral("Format examples"));
        cb_AllChannels->setText(QStringLiteral("Assign format to &all channels"));
    } else if (SprachIndex == 2) {
        CancelBtn->setText(QStringLiteral("&Annuler"));
        rb_Fixed->setText(QStringLiteral("&Fixe:"));
        rb_Float->setText(QStringLiteral("F&lottante:"));
        rb_Unformatted->setText(QStringLiteral("&Unformated/$String"));
        cb_NoZero->setText(QStringLiteral("Suppression zéro d\u00b4entête"));
        for (QLabel* l : {VorkommaLabel, NachkommaLabel, StellenLabel})
            l->setText(QStringLiteral("Digits"));
        cb_Plus->setText(QStringLiteral("Ajouter \u00b4+\u00b4 aux valeurs positives"));
        RahmenBox->setTitle(QStringLiteral("Trame"));
        PrefixLabel->setText(QStringLiteral("Préfixe"));
        SuffixLabel->setText(QStringLiteral("Suffixe"));
        BeispielBox->setTitle(QStringLiteral("Exemples de format"));
        cb_AllChannels->setText(QStringLiteral("Assignez le format à &tous les canaux"));
    }
}

// Options is taken over first because the style, the field states and the examples all follow from
// it. Fields the format's style does not use keep what they showed before.
void TFormatDlg::SetFormat(const TFormat& format, bool allChannels)
{
    Options = format.Options;
    const bool fixed = Options.contains(TFormatOption::Fixed);
    // VK has two meanings: the digits before the comma for Fixed, and the total number of digits
    // for Float, Expo, Binary and Hexadecimal. That is why it goes to different spin boxes.
    if (fixed) {
        se_Vorkomma->setValue(format.VK);
        se_Nachkomma->setValue(format.NK);
    }
    if (Options.contains(TFormatOption::Float) || Options.contains(TFormatOption::Expo)
        || Options.contains(TFormatOption::Binary) || Options.contains(TFormatOption::Hexadecimal))
        se_Stellen->setValue(format.VK);
    PrefixEdit->setText(format.Prefix);
    SuffixEdit->setText(format.Suffix);
    cb_Plus->setChecked(format.PlusAnzeigen);
    {
        // Only shows what Options already holds, so the handler that writes Options has no work to
        // do.
        const QSignalBlocker block(cb_NoZero);
        cb_NoZero->setChecked(Options.contains(TFormatOption::NoZero));
    }
    bool found = false;
    const TFormatOption style = formatDlgStyleOf(Options, found);
    const std::pair<QRadioButton*, TFormatOption> radios[] = {
        {rb_Fixed, TFormatOption::Fixed},     {rb_Float, TFormatOption::Float},
        {rb_Hex, TFormatOption::Hexadecimal}, {rb_Bin, TFormatOption::Binary},
        {rb_Exp, TFormatOption::Expo},        {rb_Unformatted, TFormatOption::Unformatted},
    };
    for (const auto& [radio, s] : radios) {
        // Without the blocker ChooseStyle would run and reduce Options to a single style. This way
        // a format with several styles keeps them all until the user picks one.
        const QSignalBlocker block(radio);
        // An exclusive radio button refuses to be unchecked by code. Lifting that for a moment
        // makes it possible to show no style at all when the format has none.
        radio->setAutoExclusive(false);
        radio->setChecked(found && s == style);
        radio->setAutoExclusive(true);
    }
    cb_AllChannels->setVisible(allChannels);
    updateFields();
    UpdateExamples();
}

// Starts from base, so whatever the dialog does not edit is kept. NK changes only for Fixed, and
// an unformatted result keeps the VK of base. The dialog itself is not changed.
TFormat TFormatDlg::ResultFormat(const TFormat& base) const
{
    TFormat r;
    r.assign(base);
    r.Options = Options;
    // Fixed is asked first, as in formatDlgStyleOf, so with several styles set VK comes from the
    // field that belongs to the style shown.
    if (Options.contains(TFormatOption::Fixed)) {
        r.VK = se_Vorkomma->value();
        r.NK = se_Nachkomma->value();
    } else if (Options.contains(TFormatOption::Float) || Options.contains(TFormatOption::Expo)
               || Options.contains(TFormatOption::Binary) || Options.contains(TFormatOption::Hexadecimal)) {
        r.VK = se_Stellen->value();
    }
    r.Prefix = PrefixEdit->text();
    r.Suffix = SuffixEdit->text();
    r.PlusAnzeigen = cb_Plus->isChecked();
    return r;
}

// Runs when the user picks a radio button.
void TFormatDlg::ChooseStyle(TFormatOption style)
{
    const bool noZero = Options.contains(TFormatOption::NoZero);
    // The assignment drops every other option, so NoZero is remembered and put back. It survives a
    // detour: Fixed with NoZero, then Hexadecimal, then Fixed again still suppresses the zeros.
    Options = style;
    if (noZero)
        Options.include(TFormatOption::NoZero);
    updateFields();
    UpdateExamples();
}

// Enables only what the style uses: both comma fields and the zero box for Fixed, the total digits
// for Float, Expo, Hexadecimal and Binary, and none of these for Unformatted or no style. Disabled
// fields keep their values.
void TFormatDlg::updateFields()
{
    bool found = false;
    const TFormatOption style = formatDlgStyleOf(Options, found);
    const bool fixed = found && style == TFormatOption::Fixed;
    se_Vorkomma->setEnabled(fixed);
    se_Nachkomma->setEnabled(fixed);
    cb_NoZero->setEnabled(fixed);
    const bool digits = found && !fixed && style != TFormatOption::Unformatted;
    se_Stellen->setEnabled(digits);
    // Float and Expo need two digits, a zero before the comma and at least one after it: 2 gives
    // "0,1", while 1 would leave a bare "0,". A 1 entered for Hexadecimal becomes 2 on the change
    // to Float and stays 2 on the way back.
    if (digits) // raises the value to the minimum
        se_Stellen->setMinimum(style == TFormatOption::Float || style == TFormatOption::Expo ? 2 : 1);
    // The same three styles get a sign in FormatExampleTexts; change both places together.
    cb_Plus->setEnabled(found
                        && (style == TFormatOption::Fixed || style == TFormatOption::Float || style == TFormatOption::Expo));
}

// Passes all the fields, even disabled ones; FormatExampleTexts uses just those that matter to the
// style.
void TFormatDlg::UpdateExamples()
{
    const auto [lo, hi] = FormatExampleTexts(Options, se_Vorkomma->value(), se_Nachkomma->value(), se_Stellen->value(),
                                             PrefixEdit->text(), SuffixEdit->text(), cb_Plus->isChecked());
    MinLabel->setText(lo);
    MaxLabel->setText(hi);
}

void TFormatDlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 ends here; all other keys, Enter and Escape among them, keep their usual effect in
    // QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpContext(18030);
        return;
    }
    QDialog::keyPressEvent(event);
}
