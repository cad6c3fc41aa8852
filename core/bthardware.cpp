#include "core/bthardware.h"

#include "hardware/iointerface.h"
#include "core/benoetigtedateien.h"
#include "core/klassenregister.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "hardware/serialservices.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <iterator>

namespace {

// Every hardware component of the older versions had its own class; the drivers replaced them.
// "TBTHardware" is the component itself: its record names its driver.
const THardwareAltName bthardwareAltNamen[] = {
    {"TBTRelaiskarte", "TRelaiskarte"},
    {"TBTRelaisSeriell", "TSerRelais"},
    {"TBTHardware", "TIOInterface"},
    {"TBTUSBDMM", "THID_DMM"},
    {"TBTCompuLab", "TCompuLab"},
    {"TBTSIOS", "TSios"},
    {"TBTPIO32", "TPIO32"},
    {"TBTELV_Analyzer", "TELVAnalyser"},
    {"TBTLPT", "TLPTInterface"},
    {"TBTChip8255", "T8255Interface"},
    {"TBTCSI7001", "TCSI7001"},
    {"TBTCSI7002", "TCSI7002"},
    {"TBTELVInterface", "TELVInterface"},
    {"TBTCOMD", "TCOM_D"},
    {"TBTMemPIO", "TBMCMEMPIO"},
    {"TBTAD12", "TAD12LC"},
    {"TBTHygroTec", "THygrotecInterface"},
    {"TBTOpto_3", "TOpto3"},
    {"TBTDAC4", "TDAC4"},
    {"TBTADGVT", "TADGVT"},
    {"TBTPCI_Analog", "TPCIAnalogkarte"},
    {"TBTPCI_Digital", "TPCIDigitalkarte"},
    {"TBTPort_W", "TwPort"},
    {"TBTPort_R", "TrPort"},
    {"TBTPort16_R", "TrPort16"},
    {"TBTPort16_W", "TwPort16"},
    {"TBTSartorius", "TSartoriusInterface"},
    {"TBTConrad8", "T8KanalInterface"},
    {"TBTConrad8_API", "T8KanalInterface_API"},
    {"TBTCOM_SendByte", "TComByteSenden"},
    {"TBTCOM_SendText", "TComBytefolgeSenden"},
    {"TBTCOM_SendValue", "TComZahlSenden"},
    {"TBTCOM_ReceiveByte", "TComByteEmpfangen"},
    {"TBTCOM_ReceiveValue", "TComZahlEmpfangen"},
    {"TBTSERAI18", "TSerai18"},
    {"TBTSERAI18API", "TSerai18_API"},
    {"TBTSERAI610", "TSerai610"},
    {"TBTSERAI610API", "TSerai610_API"},
    {"TBTSERAI812", "TSerai812"},
    {"TBTSERAI812API", "TSerai812_API"},
    {"TBTVModul", "TVModul"},
    {"TBTM232", "TM232"},
    {"TBTADS12", "TADS12"},
    {"TBTADS12_API", "TADS12_API"},
    {"TBTADA8", "TADA8"},
    {"TBTADA16_2", "TADA162"},
    {"TBTCounter1", "TCounter1"},
    {"TBTVModulAD", "TVModulAD"},
    {"TBTDAC416", "TDAC416"},
    {"TBTWetter", "TWettersensor"},
    {"TBTVModulUSB", "TVModulUSB"},
    {"TBTxcomUSB", "TxcomUSB"},
    {"TBTVModulADUSB", "TVModulADUSB"},
    {"TBTP500", "TP500"},
    {"TBTHT_Feuchte", "THT_Feuchte"},
    {"TBTHT_Temp16", "THT_Temp16"},
    {"TBTUSB_Counter", "TMini_Counter"},
    {"TBT_USB_DAC", "TMini_DAC"},
    {"TBT_USB_IO", "TMini_IO"},
    {"TBT_USB_Proto", "TMini_Proto"},
    {"TBT_USB_AD", "TMini_AD"},
    {"TBTJoystick", "TJoystick"},
    {"TBTDMM", "TDMMInterface"},
    {"TBTWatchdogRelaiskarte", "TWatchdogRel"},
    {"TBT_USB_Opto4_In", "TOpto4In"},
    {"TBT_USB_Opto4_Out", "TOpto4Out"},
    {"TBTBMC_PC20", "TBMC_PC20"},
    {"TBTSerai812USB", "TSerai812_USB"},
    {"TBTCompuLabUSB", "TCompulab_USB"},
    {"TBTMotech300", "TMotech_LPS305"},
    {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
    {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
    {"TBTLabJack_U12", "TLabJack_U12"},
    {"TBTIntelligent", "TFT_Intelligent"},
    {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
};

constexpr const char* bthardwareOhneTreiber = "TIOInterface";

} // namespace

const THardwareAltName* HardwareAltNamen(int& anzahl)
{
    anzahl = int(std::size(bthardwareAltNamen));
    return bthardwareAltNamen;
}

QString FindeHardwareKlasse(const QString& name)
{
    // Asked for every object a stream names: one lookup, not a pass over the table. A name
    // listed twice keeps its last driver.
    static const QHash<QString, QString> tabelle = [] {
        QHash<QString, QString> t;
        for (const THardwareAltName& e : bthardwareAltNamen)
            t.insert(QString::fromLatin1(e.AlterName).toUpper(), QString::fromLatin1(e.TreiberKlasse));
        return t;
    }();
    return tabelle.value(name.toUpper());
}

TBTHardware::TBTHardware()
{
    // Always written as itself, whatever old name it was read under; its record names the driver.
    SetKlassenName(QStringLiteral("TBTHardware"));
    VerlaufsFarbe1 = QColor(144, 144, 144);
    VerlaufsFarbe2 = QColor(208, 208, 208);
    HasteDialog = true;
    HelpContext = 35500;
}

TBTHardware::TBTHardware(const QString& HW) : TBTHardware()
{
    const QString klasse = FindeHardwareKlasse(HW);
    if (klasse == QLatin1String(bthardwareOhneTreiber))
        return;
    // Any other name is taken as a driver class name.
    Hardware.reset(TreiberKlassen().Create(klasse.isEmpty() ? HW : klasse));
    treiberUebernehmen();
}

TBTHardware::~TBTHardware() = default; // the driver first, then the pins (base destructor)

void TBTHardware::treiberUebernehmen()
{
    Praefix = Hardware->Praefix().left(10);
    Beschriftung = Hardware->Beschriftung();
    SetEingangsAnz(Hardware->OutputAnz);
    SetAusgangsAnz(Hardware->InputAnz());
    HelpContext = Hardware->GetHelpContext();
}

void TBTHardware::SetzeTreiber(std::unique_ptr<TIOInterface> treiber)
{
    Hardware = std::move(treiber);
    if (Hardware)
        treiberUebernehmen();
}

// --- the pass ---

void TBTHardware::Simuliere()
{
    TIOInterface* hw = Hardware.get();
    if (!hw)
        return;
    // The frame decides whether the step may begin (TIOInterface::TSchritt).
    const TIOInterface::TSchritt schritt(*hw);
    if (!schritt)
        return;
    const auto ein = static_cast<int32_t>(E_Pin.size());
    for (int32_t i = 0; i < ein; ++i) {
        hw->setOutput(i, GetDigitalExtended(i));
        if (E_Pin[size_t(i)]->Text.istText()) [[unlikely]]
            hw->setStringOutput(i, GetString(i));
    }
    hw->MachEsJetzt();
    const auto aus = static_cast<int32_t>(A_Pin.size());
    for (int32_t k = 0; k < aus; ++k) {
        const int32_t j = aus - 1 - k;
        SetDigitalExtended(k, hw->getInput(j));
        if (A_Pin[size_t(k)]->Text.istText()) [[unlikely]]
            SetString(k, hw->getStringInput(j));
    }
}

void TBTHardware::Reset()
{
    if (!Hardware)
        return;
    const auto ein = static_cast<int32_t>(E_Pin.size());
    for (int32_t i = 0; i < ein; ++i)
        Hardware->setOutputAngeschlossen(i, E_Pin[size_t(i)]->Belegt);
    const auto aus = static_cast<int32_t>(A_Pin.size());
    for (int32_t k = 0; k < aus; ++k)
        Hardware->setInputAngeschlossen(aus - 1 - k, A_Pin[size_t(k)]->Belegt);
    // Opens the device. Input its library serves meanwhile waits for the start's end, as it
    // waits for a step's end in a run.
    const TPassRahmen::TTreiberDienst dienst;
    Hardware->SimStart();
}

void TBTHardware::SimulationStop()
{
    if (Hardware)
        Hardware->SimStop();
}

// --- pin labels ---

void TBTHardware::ErsetzeEingangsnamen()
{
    if (!Hardware)
        return;
    if (auto* com = dynamic_cast<TComPortArt*>(Hardware.get()); com && IstEmpfangsPortArt(com->PortType()))
        Hardware->OutputAnz = 1;
    // The driver may count more outputs than the component has inputs while the counts change.
    const int32_t n = std::min<int32_t>(Hardware->OutputAnz, static_cast<int32_t>(E_Pin.size()));
    for (int32_t i = 0; i < n; ++i)
        E_Pin[size_t(i)]->Text = Hardware->OutKurzName(i);
    if (auto* port = dynamic_cast<TPortTreiberBeschriftung*>(Hardware.get())) {
        const int32_t i = port->NachbeschrifteterEingang();
        if (i >= 0 && size_t(i) < E_Pin.size())
            E_Pin[size_t(i)]->Text = Hardware->OutKurzName(i);
    }
}

void TBTHardware::ErsetzeAusgangsnamen()
{
    if (!Hardware)
        return;
    const auto aus = static_cast<int32_t>(A_Pin.size());
    const int32_t n = std::min<int32_t>(Hardware->InputAnz(), aus);
    for (int32_t k = 0; k < n; ++k)
        A_Pin[size_t(k)]->Text = Hardware->InKurzName(aus - 1 - k);
}

// --- drawing ---

void TBTHardware::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    if (Hardware)
        Beschriftung = Hardware->Beschriftung();
    // Always: the pin levels of a hardware component show without the pin-status display.
    ZeichneZustand(aCanvas);
    PegelGezeichnet();
    ZeichneBeschriftung(aCanvas, Beschriftung, FarbigZeichnen ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

uint64_t TBTHardware::pegelBild() const
{
    uint64_t bild = 0;
    for (const TBauteilPin* p : E_Pin)
        bild = std::rotl(bild, 1) ^ uint64_t(EingangsPegel(*p));
    for (const TBauteilPin* p : A_Pin)
        bild = std::rotl(bild, 1) ^ uint64_t(p->Value >= 2.5L);
    return bild;
}

void TBTHardware::DrawZustand(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang)
{
    if (Simulation)
        TGrundBT::DrawZustand(aCanvas, P, Status, BisteEingang);
    DrawPinStatus(aCanvas, P, Status, BisteEingang);
}

// --- dialog ---

int32_t TBTHardware::ShowDlg()
{
    if (!Hardware)
        return 0;
    TIOInterface& hw = *Hardware;
    hw.BisteCompiler = CompiledFlag;
    hw.Simulieren = SimLaeuft;
    hw.KonfigDlg = hw.CreateKonfigDlg();
    hw.getKonfigData();
    if (!SimLaeuft && !CompiledFlag)
        if (auto* dlg = dynamic_cast<TPropDialog*>(hw.KonfigDlg.get()))
            dlg->PropScrollBox().AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    if (!CompiledFlag && hw.KonfigDlg)
        hw.KonfigDlg->SetHelpContext(hw.GetHelpContext());
    const int32_t r = hw.DoKonfigDlg();
    if (r == 1) {
        hw.setKonfigData();
        SetEingangsAnz(hw.OutputAnz);
        SetAusgangsAnz(hw.InputAnz());
    } else {
        hw.RestorePinNamen();
    }
    hw.KonfigDlg.reset();
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
    return r;
}

// --- texts ---

QString TBTHardware::HintText() const
{
    QString s = TGrundBT::HintText();
    if (Hardware) {
        if (const QString adresse = Hardware->AdressZeile(); !adresse.isEmpty())
            s += QLatin1Char('\r') + adresse;
        // In a run, what the driver's device does: its resource lines say whether it answers.
        if (Hardware->SimGestartet) {
            Hardware->getResources();
            for (const QString& zeile : Hardware->Resources)
                s += QLatin1Char('\r') + zeile;
        }
    }
    return s;
}

QString TBTHardware::BiboName() const
{
    return Hardware ? Hardware->BiboName() : QStringLiteral("Hardware");
}

QString TBTHardware::getName() const
{
    return Hardware ? Hardware->Name : QStringLiteral("Hardware");
}

void TBTHardware::setName(const QString& aName)
{
    // The driver keeps the name as given; the base's copy is never read back (getName above).
    if (Hardware)
        Hardware->Name = aName;
    else {
        fNameOhneTreiber = aName;
        fNameWartet = true;
    }
    TGrundBT::setName(aName);
}

// --- record ---

void TBTHardware::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    if (Hardware) {
        w.WriteString(Hardware->ClassName());
        Hardware->writeToStream(w);
        return;
    }
    // Not reached by the editor; a plain driver record keeps the stream readable.
    TIOInterface leer;
    w.WriteString(leer.ClassName());
    leer.writeToStream(w);
}

void TBTHardware::ReadFromStream(TReader& r, uint8_t Version)
{
    fNameWartet = false;
    TGrundBT::ReadFromStream(r, Version);
    // A component created under an old class name has its driver already; such files hold the
    // driver record right after the component record.
    if (!Hardware) {
        Hardware.reset(TreiberKlassen().Create(r.ReadString()));
        Praefix = Hardware->Praefix().left(10);
        Beschriftung = Hardware->Beschriftung();
    }
    Hardware->readFromStream(r);
    // The component record carries the name the user gave; older records carry none (their
    // component took the palette name, which the driver has already).
    if (fNameWartet && Version >= 40)
        Hardware->Name = fNameOhneTreiber;
    fNameWartet = false;
    SetEingangsAnz(Hardware->OutputAnz);
    SetAusgangsAnz(Hardware->InputAnz());
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
    HelpContext = Hardware->Veraltet ? 221 : Hardware->GetHelpContext();
}

namespace {

// The driver's libraries.
void hardwareBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    if (const auto& treiber = static_cast<const TBTHardware&>(B).Hardware)
        treiber->GetRequiredExtFiles(D.ProgrammDateien);
}


} // namespace

void TBTHardware::BenoetigteDateien(TBenoetigteDateien& D) const { hardwareBenoetigt(*this, D); }

QString HilfeKlasse(const TBauteil& b)
{
    if (const auto* hw = dynamic_cast<const TBTHardware*>(&b); hw && hw->Hardware)
        return hw->Hardware->ClassName();
    return b.KlassenName();
}
