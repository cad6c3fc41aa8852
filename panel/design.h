#pragma once
// The design surface of a front panel and the container of its elements. The front-panel
// window owns the top surface; each macro owns a nested surface that is itself an element of
// the surface that was active when the macro was read. In edit mode the surface handles the
// mouse: it selects elements (selection frames, rubber band), moves, sizes, aligns, restacks,
// duplicates and deletes them, and offers its context menu. It spreads its elements over the
// window's panel tabs, parking those of inactive tabs on the window's hidden panel, and streams
// element placements and the decorative elements.

#include "core/rect.h"
#include "panel/fp_element.h"

#include <QList>
#include <QtCore/qcontainerfwd.h>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class TBandOverlay;
class TSizer;

// The window's panel tabs, as the top surface uses them.
// The most pages (tabs) a front-panel window has, made by hand or read from a file. Qt's tab bar
// lays out all its tabs after every one added, so the cost of n pages grows with n squared:
// 1000 take a few milliseconds and about 16 MB of passing allocations, the 4095 that panel numbers
// could name took seconds. Nobody picks among more from one row of tabs.
inline constexpr int MaxFrontplatten = 1000;

class TPanelTabs {
public:
    virtual ~TPanelTabs() = default;
    virtual int TabCount() const = 0;
    virtual QString TabCaption(int Index) const = 0;
    virtual void AddTab(const QString& Caption) = 0;
    virtual void SetTabIndex(int Index) = 0;
    // The tab control's change event.
    virtual void TabChange(TDesign* Sender) = 0;
};

// The front-panel window shows Text in its hint box above the cursor, or hides the box when
// Text is empty. Set by the window.
extern std::function<void(const QString& Text)> OnDesignHint;

// "TDesign" into the element registry (the window's start-up does it with the element classes).
void RegisterDesignKlasse();

// The file name without folder and extension, in upper case; both kinds of separator count.
QString ExtractProjectName(const QString& FileName);

class TDesign : public TFP_Element {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    explicit TDesign(QWidget* AOwner = nullptr);
    ~TDesign() override;

    // Element management.
    // Raises EClassNotFound for an unregistered name; the list is unchanged then. The new
    // element is also the last entry of Liste.
    TFP_Element* CreateComponent(const QString& Klasse);
    void DeleteComponent(TFP_Element* P);
    TFP_Element* DublicateComponent(TFP_Element* P);
    int GetListenIndex(const TFP_Element* FBt) const;
    // Topmost element at ClickPoint (surface coordinates), -1 for none.
    int FindElement(QPoint ClickPoint) const;
    static bool BisteVisuellesElement(const TFP_Element* FP);
    void NeuerText();
    void NeueFlaeche();
    void NeuerRahmen();
    void NeueBitmap();
    void NeueSkale();
    void AlleVisuellenFPElementeLoeschen();
    TRect GetMaxRect();
    bool isEmpty() const;
    bool GetisVisible() const { return fisVisible; }
    void SetisVisible(bool Value);

    // Selection.
    void select(int aIndex);
    bool Selected(const TFP_Element* aElement) const;
    TSizer* FindSizer(const TFP_Element* aElement) const;
    void DeSelectBauteil(const TFP_Element* aElement);
    // One frame, or every frame for -1.
    void Deselect(int aIndex);
    bool KlasseEinheitlich() const;
    // Requests of the frames.
    void WMDeselect(PElement P);
    // p in surface coordinates: the place the frame was pressed.
    bool WMAnderesElementMarkieren(PElement P, QPoint p);

    // Streaming of elements: Left, Top (surface coordinates) and the element's record.
    using TFP_Element::ReadFromStream;
    using TFP_Element::WriteToStream;
    void WriteToStream(TFP_Element* FBt, TWriter& W);
    // A record that does not come from a file (pasting, duplicating) puts the element on this
    // surface's panel. Without AusDatei, a file device counts as a file.
    void ReadFromStream(TFP_Element* FBt, TReader& R, uint8_t Version, std::optional<bool> AusDatei = {});
    void AlleVisuellenFPElementeSpeichern(TWriter& W);
    void AlleVisuellenFPElementeLaden(TReader& R, uint8_t Version);
    void SetzeZPositionen();
    void BelegeZPositionen();

    // Panel tabs.
    int AktiveFrontplatte() const { return fAktiveFrontplatte; }
    void setAktiveFrontPlatte(int FplNr);
    void MachElementeSichtbar(int Fpl);
    void ElementeVersetzen(int NeueFPL);
    void setFrontplattenNr(int32_t FPNr) override;
    QString GetNewTabName() const;
    void NeueFrontplatte();
    void AufNeueFrontplatteSetzen();
    void FPLMenuKlick(int Tag);

