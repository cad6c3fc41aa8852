/*
 * Keeps the process-wide table through which drivers are created by name, and next to it a fixed
 * list of driver class names. The two are independent: the table holds what Register calls put
 * into it, while the list is static text that registers nothing and never looks at the table. A
 * name in the list is therefore no promise that this program can create that class. Both objects
 * are built on the first call of their accessor and handed out by reference.
 */
#include "hardware/treiberklassen.h"

#include "hardware/iointerface.h"

namespace {

// In the order the main window registers them (TELV_CSI8 and TModbusTCP come twice there).
const char* const treiberKlassenNamen[] = {
    "TRelaiskarte", "TSerRelais", "TLPTInterface", "TK8056", "THT_USB_REL", "TQuancom_USBREL8",
    "TSuper4Rel", "TLCD", "TTCP", "TPureTCP", "TCW100", "TCW110", "TCW180", "TCW181", "TCW121",
    "TCW112", "TCW122", "TCW240B", "TJoystick", "TGamePad", "T8255Interface", "TCOM_D", "TEasyBus",
    "TQuirbaRelais", "TQUIRBA_Lumbo", "TQuirbaFreq", "TQuirbaFreqNet", "TQUIRBA_Multi",
    "TQUIRBA_Pinnix_NET", "TQUIRBA_Incr", "TQUIRBA_Rotix3_NET", "TQUIRBA_Sidebox_NET", "TCH341A",
    "TELV_BAT", "THID_OAK", "TOak_OptoIn", "TOak_Relais", "TOak_Pressure", "TOak_Feuchte", "TOak_Lux",
    "TOak_Distance", "TOak_Motion", "TOak_Tilt", "TOak_Acc", "TOak_MagR", "TOak_420mA", "TOak_10V",
    "TOak_DIO", "TDLP_IOR4", "TUserInterface", "TBMC_LIBADX", "TELV_CSI8", "TDMMInterface",
    "TPCEInterface", "TTrumeter", "THID_DMM", "TLCR4080", "TAN80", "TIR365RF", "TVC890", "TVC880",
    "TVisaInterface", "TVisaInterfaceEx", "TTop16", "TCompuLab", "TCompulab_USB", "TSios", "TWR64",
    "TRD30", "TRelInt", "TPIO32", "TELVAnalyser", "TELVInterface", "TCSI7001", "TCSI7002", "TIO88",
    "TUIO88", "TBMCMEMPIO", "TBMCUSBPIO", "TWasco", "TRavar_USB_IO24", "TWarrior", "TWarrior56",
    "TWarrior100", "TWarrior100_adc", "TWarrior100_dac", "TWarrior100_pwm", "TWarrior100_writeI2C",
    "TWarrior100_readI2C", "TRelvo9", "THT_USB_32In32Out", "TPMD1024", "TME1000", "TFT_Intelligent",
    "TFT_IntelligentExtension", "TRoboInterface", "TQuancom_ReadDI", "TQuancom_WriteDO",
    "TQuancom_SpecialFunc", "TDEDITEC_ReadDI", "TDEDITEC_WriteDO", "TDEDITEC_Timeout",
    "TDEDITEC_SpecialCmd", "TDEDITEC_GetCounter", "TOPC_DA2_ReadClient", "TOPC_DA2_WriteClient",
    "TDLP_IO8", "TModbusList", "TModbusTCP", "TModbus_WriteSingleCoil", "TModbus_ReadCoils",
    "TModbus_ReadDiscreteInputs", "TModbus_ReadInputRegs", "TModbus_ReadRegs",
    "TModbus_WriteSingleReg", "TModbus_WriteRegs", "TModbus_WriteCoils", "TModbusRTU",
    "TModbusRTU_WriteSingleCoil", "TModbusRTU_ReadCoils", "TModbusRTU_ReadDiscreteInputs",
    "TModbusRTU_ReadInputRegs", "TModbusRTU_ReadRegs", "TModbusRTU_WriteSingleReg",
    "TModbusRTU_WriteRegs", "TModbusRTU_WriteCoils", "TIBP", "TOpenLayer_AD", "TOpenLayer_DA",
    "TOpenLayer_DOUT", "TOpenLayer_DIN", "TOpenLayer_CT", "TMIDIInterface", "TMIDIReceiveInterface",
    "TMIDIThruInterface", "TwPort", "TrPort", "TrPort16", "TwPort16", "TComByteSenden",
    "TComBytefolgeSenden", "TComZahlSenden", "TComStringSenden", "TComStringEmpfangen",
    "TComByteEmpfangen", "TComZahlEmpfangen", "TComControl", "TComRequestResponse",
    "THygrotecInterface", "THT_Feuchte", "THT_Wetter", "THT_Temp16", "TWatchdogRel", "TBMC_PC20",
    "TBMCMEMADFO", "TBMC_AD25A", "TAD16f", "TM232", "TADS12", "TADS12_API", "TADA8", "TADA162",
    "TWettersensor", "TUAD8", "TUDA7", "TLTC2400", "TELV_SLA1", "TSerai18", "TSerai18_API",
    "TSerai610", "TSerai610_API", "TSerai812", "TSerai812_API", "TSerai812_USB", "TAD210",
    "TSartoriusInterface", "T8KanalInterface", "T8KanalInterface_API", "TP500", "TMotech_LPS305",
    "TVoltcraft_MXG9810A", "TVoltcraft_Digi35CPU", "TVoltcraft_AD_USB3", "TVoltcraft_AD_USB4", "TPSVC",
    "THTronic_USB_Modul", "THTronic_BT_Modul", "THTronic_HB627", "THTronic_HB628", "TChromoFlex",
    "TLabJack_U12", "TLabJack_UE9", "TLabJack_UE9_Timer_Counter", "TLabJack_U3", "TLabJack_U6",
    "TK8000", "TK8000N", "TK8055", "TK8061", "THT_USB_8841", "TAD12LC", "TOpto3", "TDAC4", "TADGVT",
    "TPCIAnalogkarte", "TPCIDigitalkarte", "TVModul", "TVModulUSB", "TVModulAD", "TVModulADUSB",
    "TCounter1", "TDAC416", "TxcomUSB", "TMini_Counter", "TMini_DAC", "TMini_IO", "TMini_Proto",
    "TMini_AD", "TOpto4Out", "TOpto4In", "TPMD1008", "TPMD1208LS", "TPMD1208FS", "TPMD1408FS",
    "TPMD1608", "TPMD_Temp", "TPMD_RLTempAI", "TPMD_RL5201", "TPMD_RL5203", "TPMD_31xx", "TME94",
    "TME95", "TME96", "TME630", "TME1400", "TME8100", "TME8254", "TME4600", "TBMCMEMADDA",
    "TBMC_USB_AD12", "TIDSInterface", "TULInterface", "TBK1856D", "TPhidgets_IFK", "TPhidgets_TEMP",
    "TPhidgets_ACCEL", "TPhidgets_Servo", "TPhidgets_AdvancedServo", "TPhidgets_Encoder",
    "TPhidgets_Spatial", "TPhidgets_Motor", "TNetAVRTCP", "TQUIRBA_DAC", "TQUIRBA_ADC",
    "TQUIRBA_ADC_PT100", "TQUIRBA_Thermik", "TQUIRBA_ThermikNET", "TQUIRBA_Modrix", "TADC_Anabo",
    "TQuancom_WriteDA", "TQuancom_ReadAD", "TDEDITEC_WriteDA", "TDEDITEC_ReadAD", "TETDL_ReadDI",
    "TETDL_WriteDO", "TETDL_ReadAI",
};

} // namespace

