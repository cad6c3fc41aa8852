#pragma once
// The settings-file list: the front panel's settings files ("*.EST" of the projects folder, any
// letter case, sorted by name) as a list; choosing one loads it into the panel. Hotkeys step
// through the list, the selected index is kept in the settings files, and a browser can pick an
// entry through the element's form.

#include "panel/fp_element.h"

#include <cstdint>

class QListWidget;

class TSetliste : public TFP_Element {
    Q_OBJECT
public:
    explicit TSetliste(QWidget* AOwner = nullptr);
    ~TSetliste() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // An index within the list selects and loads that entry; anything else is ignored.
    void OnWebSubmit(const QString& Value) override;

    void FillList();
    // Loads the selected entry's settings file; nothing without a selection.
    void ListeClick();
    void ListeExit();
    void ListHotKeyDown(THotkey* Sender);
    // The file of an entry: the projects folder, the entry and ".EST" as found on disk.
    QString Datei(int Index) const;
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t i);

    int32_t Default = 0;
    // Counts the fillings of the list, so a reader can tell that the entries changed.
    uint32_t ListenStand = 0;
    QListWidget* Listbox = nullptr; // owned child, fills the element

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList fDateien; // the file names as found, by entry
    bool fKlickAktiv = true;
};
