#pragma once
// The logger chart's print preview: maximised, the paper in the page's proportions, a zoom bar
// from a tenth to ten times the fitted size and the printout dragged by the mouse; and the
// caption dialog for headline and comment lines.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QScrollBar;

namespace logger {

class TprTextDlg : public QDialog {
public:
    explicit TprTextDlg(QWidget* parent = nullptr);
    void SetzeSprache();
    QLineEdit* HeadlineEdit;
    QPlainTextEdit* Memo1;
};

// The printout's scale for a zoom bar position: 0, 100 and 200 give 0.1, 1 and 10.
double ZoomFaktor(int position);

class TPreviewDlg : public QDialog {
public:
    explicit TPreviewDlg(QPrinter* printer, QWidget* parent = nullptr);
    void SetzeSprache();
    void FormResize();

    std::function<void(QPainter&, QSize)> OnPaint;
    std::function<void()> OnBeschriftungChange;
    std::function<void()> OnZoomChange;
    QPrinter* aPrinter;
    QPoint Verschiebung;
    TprTextDlg* TextDlg;
    QScrollBar* ZoomScroller;
    QCheckBox* CB_SW;
    QWidget* pvPanel;
    QWidget* Paper;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent*) override { FormResize(); }

private:
    bool isMoving = false;
    QPoint AltMausPos;
};

} // namespace logger
