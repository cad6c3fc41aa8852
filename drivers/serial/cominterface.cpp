/*
 * Makes one driver class act as any of nine COM components. The table row passed to the
 * constructor fixes the class name and texts, while setPortType builds the matching port and its
 * pins. During a run, setOutput catches the clock of the receive kinds, and MachEsJetzt watches
 * the trigger of the send kinds and passes each step on to the port. Both compare against CLK, the
 * level seen last, so SimStart has to reset it. The dialog and stream methods change the frame and
 * separator texts, which take effect only once they are parsed into their buffers.
 */
#include "drivers/serial/cominterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/com_d.h"
#include "drivers/serial/cominports.h"
#include "drivers/serial/comoutports.h"
#include "hardware/bytelist.h"

#include <algorithm>
#include <utility>

namespace {

constexpr TComArt comByteSenden{"TComByteSenden", ComSendByte, "CBS",
                                {"COM\rByte senden", "COM\rSend byte", "COM\rEnvoyer octet"},
                                {"Byte senden", "Send byte", "Envoyer octet"}};
constexpr TComArt comBytefolgeSenden{"TComBytefolgeSenden", ComSendText, "CTS",
                                     {"COM\rBytefolge senden", "COM\rSend sequence", "COM\rEnvoyer séquence"},
                                     {"Bytefolge senden", "Send sequence", "Envoyer séquence"}};
constexpr TComArt comZahlSenden{"TComZahlSenden", ComSendValue, "CVS",
                                {"COM\rZahl senden", "COM\rSend value", "COM\rEnvoyer valeur"},
                                {"Zahl senden", "Send value", "Envoyer valeur"}};
constexpr TComArt comStringSenden{"TComStringSenden", ComSendString, "$CS",
                                  {"COM\rString senden", "COM\rSend string", "COM\rEnvoyer string"},
                                  {"String senden", "Send string", "Envoyer string"}};
constexpr TComArt comByteEmpfangen{"TComByteEmpfangen", ComReceiveByte, "CRB",
                                   {"COM\rByte lesen", "COM\rRead byte", "COM\rLire octet"},
                                   {"Byte empfangen", "Receive byte", "Recevoir octet"}};
constexpr TComArt comZahlEmpfangen{"TComZahlEmpfangen", ComReceiveValue, "CRV",
                                   {"COM\rZahl empfangen", "COM\rReceive value", "COM\rRecevoir valeur"},
                                   {"Zahl lesen", "Read value", "Lire valeur"}};
constexpr TComArt comStringEmpfangen{"TComStringEmpfangen", ComReceiveString, "$CR",
                                     {"COM\rString empfangen", "COM\rReceive string", "COM\rRecevoir string"},
                                     {"String lesen", "Read string", "Lire string"}};
constexpr TComArt comControl{"TComControl", ComControl, "OCTR",
                             {"COM\rRTS / DTR", "COM\rRTS / DTR", "COM\rRTS / DTR"},
                             {"RTS / DTR", "RTS / DTR", "RTS / DTR"}};
constexpr TComArt comRequestResponse{"TComRequestResponse", ComRequestResponse, "$RR",
                                     {"COM\rRequest/Response", "COM\rRequest/Response", "COM\rRequest/Response"},
                                     {"Request", "Request", "Request"}};

// The position in this table is the template index that comNeu and comTreiberZeilen use, so a new
// entry gets its factory and driver row without further changes.
constexpr const TComArt* comArten[] = {&comByteSenden,    &comBytefolgeSenden, &comZahlSenden,
                                       &comStringSenden,  &comByteEmpfangen,   &comZahlEmpfangen,
                                       &comStringEmpfangen, &comControl,       &comRequestResponse};

TBytefolgenDialog* comByteDlg = nullptr;

QString comText(const std::array<const char*, 3>& t) { return SprachText(t[0], t[1], t[2]); }

// The kinds whose port derives from TComSyncPort. setKonfigData relies on this for an unchecked
// static_cast, so a kind may be listed here only if setPortType gives it such a port.
bool comSyncArt(TPortType t) { return t == ComReceiveValue || t == ComReceiveString || t == ComRequestResponse; }

template <size_t I>
TIOInterface* comNeu()
{
    // A factory takes no argument, so the table index is a template parameter and each component
    // gets a function of its own.
    return new TComInterface(*comArten[I]);
}

const auto comTreiberZeilen = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<TTreiberZeile, sizeof...(I) + 1>{
        TTreiberZeile{comArten[I]->Klasse, &comNeu<I>, "com.bib"}...,
        // The handshake lines as pins: a port access, no data link.
        TTreiberZeile{"TCOM_D", &TKlassenRegister<TIOInterface>::Neu<TCOM_D>, "ports.bib"}};
}(std::make_index_sequence<std::size(comArten)>());

