#pragma once
// The numeric input and the text input: the operator types into a field and commits with the
// Enter key, the small button beside the field, or by leaving the field. A committed value is
// kept in Wert and announced through fOnSetWert; typed text not yet committed shows on the
// complement of the text colour. The two differ in a few points only (value type, size, what a
// commit does with the text, the hotkey that clears), which TEingabeArt and a handful of
// operations hold.

#include "core/textelement.h"
#include "panel/fp_element.h"

#include <QRgb>
#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

struct TEingabeArt {
    int Breite;             // at creation; the height is 21
    const char* Hinweis[3]; // German, English, French
    int32_t HelpContext;
    const char* Aktion1;    // the hotkey action that empties the value
    bool Leeren;            // after a commit the next key empties the field first
    int32_t VorgabeLaenge;  // of the "Vorgabe" row
    const char* Fehlt;      // "Value" missing from the settings
};

class TEingabeFeld : public TFP_Element {
    Q_OBJECT
public:
    ~TEingabeFeld() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    // TestOnly only tells whether "Value" is there; otherwise the stored text is committed.
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // Commits the submitted value once; a value the element cannot take is ignored.
    void OnWebSubmit(const QString& Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The commit: Wert from the field, the field shows Wert, fOnSetWert fires, normal colours.
    void ButtonClick();
    void EingabeHotKeyDown(THotkey* Sender);
    // True while the field holds typed text not yet committed.
    bool Ungeschrieben() const { return fUngeschrieben; }
    const TEingabeArt& Art() const { return fArt; }

    std::function<void()> fOnSetWert;
    QRgb clFont = qRgb(0, 0xFF, 0xFF);
    bool PrepareClear = true;
    QLineEdit* Edit = nullptr;     // owned child
    QToolButton* Button = nullptr; // owned child, right of the field

protected:
    TEingabeFeld(QWidget* AOwner, const TEingabeArt& Art);

    // Wert from the field text; the field text that shows Wert.
    virtual void WertAusFeld() = 0;
    virtual QString FeldText() const = 0;
    // The field text of the default (what a record shows before the first commit).
    virtual QString VorgabeFeldText() const = 0;
    // Hotkey action 1 (empty), 2 (the default).
    virtual void WertLeeren() = 0;
    virtual void WertVorgabe() = 0;
    // The default as the dialog row edits it, and back (only on OK).
    virtual QString VorgabeText() const = 0;
    virtual void SetVorgabeText(const QString& s) = 0;
    virtual void VorgabeSchreiben(TWriter& w) const = 0;
    virtual void VorgabeLesen(TReader& r) = 0;
    // What "Value" holds, and the field text a stored one gives.
    virtual QString SettingText() const = 0;
    virtual QString SettingFeld(const QString& s) const = 0;
    // The field text of a submitted value; false for one the element cannot take.
    virtual bool WebFeld(const QString& v, QString& Feld) const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void einpassen();
    void farbenSetzen(bool Ungeschrieben);

    const TEingabeArt& fArt;
    bool fUngeschrieben = false;
    bool fAktiv = true;
};

class TNumEingabe : public TEingabeFeld {
    Q_OBJECT
public:
    explicit TNumEingabe(QWidget* AOwner = nullptr);

    // " " and the number with 8 significant digits and the user's decimal separator.
    static QString ZahlText(double v);

    double Wert = 0;
    double Default = 0;

protected:
    void WertAusFeld() override;
    QString FeldText() const override { return ZahlText(Wert); }
    QString VorgabeFeldText() const override { return ZahlText(Default); }
    void WertLeeren() override { Wert = 0; }
    void WertVorgabe() override { Wert = Default; }
    QString VorgabeText() const override;
    void SetVorgabeText(const QString& s) override;
    void VorgabeSchreiben(TWriter& w) const override;
    void VorgabeLesen(TReader& r) override;
    QString SettingText() const override;
    QString SettingFeld(const QString& s) const override { return QLatin1Char(' ') + s; }
    bool WebFeld(const QString& v, QString& Feld) const override;
};

class TFP_Str_Edit : public TEingabeFeld, public TTextEingabeElement {
    Q_OBJECT
public:
    explicit TFP_Str_Edit(QWidget* AOwner = nullptr);

    QString Wert() const override { return fWert; }
    void SetOnSetWert(std::function<void()> Handler) override { fOnSetWert = std::move(Handler); }
    void ButtonClick() override { TEingabeFeld::ButtonClick(); }

    QString Default;

protected:
    void WertAusFeld() override;
    QString FeldText() const override { return fWert; }
    QString VorgabeFeldText() const override { return Default; }
    void WertLeeren() override { fWert.clear(); }
    void WertVorgabe() override { fWert = Default; }
    QString VorgabeText() const override { return Default; }
    void SetVorgabeText(const QString& s) override { Default = s; }
    void VorgabeSchreiben(TWriter& w) const override;
    void VorgabeLesen(TReader& r) override;
    QString SettingText() const override { return fWert; }
    QString SettingFeld(const QString& s) const override { return s; }
    bool WebFeld(const QString& v, QString& Feld) const override;

private:
    QString fWert;
};
