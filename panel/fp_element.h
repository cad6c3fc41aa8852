#pragma once
// The base of every front-panel element (meters, LEDs, switches, displays, labels ...) and of the
// design surface itself: panel tab, id, stacking position, frame and background that may follow
// the panel colour, transparency, hotkeys, the property-dialog hook, retained settings and the
// element record of the project stream.
//
// A transparent element paints nothing of its own frame and background, so Qt's compositing of
// sibling widgets shows the panel and the elements behind it; no screen pixels are read.

#include "core/frontelement.h"
#include "core/rect.h"
#include "platform/virtualkeys.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QPainter;
class QRect;
class TDesign;
class THotkey;
class TIOBauteil;
class TPropSheet;
class TReader;
class TWriter;
namespace platform {
class IniFile;
}

// What a file may give an element is kept to this on reading (clamped): a side of at most
// MaxElementGroesse pixels, more than any surface shows (a surface fills at most its window, and a
// window is kept to the screen), and a place within the 16 bits the older records held, so that
// place plus size stays far inside int.
inline constexpr int MaxElementGroesse = 8192;
// A picture an element keeps of its own size (a dial, a scaled logo, a plotter's paper) is made
// ahead only up to this many pixels. A larger element draws as it paints, only where the painter
// reaches, or makes its picture when it is first shown: a file that names a huge element costs
// neither memory nor time while it is read.
inline constexpr int64_t MaxElementBildPixel = 2048 * 2048;
inline bool ElementBildZuGross(QSize Groesse) { return int64_t(Groesse.width()) * Groesse.height() > MaxElementBildPixel; }
int ElementGroesse(int64_t Wert);
int ElementLage(int64_t Wert);

// The system's button colours, which bevels, frames and button faces are drawn with.
inline constexpr QRgb KnopfLicht = qRgb(255, 255, 255);
inline constexpr QRgb KnopfSchatten = qRgb(172, 168, 153);

// A frame of Breite one-pixel rings: top and left in Oben, bottom and right in Unten; R shrinks by
// the rings drawn. Never more rings than the rectangle holds, whatever a record says.
void ZeichneRahmen3D(QPainter& p, QRect& R, QRgb Oben, QRgb Unten, int32_t Breite);

// Bevel kinds as the records and the frame dialog number them.
enum TBevelKind : int32_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };

class TFP_Element : public QWidget, public TFrontElement {
    Q_OBJECT
public:
    explicit TFP_Element(QWidget* AOwner = nullptr);
    ~TFP_Element() override;