// Accepts 0 to max inclusive and throws EReadError otherwise: with max 100, a stored 100 passes
// and 101 or -1 ends the loading. Checking first keeps a damaged file from being cast to an enum
// value that does not exist.
void comEnumPruefen(int32_t wert, int32_t max, const char* was)
{
    if (wert < 0 || wert > max)
        throw EReadError(QStringLiteral("%1: %2 %3").arg(QString::fromUtf8(SInvalidPropertyValue), QLatin1String(was)).arg(wert));
}

} // namespace

template <int N>
bool TByteFolge<N>::Setzen(const QString& text)
{
    // With N = 255, a text of 300 bytes leaves the first 255 in Bytes, sets Laenge to 255 and
    // returns true. After a shorter text the old bytes stay behind the new ones, so readers must
    // go by Laenge.
    const std::vector<uint8_t> b = ParseByteList(text);
    const size_t n = std::min(b.size(), size_t(N));
    std::copy_n(b.begin(), n, Bytes.begin());
    Laenge = int32_t(n);
    return b.size() > n;
}

// Setzen is defined in this file and not in the header; using it elsewhere with another size needs
// a further instantiation here, or linking fails.
template struct TByteFolge<TComInterface::MaxRahmen>;

std::span<const TComArt* const> ComArten() { return comArten; }

const TComArt& ComArt(TPortType art)
{
    for (const TComArt* a : comArten)
        if (a->Art == art)
            return *a;
    // A kind without a row gets the byte receiver, so the returned reference is valid for every
    // argument. The rows are static, which lets TComInterface keep a pointer to one.
    return comByteEmpfangen;
}

TBytefolgenDialog* Byte_Dlg() { return comByteDlg; }

void SetByte_Dlg(TBytefolgenDialog* dialog) { comByteDlg = dialog; }

std::span<const TTreiberZeile> ComTreiberZeilen() { return comTreiberZeilen; }

// ---------------------------------------------------------------------------------------------

TComInterface::TComInterface(const TComArt& art) : fArt(&art)
{
    EnableExceptionHandler = true;
    Name = SprachText("serielle Schnittstelle", "Serial interface", "Interface série");
    setPortType(art.Art);
    SetBasisAdresse();
    SetHelpContext(41000);
}

// The kinds sent on a falling trigger, with a frame around the data. ComControl is left out: it
// has neither and runs in every step.
bool TComInterface::sendeArt() const
{
    return fPortType == ComSendByte || fPortType == ComSendText || fPortType == ComSendValue ||
           fPortType == ComSendString;
}

void TComInterface::setPortType(TPortType kind)
{
    // The old port is freed here, so pointers to it or its pins must not be kept across this call.
    // The send kinds also reset the suffix text to their default; SuffixBuffer follows only at the
    // next RahmenSetzen.
    fPortType = kind;
    loeschePortListe();
    switch (kind) {
    case ComSendByte:
        neuerPort(std::make_unique<TComByteOutPort>(this));
        SuffixString.clear();
        break;
    case ComSendText:
        neuerPort(std::make_unique<TComBytefolgeOutPort>(this));
        SuffixString = QStringLiteral("13 10");
        break;
    case ComSendValue:
        neuerPort(std::make_unique<TComZahlOutPort>(this));
        SuffixString = QStringLiteral("13 10");
        break;
    case ComSendString:
        neuerPort(std::make_unique<TComStringOutPort>(this));
        SuffixString = QStringLiteral("13 10");
        break;
    case ComControl: neuerPort(std::make_unique<TComControlPort>()); break;
    case ComReceiveByte: neuerPort(std::make_unique<TComByteInPort>(this)); break;
    case ComReceiveValue: neuerPort(std::make_unique<TComZahlInPort>(this)); break;
    case ComReceiveString: neuerPort(std::make_unique<TComStringInPort>(this)); break;
    case ComRequestResponse: neuerPort(std::make_unique<TComRequestResponsePort>(this)); break;
    }
    getPinListe();
}

