#pragma once
// The front-panel elements of the oscilloscope and the logic analyser: frames into which the
// component docks its instrument window, filling them. They add the record, run-time settings,
// hotkeys, property dialog and web page. Until a window is docked (and on library pages, where
// none ever is) an element draws its empty frame and every operation leaves the window alone.

#include "panel/fp_element.h"

#include <QPointer>

class TMyAnalyser;
class TOscillograph;

class TFP_Scope : public TFP_Element {
    Q_OBJECT
public:
    explicit TFP_Scope(QWidget* AOwner = nullptr);

    // Makes S a child that fills the element (nullptr undocks).
    void Andocken(TOscillograph* S);

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    void OnWebAction(int32_t Action) override;
    // Only while the element may be set at run time; an index outside its list is ignored.
    void OnWebSubmit(const QString& Value) override;

    void HotKeyDown(int Aktion);
    void HotKeyUp(int Aktion);

    QPointer<TOscillograph> Scope;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TFP_Analyser : public TFP_Element {
    Q_OBJECT
public:
    explicit TFP_Analyser(QWidget* AOwner = nullptr);

    void Andocken(TMyAnalyser* A);

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    void OnWebAction(int32_t Action) override;
    void OnWebSubmit(const QString& Value) override;

    void HotKeyDown(int Aktion);
    void HotKeyUp(int Aktion);

    QPointer<TMyAnalyser> Analyser;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Adds "TFP_Scope" and "TFP_Analyser" to ElementKlassen().
void RegisterFPInstrumente();
