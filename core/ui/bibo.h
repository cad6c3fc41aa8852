#pragma once
// The component palette: one library at a time as a column of ready-made components, each drawn
// as it will look on the sheet with its library name under it, a help box and, for hardware, an
// information box. A click hands a one-entry stream (the layout of a paste stream) to the main
// window, or asks it to load a macro. The main window chooses the library and binds the events.
//
// A library ("*.bib") is the 5-byte file identification of project files, read by
// OnLeseDateiKennung, then the count and per entry the class name and the component's record.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QBuffer;
class QIODevice;
class TBauteil;
class TMakro;
class TReader;

class TBibo : public QWidget {
public:
    using TNotifyEvent = std::function<void(TBibo* Sender)>;
    // Reads the identification at the start of a library stream and sets DateiVersion.
    using TLeseDateiKennungEvent = std::function<void(QIODevice& aStream, TReader& R)>;

    explicit TBibo(QWidget* parent = nullptr);
    ~TBibo() override;

    // Loads a library file and shows it. A file that cannot be opened, or a record that cannot
    // be read, raises (EReadError, EClassNotFound, std::runtime_error); the entries read before
    // the failure stay and are shown.
    void BiboLaden(const QString& FileName);
    // The same for a stream that holds a library (a page built in memory); Name becomes Datei.
    void BiboLadenAusStream(QIODevice& aStream, const QString& Name);
    // Reads the entries of a library stream (appending them) and lays them out.
    void ReadFromFile(QIODevice& aStream);
    // Lays the entries out again (after NurText changed) and sets the height.
    void PositionenBerechnen();
    // Places one entry at the running height AktHoehe and advances it.
    void SetzeBiboPos(TBauteil* B);

    // Hit tests in pixels of this control.
    TBauteil* BauteilanPosition(int x, int y) const;
    bool ClickToHelpRect(int x, int y) const;
    bool ClickToInfoRect(int x, int y) const;

    // The library name on one line: its first line break becomes a blank (for the parts list).
    static QString GetSListBeschriftung(const TBauteil* B);
    // A hardware entry whose driver is outdated; they are listed last, grey, without info box.
    static bool IstVeraltet(const TBauteil* B);

    // Pixels of this control to board units and back.
    QPoint PlatinenPos(QPoint Pixel) const;
    QPoint BildschirmPos(QPoint P) const;

    double Zoom = 5.0;
    std::vector<int32_t> YList; // per entry the board y of the lower edge of its help box
    int32_t AktHoehe = 0;
    int32_t WBibo = 40;
    TNotifyEvent OnBiboSelect;  // BiboStream holds the entry; it is freed when the handler returns
    TNotifyEvent OnMakroSelect; // MakroBauteil is the macro entry clicked
    TLeseDateiKennungEvent OnLeseDateiKennung;
    std::vector<TBauteil*> BauteilListe; // owned
    QBuffer* BiboStream = nullptr;       // only during a click
    bool NoPaint = false;
    uint8_t DateiVersion = 47;
    bool NurText = false;
    QString Datei;
    TMakro* MakroBauteil = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void EintraegeFreigeben();
    void LadenAbschliessen();
    void Anfangshoehe();
    void HoeheSetzen();
    int32_t BoardBreite() const;
    int32_t BoardY(int y) const;
    void Klick(Qt::MouseButton Button, int x, int y);
};