void TComInterface::getPinListe()
{
    TSerialInterface::getPinListe();
    // The clock of a receive is the component's one input, handled by setOutput, not a pin.
    if (IstEmpfangsPortArt(fPortType))
        OutputAnz = 1;
}

// For a receive kind OutputAnz is 1 for the clock, which has no place in the pin list. The inputs
// therefore start at 0; the other kinds count them after their outputs.
int TComInterface::EingangsBasis() const { return IstEmpfangsPortArt(fPortType) ? 0 : OutputAnz; }

QString TComInterface::OutKurzName(int Index)
{
    if (Index == 0 && IstEmpfangsPortArt(fPortType))
        return QStringLiteral("|CK");
    return TSerialInterface::OutKurzName(Index);
}

void TComInterface::setOutput(int index, long double aStatus)
{
    if (index != 0 || !IstEmpfangsPortArt(fPortType)) {
        TSerialInterface::setOutput(index, aStatus);
        return;
    }
    // Exactly 2.5 still counts as low. A level that repeats the stored one is ignored below, so a
    // clock going 5, 5, 0, 0 gives one falling edge.
    const bool zustand = aStatus > 2.5L;
    if (zustand == CLK)
        return;
    // Stored even while the port is waiting: a falling edge during a receive is dropped, not made
    // up for later.
    CLK = zustand;
    const auto* port = PortListe.empty() ? nullptr : dynamic_cast<TComInPort*>(PortListe[0].get());
    if (!zustand && port && !port->isWaiting) {
        // Makes the next MachEsJetzt that gets past the reconnect check only clear the flag, so
        // reading starts one step after the clock even if a byte is already there.
        BusyDelay = true;
        Clock();
    }
}

void TComInterface::SimStart()
{
    // With CLK low, an input that is low from the start is no falling edge; it has to go high
    // first before anything is sent or received.
    CLK = false;
    BusyDelay = false;
    TSerialInterface::SimStart();
    try {
        getCate()->FlushInQue();
    } catch (const ECommError&) {
        // The first read of the run fails too and recovers the port.
    }
}

void TComInterface::MachEsJetzt()
{
    if (TryReconnect() || PortListe.empty())
        return;
    try {
        TIOPort& port = *PortListe[0];
        if (sendeArt()) {
            bool trigger = false;
            // The pin numbers repeat the pin order of the port classes, so moving a trigger pin
            // there means changing it here too.
            switch (fPortType) {
            case ComSendByte:
            case ComSendText: trigger = port.PinListe[8]->GetStatus() > 2.5L; break;
            case ComSendValue: trigger = port.PinListe[1]->GetStatus() > 2.5L; break;
            default: trigger = port.PinListe[1]->getBoolStatus(); break;
            }
            // CLK still holds the level of the step before: for a trigger of 5, 5, 0, 0 the frame
            // goes out once, in the third step.
            if (!trigger && CLK) {
                CLK = trigger; // a failure below must not send the frame again
                if (PrefixBuffer.Laenge > 0)
                    getCate()->Write(PrefixBuffer.data(), PrefixBuffer.Laenge);
                // The port writes its data here, between prefix and suffix. If one of the writes
                // throws, the rest of the frame is left out and control goes to the handler below.
                TSerialInterface::MachEsJetzt();
                if (SuffixBuffer.Laenge > 0)
                    getCate()->Write(SuffixBuffer.data(), SuffixBuffer.Laenge);
            }
            // Remembers a rise as well, which arms the next falling edge.
            CLK = trigger;
        } else if (fPortType == ComControl) {
            TSerialInterface::MachEsJetzt();
        } else if (BusyDelay) {
            BusyDelay = false;
        } else if (fPortType == ComRequestResponse && !getCate()->isOpen()) {
            port.MachEsJetzt(); // a closed port shows as Error
        } else {
            TSerialInterface::MachEsJetzt();
        }
    } catch (...) {
        SerialExceptionHandler();
    }
}

