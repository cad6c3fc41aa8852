#pragma once
// The compiler dialog: the target folder (browsed for, always a sub-folder named after the
// project), the program's name, and the status list that the compile steps fill. The compile
// command of the main window fills it and binds what its two buttons do.

#include "app/compiler.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TCompiler : public QDialog {
public:
    explicit TCompiler(QWidget* parent = nullptr);

    // English and French texts; German keeps the dialog's own.
    void SetzeSprache();
    void SpeedButton1Click();
    // The compile steps of either button: target folder test, then CompileProject, then for
    // Starten the new program. False when nothing was compiled.
    bool Kompiliere(bool Starten);

    QLabel* Label5 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* CompilePath = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* FileEdit = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* StatusLines = nullptr;
    QPushButton* CompileBtn = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    QString OrdnerVorschlag; // "compilation_" + the project's name
    TCompilerProtokoll Protokoll; // shown in StatusLines

    // Bound by the compile command: fills folder Ziel (trailing '/') with program Name; returns
    // the failure count.
    std::function<int(const QString& Ziel, const QString& Name, TCompilerProtokoll& P)> OnCompile;
    // The windows the dialog opens; tests answer them without a window.
    std::function<QString(const QString& Start)> OrdnerWaehlen; // empty: cancelled
    std::function<bool(const QString& Text)> Frage;              // Yes
    std::function<void(const QString& Titel, const QString& Text)> FehlerBox;
    std::function<void(int Kontext)> Hilfe;
    // Starts the program made: absolute path, working folder its own.
    std::function<bool(const QString& Programm, const QString& Ordner)> Starten;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
};