// The table lives inside the function, so it exists from the first call on, even when that call
// comes from a static initialiser in another source file. As a global object it might not be
// constructed yet at that moment.
TKlassenRegister<TIOInterface>& TreiberKlassen()
{
    // The language makes concurrent first calls wait for the one construction. It does nothing for
    // later changes to the table, and no lock is taken here.
    static TKlassenRegister<TIOInterface> r;
    return r;
}

// Works on the table it is given and touches the shared one only through the default argument, so
// a caller can fill a table of its own with the same base entry.
void RegisterTreiberBasis(TKlassenRegister<TIOInterface>& Treiber)
{
    // The text is the name a stream uses for the class. It is written out separately from the
    // template argument, so renaming the class must not change it, or existing streams would no
    // longer match.
    Treiber.Register<TIOInterface>(QStringLiteral("TIOInterface"));
}

// Gives the names in the order of the array. A new driver class does not appear here by being
// registered: its name has to be added to the array as well.
const QStringList& VorgeseheneTreiberKlassen()
{
    // The array ends without a null entry, so its length is known only from its type. Pass the
    // array itself, not a pointer to its first element. The list is built once and the reference
    // stays valid until static objects are destroyed.
    static const QStringList l = KlassenNamenListe(treiberKlassenNamen);
    return l;
}