void TComInterface::getKonfigData()
{
    // The rows added below get the addresses of members and of port fields, so the port must not
    // be replaced while the dialog is in use. What they edit is parsed only in setKonfigData.
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    TIOPort* port = PortListe.empty() ? nullptr : PortListe[0].get();
    // Null for kinds without a separator; the branches that use it are those whose port is a
    // TComSyncPort.
    auto* syncPort = dynamic_cast<TComSyncPort*>(port);
    if (fPortType != ComControl) {
        s.AddCaptionProp(SprachText("Parameter", "Parameter", "Paramètres"));
        s.AddComboProp(QStringLiteral("Baud"), &KonfigBaudRate, BaudRateListe, 90);
        s.AddComboProp(QStringLiteral("Data"), &KonfigDatabits, DatabitsListe, 90);
        s.AddComboProp(QStringLiteral("Parity"), &KonfigParity, ParityListe, 90);
        s.AddComboProp(QStringLiteral("Stop"), &KonfigStopbits, StopbitsListe, 90);
    }
    const QString rahmen = SprachText("Rahmen", "Frame", "Cadre");
    const QString trennzeichen = SprachText("Trennzeichen", "Separator", "Séparateur");
    if (fPortType == ComRequestResponse) {
        s.AddCaptionProp(QStringLiteral("Request"));
        s.AddFrameProp(rahmen, &PrefixString, &SuffixString);
        s.AddCaptionProp(QStringLiteral("Response"));
        s.AddSyncProp(trennzeichen, syncPort->SyncStringVar());
        // The port has this option only behind a getter and setter, so the check box edits a copy
        // that setKonfigData writes back.
        SyncWait5ms = syncPort->SyncWait5ms();
        s.AddCheckProp(QStringLiteral("Sync wait 5ms"), &SyncWait5ms);
    } else {
        s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    }
    switch (fPortType) {
    case ComSendText: {
        TBytefolgenDialog* byteDlg = Byte_Dlg();
        if (byteDlg)
            byteDlg->SetSpalte(static_cast<TComBytefolgeOutPort*>(port)->ByteFolgeStrings());
        // 1 offers the installed window, 2 means there is none. setKonfigData takes the sequences
        // back only on 1, so without a window they stay unchanged.
        ByteDlgResult = byteDlg ? 1 : 2;
        s.AddDialogProp(SprachText("Abfolgen", "Sequences", "Séquences"), &ByteDlgResult,
                        byteDlg ? byteDlg->Dialog() : nullptr);
        break;
    }
    case ComSendValue:
        s.AddFormatProp(QStringLiteral("Format"), &static_cast<TComZahlOutPort*>(port)->TheFormat);
        break;
    case ComReceiveValue: s.AddSyncProp(trennzeichen, syncPort->SyncStringVar()); break;
    case ComReceiveString:
        s.AddSyncProp(trennzeichen, syncPort->SyncStringVar());
        SyncWait5ms = syncPort->SyncWait5ms();
        s.AddCheckProp(QStringLiteral("Sync wait 5ms"), &SyncWait5ms);
        break;
    default: break;
    }
    // The request kind is not among these, as its frame row already stands under the Request
    // caption.
    if (sendeArt())
        s.AddFrameProp(rahmen, &PrefixString, &SuffixString);
}

