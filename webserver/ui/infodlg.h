#pragma once
// The about box; its compact form, the title picture alone, is the splash at start.

#include <QDialog>

class TInfoDlg : public QDialog {
    Q_OBJECT
public:
    // The picture "titel.bmp" of `programFolder`; empty when the file is missing.
    TInfoDlg(const QString& programFolder, bool compact, QWidget* parent = nullptr);
};
