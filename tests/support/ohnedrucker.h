#pragma once
// A print-out on a machine with no printer, answered as a user would: the message that no printer
// is set up is read and confirmed, and the print dialog that follows prints to the file Pdf.

#include "tests/support/whenmodal.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPrintDialog>
#include <QString>

inline void OhneDruckerInPdf(const QString& Pdf, QString* Meldung = nullptr)
{
    WhenModal<QMessageBox>([Pdf, Meldung](QMessageBox* m) {
        if (Meldung)
            *Meldung = m->text();
        WhenModal<QPrintDialog>([Pdf](QPrintDialog* d) {
            auto* datei = d->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(datei, nullptr) << "the print dialog's file output";
            datei->setText(Pdf);
            QMetaObject::invokeMethod(d, "accept");
        });
        m->accept();
    });
}