    // The element record; classes write it first and append their own fields.
    virtual void WriteToStream(TWriter& w);
    // Version is the file's version (255 when a record is copied in memory).
    virtual void ReadFromStream(TReader& r, uint8_t Version);
    // The property dialog; the base shows nothing and returns 0.
    virtual int32_t ShowDlg();
    virtual void SetDlgValues();
    virtual void SetWebValues();
    // The frame and background dialog (transparency, bevels, widths, colours).
    virtual void ShowPanelDlg();
    // Renders what lies behind the element on its panel into BKBitmap.
    virtual void GetBKBitmap();
    virtual void SetTransparent(bool B);
    virtual bool GetTransparent() const;
    virtual void SetDefault();
    virtual void SimPrepare();
    // False keeps the width (V) or the height (H) fixed: those handles of the frame stay grey.
    virtual bool getVSkalierbar() const;
    virtual bool getHSkalierbar() const;
    virtual void setFrontplattenNr(int32_t FPNr);
    // Run-time values kept in the settings file, section S + "." + Bezeichner.
    virtual void SaveSetting(platform::IniFile& f, const QString& S);
    virtual bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly);
    // Builds the control path S + "." + Bezeichner; true when it is Section.
    virtual bool ConfirmExistance(const QString& S, const QString& Section);
    // > 0 fixes the interior's width-to-height ratio; 0 leaves both free.
    virtual double WidthHeightRatio() const;
    // Also gives the frame the colour; a frame that follows the panel takes the panel's back
    // at the next paint.
    virtual void SetHintergrundfarbe(QRgb C);
    // What the element offers in the design surface's menu besides editing it (a recorder's print
    // and save of what its last run recorded); the element owns the actions.
    virtual QList<QAction*> EntwurfsAktionen() { return {}; }
    // Takes the panel's colour for the frame and the background where the element follows the
    // panel; painting does it first. A project's state taken after this does not change by a paint.
    void FarbenWieFrontplatte();
    virtual void HotKeyPressed(uint16_t Key, platform::TShiftState Shift);
    virtual void HotKeyReleased(uint16_t Key, platform::TShiftState Shift);
    // Published on the web page: fWebPublished; never a decorative element.
    virtual bool GetWebPublished() const;

    // Web output. The lines go into pages as they stand: every text from the project is escaped
    // by the building blocks below; WebHeader and WebFooter are the author's own HTML.
    // The element's block on the panel page: caption table, header, status, footer.
    virtual void GetWebContent(QStringList& WebContent);
    // The detail page of the element: caption, header, refreshing picture, actions, footer.
    virtual void GetDetailedContent(QStringList& WebContent);
    // The picture (saved first) linked to action 1, then the actions.
    virtual void GetWebStatus(QStringList& WebContent);
    virtual void GetWebCaption(QStringList& WebContent);
    // Classes add their action links or image maps.
    virtual void GetWebActions(QStringList& WebContent);
    // From a browser, for a published element only. The base takes action 1 (save the picture);
    // classes take only the codes and values their operator could give on the panel itself.
    virtual void OnWebAction(int32_t Action);
    virtual void OnWebSubmit(const QString& Value);
    // Paints the element with its child controls into TheBitmap at (0, 0).
    virtual void PaintWebBitmap(QImage& TheBitmap);
    // The web options rows on the shared dialog, and the dialog (SetWebValues on OK).
    virtual void PrepareWebDlg();
    virtual int32_t ShowWebDlg();

    // Building blocks for the classes' web output; Alt, Text and Src are escaped here.
    QString WebActionLink(int32_t Action) const;
    QString GetWebImageLink(const QString& Src, const QString& Alt, int32_t Action) const;
    QString GetWebAreaRect(int32_t Action, const TRect& R, const QString& Text) const;
    // Over the first three points.
    QString GetWebAreaPoly(int32_t Action, const QPoint (&Points)[3], const QString& Text) const;
    // The child's client rectangle in the element's client coordinates.
    TRect GetChildRect(const QWidget* Control) const;
    // A selection list whose form field names this client, panel and control; values aID + index.
    void WebAddComboOptions(QStringList& WebContent, const QComboBox& aCombobox, QChar aID) const;
    // The picture's name: this program's client number, '.', the control name (':' becomes a
    // blank), so two programs publishing at once never share one; and the picture's address.
    QString WebBildName() const;
    QString WebBildAdresse(QChar Trenner) const;
    // Writes the picture file below TempFiles; encoded again only when the element's look
    // changed since the last time. False when it could not be written.
    bool SaveWebPicture();
    // Whether the element could be published at all (the "Web..." item).
    bool WebPublishPossible();

    // The look follows a new value at the screen's next frame (panel/bildtakt.h): values given
    // in every pass cost a flag test here and one BildAuffrischen a frame.
    void BildAnfordern()
    {
        if (!fBildAngefordert)
            bildAnmelden();
    }
    bool BildAngefordert() const { return fBildAngefordert; }
    // The frame clock's call: the flag is cleared first, so the refresh may ask again.
    void bildAuffrischenJetzt();

    // Placement within the parent. Classes with size rules override it and may keep their size.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Frame and background; classes paint their content after calling it.
    virtual void Paint(QPainter& Canvas);

    QString Hint() const override { return fHint; }
    void SetHint(const QString& s) { fHint = s; }
    bool userEdit() const { return FUserEdit; }
    int32_t FrontplattenNR() const { return fFrontplattenNr; }
    QRgb HintergrundFarbe() const { return fHintergrundfarbe; }

    // The registered class name the element was created by (its C++ class name otherwise).
    QString KlassenName() const;
    void SetKlassenName(const QString& Name) { fKlassenName = Name; }

    // Frame width: border, plus the bevel width for each bevel that is set.
    int32_t Rand() const;
    // The red focus mark of an element that has the keyboard focus.
    void DrawFocus(QPainter& Canvas) const;
    // 8 significant digits with the user's decimal separator.
    static QString RealToStr(long double E);
    // The first "," becomes "."; the number the text begins with, 0 when it begins with none.
    // Never reports an error.
    static long double StrToReal(const QString& s);
    // The control path without the panel title: MainModul.Demo.LED1 -> MainModul.LED1.
    QString GetControlIDS() const;
    // The double-click: the property dialog in edit mode or when editable at run time.
    void FPEDblClick();
    // The rows every element dialog ends with: the hotkeys, the background colour when it is
    // the element's own, and "Zur Laufzeit einstellbar" in edit mode.
    void AddElementEndRows(TPropSheet& Sheet);

    QString fControlIDS;
    bool fWebPublished = true;
    int32_t fFrontplattenNr = 0;
    QRgb fHintergrundfarbe;
    bool RunTimeEditable = false;
    bool FUserEdit = false;
    QString Bezeichner;
    int32_t ZPos = 0;
    QImage BKBitmap;
    bool fBisteTransparent = false;
    TDesign* Designer = nullptr;
    bool RahmenWieFrontplatte = true;
    bool HintergrundWieFrontplatte = false;
    std::vector<std::unique_ptr<THotkey>> HotKeyList;
    std::unique_ptr<QStringList> HotKeyActions; // created by classes that offer actions
    TIOBauteil* Bauteil = nullptr;
    int32_t WebIndex = 0;
    bool WebShowCaption = true;
    QStringList WebHeader;
    QStringList WebFooter;

    // The panel part: frame colour (also the area outside the interior), border and bevels.
    QRgb Color;
    int32_t BorderWidth = 0;
    int32_t BevelWidth = 1;
    int32_t BevelInner = bvNone;
    int32_t BevelOuter = bvNone;
    bool ShowHint = true;

protected:
    // Brings the picture up to date with the values given since the last frame and invalidates
    // what changed; the base invalidates the whole element.
    virtual void BildAuffrischen();

    // The header and footer lines of the records: a count, then the lines. A negative count
    // is refused.
    static void WebZeilenSchreiben(TWriter& w, const QStringList& Zeilen);
    static void WebZeilenLesen(TReader& r, QStringList& Zeilen);

    void paintEvent(QPaintEvent* event) override;
    // Counts the paints of every widget below the element too, so the web picture knows the look
    // changed.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TWebBildStand;

    void bildAnmelden();
    void beobachten(QObject* o);

    bool fBildAngefordert = false;
    QString fHint;
    QString fKlassenName;
    // Paints of the element and its children, not counting the web picture's own.
    uint32_t fGemalt = 0;
    bool fWebMalt = false;
    std::unique_ptr<TWebBildStand> fWebBild;
};

// A design surface's list entry of one element; the selection frame refers to the same entry.
struct TElement {
    TFP_Element* Komponente = nullptr;
};
using PElement = TElement*;
