#pragma once
// The web-browser element: a page shown by an embedded browser engine (TBrowserMotor, installed
// by the program). The element decides what is opened: only http and https addresses and the
// program's own start pages, whether the address is typed, comes from a pin, a link, a redirect
// or a script; anything else is refused and reported once. The engine exists while the element
// lies on a window and opens CurrentURL (the home page at first) whenever it is created.

#include "panel/fp_element.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>

class TBrowserMotor;

class TFP_Browser : public TFP_Element {
    Q_OBJECT
public:
    explicit TFP_Browser(QWidget* AOwner = nullptr);
    ~TFP_Browser() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void GetWebStatus(QStringList& WebContent) override;
    void Resize() {}

    // The start address of the current language: the program's own page.
    static QString StandardHome();

    // Frees the engine and, while the element lies on a window, makes a new one that opens
    // CurrentURL (HomeUrl when that is empty).
    void BrowserErzeugen();
    TBrowserMotor* TheBrowser() const { return fMotor.get(); }

    // Opens an address given as text (a pin, the dialog); false when it is refused. Typed
    // addresses without a scheme are taken as http.
    bool Navigate(const QString& Adresse);
    void Refresh();
    void GoForward();
    void GoBack();
    // Aborts a running load without waiting for anything.
    void Abbrechen();
    bool Busy() const;

    // The address and title shown, kept up to date by the engine's notices; Stand counts the
    // changes, so a pass can see cheaply whether anything moved.
    const QString& LocationURL() const { return fOrt; }
    const QString& LocationName() const { return fTitel; }
    uint64_t Stand() const { return fStand; }

    // Refusals so far, and the last address refused.
    uint32_t Abweisungen() const { return fAbweisungen; }
    const QString& LetzteAbweisung() const { return fLetzteAbweisung; }

    QString HomeUrl;
    QString CurrentURL;

signals:
    // Once for every refused address (not again while the same one comes back).
    void Abgewiesen(const QString& Adresse);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool pruefen(const QUrl& Adresse);
    void motorGeaendert();

    std::unique_ptr<TBrowserMotor> fMotor;
    QString fOrt;
    QString fTitel;
    uint64_t fStand = 0;
    uint32_t fAbweisungen = 0;
    QString fLetzteAbweisung;
};
