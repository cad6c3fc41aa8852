#include "drivers/dmm/dekodermeter.h"

#include "drivers/dmm/modelle.h"

void AblesungSetzen(TMeterAblesung& A, std::string_view Zahl, std::string_view Einheit)
{
    const QByteArrayView z(Zahl.data(), qsizetype(Zahl.size()));
    double w = 0;
    A.Overrange = false;
    A.Anzeigefehler = false;
    if (Zahl.find("O.L") != std::string_view::npos)
        A.Wert = 0;
    else if (hidmulti::MesswertZahl(z, w))
        A.Wert = w * double(DekadeVon(QByteArrayView(Einheit.data(), qsizetype(Einheit.size()))));
    else {
        A.Wert = 0;
        A.Anzeigefehler = true;
    }
    QByteArray t;
    t.reserve(qsizetype(Zahl.size() + Einheit.size() + 8)); // room for the families' additions
    t.append(z);
    t.append(' ');
    t.append(Einheit.data(), qsizetype(Einheit.size()));
    A.Text = std::move(t);
}

void AblesungUeberlauf(TMeterAblesung& A, std::string_view Einheit)
{
    A.Overrange = true;
    A.Text = " O.L ";
    A.Text.append(Einheit.data(), qsizetype(Einheit.size()));
}

void AblesungAnwenden(TMultimeter& M, const TMeterAblesung& A)
{
    M.SetMesswert(1, A.Wert);
    if (M.KanalAnz() >= 2)
        M.SetMesswert(2, A.Overrange ? 5.0 : 0.0);
    M.SetMesswertString(A.Text, A.Overrange || A.Anzeigefehler);
}

TDekoderMeter::TDekoderMeter(TModell Modell, TFrameDekoder Dekoder) : fDekoder(Dekoder)
{
    ZeileAnwenden(ProtokollZeile(Modell));
    Comm->SetPort(NoPort);
}

bool TDekoderMeter::CreateMesswert()
{
    TMeterAblesung a;
    if (!fDekoder(DatenPuffer, a))
        return false; // the framework counts it
    AblesungAnwenden(*this, a);
    return true;
}

TDekoderHIDMeter::TDekoderHIDMeter(hidmulti::TModell Modell, TFrameDekoder Dekoder)
    : THIDMultimeter(Modell), fDekoder(Dekoder)
{
}

void TDekoderHIDMeter::ZeilenKabel(bool SechsBit, int Min, int Max)
{
    fZeilen = true;
    fSechsBit = SechsBit;
    fMin = Min;
    fMax = Max;
}

void TDekoderHIDMeter::Receive_DMM_Data()
{
    if (!fZeilen) {
        StatusByteEmpfang();
        return;
    }
    if (!CountByteEmpfang(fSechsBit, true))
        return;
    const qsizetype zeichen = DatenPuffer.size() - 2;
    if (zeichen >= fMin && zeichen <= fMax)
        CreateMesswert();
    else
        Verwerfen();
}

bool TDekoderHIDMeter::CreateMesswert()
{
    TMeterAblesung a;
    if (!fDekoder(DatenPuffer, a)) {
        Verwerfen();
        return false;
    }
    AblesungAnwenden(*this, a);
    FrameAngenommen();
    return true;
}