void TComInterface::setKonfigData()
{
    TSerialInterface::setKonfigData();
    TIOPort* port = PortListe.empty() ? nullptr : PortListe[0].get();
    if (fPortType == ComSendText && ByteDlgResult == 1 && Byte_Dlg())
        static_cast<TComBytefolgeOutPort*>(port)->SetByteFolgeStrings(Byte_Dlg()->Spalte());
    TCate* c = getCate();
    c->BisteGDM = false;
    c->Multimeter = true;
    bool gekuerzt = false;
    if (comSyncArt(fPortType)) {
        auto* syncPort = static_cast<TComSyncPort*>(port);
        // The dialog has edited the port's own text, which is passed back here only to be parsed
        // again. setSyncString must therefore cope with an argument that is its own member.
        gekuerzt = syncPort->setSyncString(syncPort->SyncString());
        if (fPortType != ComReceiveValue)
            syncPort->SetSyncWait5ms(SyncWait5ms);
    }
    getPinListe();
    // RahmenSetzen has to stand first: behind a true gekuerzt, the || would skip it and the frame
    // buffers would keep their old bytes.
    if (RahmenSetzen() || gekuerzt)
        IOWarnung(Name, SprachText("Rahmen und Trennzeichen haben höchstens 255 Bytes; der Rest wird nicht verwendet.",
                                   "Frames and separators have at most 255 bytes; the rest is not used.",
                                   "Les cadres et séparateurs ont au plus 255 octets ; le reste n'est pas utilisé."));
    SetBasisAdresse();
}

bool TComInterface::RahmenSetzen()
{
    // Kept in a variable so that a cut prefix does not stop the suffix from being parsed.
    const bool prefixGekuerzt = PrefixBuffer.Setzen(PrefixString);
    return SuffixBuffer.Setzen(SuffixString) || prefixGekuerzt;
}

void TComInterface::writeToStream(TWriter& w)
{
    // The kind comes first because the reader must build the port before the base class reads its
    // data. The order of all fields has to match readFromStream, and as enums are stored as
    // numbers, renumbering one changes the meaning of saved files.
    w.WriteInteger(int32_t(fPortType));
    TSerialInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
    TCate* c = getCate();
    w.WriteInteger(int32_t(c->BaudRate()));
    w.WriteInteger(int32_t(c->Parity()));
    w.WriteInteger(int32_t(c->Databits()));
    w.WriteInteger(int32_t(c->Stopbits()));
    w.WriteString(PrefixString);
    w.WriteString(SuffixString);
}

void TComInterface::readFromStream(TReader& r)
{
    const int32_t art = r.ReadInteger();
    comEnumPruefen(art, int32_t(ComRequestResponse), "PortType");
    // Also puts the default suffix in place, which the stored text replaces further down.
    setPortType(TPortType(art));
    TSerialInterface::readFromStream(r);
    // Set after the base class has read its part, so the trigger is digital whatever was stored;
    // MachEsJetzt reads it with getBoolStatus.
    if (fPortType == ComSendString)
        PortListe[0]->PinListe[1]->PinType = ptDigital;
    getPinListe();
    const int32_t com = r.ReadInteger();
    const int32_t baud = r.ReadInteger();
    const int32_t parity = r.ReadInteger();
    const int32_t daten = r.ReadInteger();
    const int32_t stop = r.ReadInteger();
    // All five numbers are checked before the first is applied, so a bad one leaves the COM index
    // and line settings as they were. The port has already been rebuilt by then.
    comEnumPruefen(com, 100, "COM");
    comEnumPruefen(baud, BaudRateAnzahl - 1, "Baud");
    comEnumPruefen(parity, int32_t(TParity::Space), "Parity");
    comEnumPruefen(daten, int32_t(TDataBits::db8), "Data");
    comEnumPruefen(stop, int32_t(TStopBits::sb2), "Stop");
    setComIndex(com);
    TCate* c = getCate();
    try {
        c->SetBaudRate(TBaudRate(baud));
        c->SetParity(TParity(parity));
        c->SetDatabits(TDataBits(daten));
        c->SetStopbits(TStopBits(stop));
    } catch (const ECommError&) {
        // Stored all the same; an open port that refuses them fails its next I/O and recovers.
    }
    PrefixString = r.ReadString();
    SuffixString = r.ReadString();
    // The buffers do not follow the texts by themselves; without this call a loaded component
    // would send with its former frame.
    RahmenSetzen();
    SetBasisAdresse();
}

// This and the two texts below come from the table row given at construction, not from fPortType,
// so setPortType does not change them.
QString TComInterface::Praefix() { return QString::fromLatin1(fArt->Praefix); }

QString TComInterface::BiboName() { return comText(fArt->BiboName); }

QString TComInterface::Beschriftung() { return comText(fArt->Beschriftung); }
