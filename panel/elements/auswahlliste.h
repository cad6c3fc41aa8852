#pragma once
// The selection list: a drop-down list of texts (no free text) on the front panel. The operator
// picks an entry; the selection-list component reads its index (Stand) and text in its passes and
// is told through OnItemCountChange when the dialog may have changed the entries. Hotkeys step
// through the list, the index is kept in the settings files, and a browser can pick an entry.

#include "panel/fp_element.h"

#include <QStringList>
#include <cstdint>
#include <functional>

class QComboBox;

class TAuswahlliste : public TFP_Element {
    Q_OBJECT
public:
    // More entries than this in a record are refused: a list to pick from by hand, not a store.
    static constexpr int32_t MaxEintraege = 100000;

    explicit TAuswahlliste(QWidget* AOwner = nullptr);
    ~TAuswahlliste() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return false; }
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // A whole number naming an entry selects it; anything else keeps the selection.
    void OnWebSubmit(const QString& Value) override;
    // The height follows the list's own.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Stand := the list's selected index (-1: none).
    void ComboChange();
    void SetZeichenFarbe(QRgb C);
    QRgb ZeichenFarbe() const { return FZeichenFarbe; }
    void ListHotKeyDown(THotkey* Sender);
    // Replaces the entries; the selection stays where it still names an entry.
    void SetEintraege(const QStringList& Eintraege);
    QStringList Eintraege() const;
    // Selects entry i; an index outside the list selects none.
    void Waehle(int32_t i);

    int32_t Default = 0;
    QComboBox* Combobox = nullptr; // owned child, fills the element
    int32_t Stand = 0;
    // After the dialog, whatever its result: the entries may have changed.
    std::function<void(TAuswahlliste*)> OnItemCountChange;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void einpassen();

    QRgb FZeichenFarbe;
};
