#pragma once
// The language choice of the maintenance mode and the stored language of "SPRACHE.INI".

#include <QDialog>

class QComboBox;

class TDlgSprache : public QDialog {
    Q_OBJECT
public:
    explicit TDlgSprache(QWidget* parent = nullptr);
    QComboBox* SpracheCombo;
};

// Key Sprache of section Sprache in "SPRACHE.INI" of the folder. False when it cannot be written.
bool WriteLanguageIndex(const QString& ordner, int sprache);
// Shows the dialog on the stored language; OK stores and returns the choice, Cancel returns the
// stored language unchanged.
int ChooseLanguage(const QString& ordner, int gespeichert, QWidget* parent = nullptr);
