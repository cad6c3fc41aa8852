// The text components and converters at run time: the first byte picks the class (of the pages
// "Strings.bib" and "wandler.bib"), the next two its pin counts (a record with counts the class
// refuses keeps the ones it makes), the rest, between zero bytes, the texts and numbers its inputs
// carry in four passes. No pass may fail; an input that is unchanged leaves the outputs as they
// are.

#include "base/format.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"

#include "fuzzanwendung.h"
#include <QBuffer>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Texts and numbers at the inputs, as the outputs of other components carry them.
class StrLaufQuelle : public TIOBauteil {
public:
    explicit StrLaufQuelle(const TIOBauteil& Ziel)
    {
        SetAusgangsAnz(int32_t(Ziel.E_Pin.size()));
        for (size_t i = 0; i < A_Pin.size(); ++i) {
            A_Pin[i]->Text = Ziel.E_Pin[i]->Text.istText() ? QStringLiteral("$") : QStringLiteral("A");
            A_Pin[i]->VerbundeneAusgaenge = {A_Pin[i]};
        }
    }
    void Setze(int32_t i, const QByteArray& Feld)
    {
        if (A_Pin[size_t(i)]->Text.istText())
            SetString(i, QString::fromUtf8(Feld));
        else
            SetExtended(i, TextToNumber(QString::fromLatin1(Feld)));
    }
};

std::unique_ptr<TIOBauteil> strLaufNeu(const QString& Klasse)
{
    std::unique_ptr<TBauteil> b = ErzeugeBauteil(Klasse);
    auto* io = dynamic_cast<TIOBauteil*>(b.get());
    if (io)
        b.release();
    return std::unique_ptr<TIOBauteil>(io);
}

QByteArray strLaufAusgaenge(const TIOBauteil& B)
{
    QByteArray a;
    for (const TBauteilPin* p : B.A_Pin)
        a += p->StringValue().toUtf8() + '\0' + QByteArray(reinterpret_cast<const char*>(&p->Value.Ref()), 10);
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList klassen = [] {
        FuzzAnwendung<QCoreApplication>("fuzz_strlauf");
        InitTranslations();
        RegisterLogikBauteile();
        QStringList k;
        for (const TBauteilZeile& z : LogikKlassen())
            if (QByteArray(z.Seite) == "Strings.bib" || QByteArray(z.Seite) == "wandler.bib")
                k << QString::fromLatin1(z.Klasse);
        return k;
    }();
    if (size < 3)
        return 0;
    const QString klasse = klassen[data[0] % klassen.size()];
    std::unique_ptr<TIOBauteil> b = strLaufNeu(klasse);
    {
        // Other pin counts, as a record may bring them: taken only when the class reads them.
        const TPinAnzahl g = b->PinGrenze();
        std::unique_ptr<TIOBauteil> a = strLaufNeu(klasse);
        a->SetEingangsAnz(data[1] % (g.Eingaenge + 1));
        a->SetAusgangsAnz(data[2] % (g.Ausgaenge + 1));
        QByteArray satz;
        {
            QBuffer puffer(&satz);
            puffer.open(QIODevice::WriteOnly);
            TWriter w(puffer);
            a->WriteToStream(w);
        }
        std::unique_ptr<TIOBauteil> c = strLaufNeu(klasse);
        QBuffer puffer(&satz);
        puffer.open(QIODevice::ReadOnly);
        try {
            TReader r(puffer);
            c->ReadFromStream(r, 47);
            b = std::move(c);
        } catch (const EReadError&) {
        }
    }
    const QList<QByteArray> felder = QByteArray(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3)).split('\0');
    StrLaufQuelle quelle(*b);
    for (size_t i = 0; i < b->E_Pin.size(); ++i)
        b->E_Pin[i]->ConnectedTo = quelle.A_Pin[i];
    const int32_t n = int32_t(b->E_Pin.size());
    qsizetype f = 0;
    try {
        SimLaeuft = true;
        b->SimulationStart();
        b->Reset();
        for (int pass = 0; pass < 4; ++pass) {
            for (int32_t i = 0; i < n; ++i)
                quelle.Setze(i, felder.value(f++ % felder.size()));
            b->Simuliere();
            b->Takt();
            // The same inputs once more: nothing changes.
            const QByteArray vorher = strLaufAusgaenge(*b);
            b->Simuliere();
            if (strLaufAusgaenge(*b) != vorher)
                __builtin_trap();
        }
        b->SimulationStop();
    } catch (const std::exception&) {
        __builtin_trap();
    }
    SimLaeuft = false;
    return 0;
}
