// What the update server sends: the news file, its picture and the installer's checksum file.
// The first byte picks the language and what the rest is (bit 2 the picture, bit 3 the checksum).
// The section of the language fills the news window as text only: every label shows exactly its
// line, plain, whatever markup it holds. A picture is decoded within its bounds or refused. The
// digest taken from a checksum file is empty or 64 lower-case hex digits that begin the file's
// first word in some letter case.

#include "app/iupdater.h"
#include "app/newsdlg.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAnwendung<QApplication>("fuzz_updateserver");
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 8) {
        const QByteArray summe = UpdateSollSumme(bytes);
        if (summe.isEmpty())
            return 0;
        if (summe.size() != 64 || !bytes.simplified().toLower().startsWith(summe))
            __builtin_trap();
        for (char c : summe)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                __builtin_trap();
        return 0;
    }
    if (data[0] & 4) {
        const QImage bild = TNewsDlg::BildLesen(bytes);
        if (!bild.isNull() && (bild.width() > TNewsDlg::MaxBildSeite || bild.height() > TNewsDlg::MaxBildSeite))
            __builtin_trap();
        return 0;
    }
    const QStringList abschnitt = NewsAbschnitt(bytes, data[0] % 3);
    TNewsDlg d;
    if (!d.FillNewsDlg(abschnitt, QImage()))
        return 0;
    for (const QLabel* l : {static_cast<const QLabel*>(d.L_Header), static_cast<const QLabel*>(d.L_Text),
                            static_cast<const QLabel*>(d.WebLabel)})
        if (l->textFormat() != Qt::PlainText)
            __builtin_trap();
    if (d.WebLabel->text() != abschnitt[0] || d.L_Header->text() != abschnitt[2] ||
        d.L_Text->text() != abschnitt.mid(3).join(QLatin1Char('\n')).trimmed())
        __builtin_trap();
    return 0;
}