    // Edit mode and painting.
    bool isEditing() const { return feditable; }
    void SetEditing(bool editable);
    void Paint(QPainter& Canvas) override;
    QPoint GetRasterOffset() const;
    void MachTransparent();
    // 0 left, 1 right, 2 top, 3 bottom edges, 4 horizontal, 5 vertical centres.
    void Ausrichten(uint8_t Richtung);
    void ComponentAusrichten(TFP_Element* P, int Position, uint8_t Richtung);
    void NachVorn();
    void NachHinten();

    // The context menu; the window takes it away in run mode (SetPopupMenu(nullptr)).
    QMenu* FP_Popup() const { return fPopup; }
    QMenu* PopupMenu() const { return fAktivesPopup; }
    void SetPopupMenu(QMenu* Menu) { fAktivesPopup = Menu; }
    void OnPopup();
    void EigenschaftenKlick();
    void TransparentKlick();
    void DeleteKlick();
    void DublicateKlick();
    // "Web...": the web options of the first selected element, then the page order renumbered.
    void WebKlick();

    // Web output of the surface and its elements.
    using TFP_Element::GetWebContent;
    void GetWebCaption(QStringList& WebContent) override;
    // The body of panel tab FPLNo (-1: every tab) for an empty Control, else the detail page of
    // the element with that control name. Only published elements, in WebIndex order.
    void GetWebContent(int32_t FPLNo, const QString& Control, QStringList& aStringList);
    void GetDetailedContent(QStringList& WebContent) override;
    // An action from a browser; with action 12 a submission "name=value". Only a published
    // element with that control name takes it; any other text is ignored.
    void DoWebAction(const QString& Control, int32_t Action);
    // The top surface (it has the setup handler) always; a nested one when an element is.
    bool GetWebPublished() const override;
    // After Bearbeitet took the page place it asked for: the others at or behind it move back
    // one, then the published elements are numbered 1, 2, 3 ... in that order.
    void WebIndizesNeu(const TFP_Element* Bearbeitet);

    // Moving a selection, called by the frames.
    void SizerChange(TSizer* Sender);
    void setMoving(TSizer* Sender);
    void ResetMoving(TSizer* Sender);
    // The hint for the mouse at P (surface coordinates).
    void ZeigeHintBox(QPoint P);

    // Forwarded to every element.
    void SetDefault() override;
    void SimPrepare() override;
    void HotKeyPressed(uint16_t Key, platform::TShiftState Shift) override;
    void HotKeyReleased(uint16_t Key, platform::TShiftState Shift) override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    bool ConfirmExistance(const QString& S, const QString& Section) override;

    QPoint MausPos;
    TRect theRect;
    TRect altRect;
    bool HasteRect = false;
    bool wasMoved = false;
    std::vector<std::unique_ptr<TElement>> Liste; // stacking order, last = topmost
    QList<TSizer*> Sizers;                        // in order of selection
    bool VersetzenErlaubt = false;
    TPanelTabs* aTabControl = nullptr;            // the top surface only
    bool TransparentRequest = false;
    std::function<void(TDesign* Sender)> OnFPSetupClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreatePopupMenu();
    // Asks whether the other selected elements take Erstes' whole record, and copies it.
    void AuswahlUebernehmen(TFP_Element* Erstes);
    void webAktion(const QString& Name, const QString& Wert, int32_t Action);
    std::vector<TFP_Element*> nachWebIndex() const;
    void elementVergessen(QObject* o);
    void setzeBearbeitbar(TFP_Element* el, bool edit);
    void umhaengen(QWidget* w, QWidget* neuerParent);
    void verhaeltnisAnpassen(TFP_Element* el);
    void rect_ein();
    void rect_aus();
    TSizer* sizerUnter(QPoint p) const;
    TFP_Element* elementAt(int i) const { return Liste[size_t(i)]->Komponente; }
    // The settings sections of this surface's elements under Pfad, case-folded.
    QSet<QString> elementSektionen(const QString& Pfad) const;

    bool feditable = true;
    bool fisVisible = true;
    int fAktiveFrontplatte = 0;
    bool fBandLaeuft = false;       // a press on empty surface started a rubber band
    bool fClipAktiv = false;
    QPointer<TSizer> fWeitergabe;   // the frame a drag that began on the surface went on to
    QMenu* fPopup = nullptr;
    QMenu* fAktivesPopup = nullptr;
    TBandOverlay* fBand = nullptr;
};

// The surface behind an element the circuit holds (a macro's Designer or ParentDesigner).
inline TDesign* AlsDesign(TFrontElement* E)
{
    return dynamic_cast<TDesign*>(E);
}
