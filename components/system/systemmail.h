#pragma once
// The e-mail component: a message to an SMTP server each time its send input falls. The pass
// only queues the message; a worker of the component does the transfer.

#include "core/grundbt.h"

#include <QString>
#include <QStringList>
#include <memory>

class TMailVersand;

class TBTEmailSenden : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    // Messages waiting for the worker; more are refused and reported.
    static constexpr int MaxWartend = 16;

    TBTEmailSenden();
    ~TBTEmailSenden() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    struct TNachricht {
        QString Absender;
        QString AbsenderName;
        QStringList Empfaenger;
        QString Betreff;
        QStringList Text;
        QStringList Anhaenge; // the lines that named an existing file
    };
    // The message of the current inputs; false (and why) when a recipient or the subject holds a
    // line break.
    bool FillMessage(TNachricht& N, QString* Grund = nullptr) const;
    void SendItNow();
    // Waits until the worker has handled every queued message (tests, the end of a program).
    bool WarteBisVersendet(int ms);

    // The password kept for this server and login (never in the project file).
    void PasswortSetzen(const QString& Passwort);
    QString Passwort() const;

    bool CLKAlt = false;
    QString Host;
    int32_t Port = 587;
    QString Login;
    QStringList EmpfaengerStrings;
    QStringList BodyStrings;
    QStringList AttachmentStrings;
    int32_t SendMode = 1;
    QString FromAddress;

private:
    QString fPasswort;
    std::unique_ptr<TMailVersand> fVersand;
};

// Trusted besides the system's authorities for mail over TLS (from the main settings).
void SetMailCaDatei(const QString& Datei);
QString MailCaDatei();
