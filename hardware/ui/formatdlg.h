#pragma once
// The number-format dialog: style, digits, leading zeros, plus sign, prefix and suffix, with
// examples of the smallest and largest text the format gives. The format row of the property
// sheet fills it from a TFormat and takes the result back.

#include "base/format.h"

#include <QDialog>
#include <QString>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFormatDlg : public QDialog {
public:
    explicit TFormatDlg(QWidget* parent = nullptr);

    QRadioButton* rb_Fixed;
    QRadioButton* rb_Float;
    QRadioButton* rb_Hex;
    QRadioButton* rb_Bin;
    QRadioButton* rb_Exp;
    QRadioButton* rb_Unformatted;
    QLabel* VorkommaLabel;
    QSpinBox* se_Vorkomma;
    QLabel* NachkommaLabel;
    QSpinBox* se_Nachkomma;
    QLabel* StellenLabel;
    QSpinBox* se_Stellen;
    QCheckBox* cb_NoZero;
    QCheckBox* cb_Plus;
    QGroupBox* RahmenBox;
    QLabel* PrefixLabel;
    QLineEdit* PrefixEdit;
    QLabel* SuffixLabel;
    QLineEdit* SuffixEdit;
    QGroupBox* BeispielBox;
    QLabel* MinLabel; // the examples
    QLabel* MaxLabel;
    QCheckBox* cb_AllChannels; // "Format für alle Kanäle übernehmen"
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The style set being edited: one style and optionally NoZero.
    TFormatOptions Options;

    // Presets the dialog as the format row does; the all-channels box is shown only when the
    // caller can apply a format to all channels.
    void SetFormat(const TFormat& format, bool allChannels);
    // The format as the row stores it back: base with the dialog's values (the digits only
    // where the chosen style uses them).
    TFormat ResultFormat(const TFormat& base) const;
    // A style radio: clears every other style, keeps NoZero, enables the fields of the style.
    void ChooseStyle(TFormatOption style);
    void UpdateExamples();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setzeSprache();
    void updateFields();
};

// The example texts (minimum, maximum) of a format; stellen is the digits of every style but
// Fixed.
std::pair<QString, QString> FormatExampleTexts(TFormatOptions options, int vk, int nk, int stellen,
                                               const QString& prefix, const QString& suffix, bool plus);
