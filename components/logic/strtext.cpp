/*
 * Implements the circuit's text operations as thin component classes over a table row and a few
 * free functions. In a pass, Simuliere returns at once while EingaengeGleich reports unchanged
 * inputs; otherwise it reads the pins by list index, applies the rule and usually writes through
 * SetzeText or SetzeZahl. A setting that shapes the output without being an input, such as the
 * number format or the separator, needs Vergessen after an edit, or the old result would stay.
 * Settings follow the base record in the stream and are read back in the same order. The constant
 * has no pass of its own and drives its output in Reset.
 */
#include "components/logic/strtext.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbits.h"
#include "platform/ansicodepage.h"

#include <QStringView>
#include <string_view>

namespace {

// Klasse, palette names, prefix, symbol, help, inputs, outputs.
const TTabellenArt strFest{"TBT_Str_Fest", {"$Const", "$Const", "$Const"}, "$CNST", "CNST", 35010, {}, {"$"}};
const TTabellenArt strValue{"TBT_Str_Value", {"$Value", "$Value", "$Value"}, "$VAL", "VAL", 35010, {"$"}, {"V"}};
const TTabellenArt strPlus{"TBTStrPlus", {"$Add", "$Add", "$Add"}, "$ADD", "ADD", 35010, {}, {"$"}};
const TTabellenArt strCopy{"TBTStrCopy", {"$Copy", "$Copy", "$Copy"}, "$C", "COPY", 35010, {"$", "P", "N"}, {"$"}};
const TTabellenArt strReplace{"TBTStrReplace", {"$Replace", "$Replace", "$Replace"}, "$RPL", "RPLCE", 35010,
                         {"$", "$Old", "$New", "All", "CS"}, {"$"}};
// Output labels run top to bottom while the output list runs bottom to top, so "A<B" belongs to
// index 2 and "A>B" to index 0.
const TTabellenArt strCompare{"TBTStrCompare", {"$Compare", "$Compare", "$Compare"}, "$CMP", "CMP", 35010,
                         {"$A", "$B"}, {"A<B", "A=B", "A>B"}};
const TTabellenArt strChr{"TBTStrChr", {"$Character", "$Character", "$Character"}, "$CHR", "CHR", 35010, {"ASC"}, {"$CHR"}};
const TTabellenArt strASCII{"TBTStrASCII", {"$ASCII", "$ASCII", "$ASCII"}, "$ASC", "ASC", 35010, {"$CHR"}, {"ASC"}};
const TTabellenArt strInsert{"TBTStrInsert", {"$Insert", "$Insert", "$Insert"}, "$INS", "INS", 35010,
                        {"$", "$Ins", "Pos"}, {"$"}};
const TTabellenArt strLength{"TBTStrLength", {"$Length", "$Length", "$Length"}, "$LEN", "LEN", 35010, {"$"}, {"L"}};
const TTabellenArt strPos{"TBTStrPos", {"$Position", "$Position", "$Position"}, "$POS", "POS", 35010, {"$M", "$S"}, {"Pos"}};
const TTabellenArt strTrim{"TBTStrTrim", {"$Trim", "$Trim", "$Trim"}, "$TRM", "TRIM", 35010, {"$", "L", "R"}, {"$"}};
const TTabellenArt strUpper{"TBTStrUpper", {"$Upper", "$Upper", "$Upper"}, "$UPP", "UPP", 35010, {"$", "U/L"}, {"$"}};
const TTabellenArt strIndex{"TBTStrIndex", {"$Index", "$Index", "$Index"}, "$Idx", "INDX", 35010, {"$", "[i]"}, {"$Chr"}};
const TTabellenArt strDelete{"TBTStrDelete", {"$Delete", "$Delete", "$Delete"}, "$DEL", "DEL", 35010, {"$", "P", "N"}, {"$"}};
const TTabellenArt strFormat{"TBTStrFormat", {"$Format", "$Format", "$Format"}, "$FMT", "FMT", 35010, {"V"}, {"$"}};
// The output labels stay empty because the count varies; ErsetzeAusgangsnamen of the class numbers
// them.
const TTabellenArt strParts{"TBTStrParts", {"$Part", "$Part", "$Part"}, "$Part", "PART", 35010, {"$"}, {}};

// Upper case one unit at a time, so positions in the converted text are those of the input text.
QString strGross(const QString& s)
{
    QString r = s;
    // QString::toUpper would turn "ß" into "SS" and shift all later positions; the conversion of a
    // single QChar cannot change the length.
    for (QChar& c : r)
        c = c.toUpper();
    return r;
}

bool strOptionenErlaubt() { return !SimLaeuft && !CompiledFlag; }

// Where Nadel first occurs in Heu from Ab on, or -1. A plain search: the texts of a circuit are
// short, and the library's search first builds a skip table for every needle.
qsizetype strSuche(const QString& Heu, const QString& Nadel, qsizetype Ab = 0)
{
    // The views point into the strings' own 16-bit units and copy nothing. Ab must not be
    // negative, since it is cast to an unsigned type.
    const std::u16string_view h(reinterpret_cast<const char16_t*>(Heu.constData()), size_t(Heu.size()));
    const std::u16string_view n(reinterpret_cast<const char16_t*>(Nadel.constData()), size_t(Nadel.size()));
    // An empty needle would be found at Ab itself, so StrErsetzen and TBTStrPos handle that case
    // before they call.
    const size_t p = h.find(n, size_t(Ab));
    return p == std::u16string_view::npos ? -1 : qsizetype(p);
}

} // namespace

// --- the rules ---

QString StrKopie(const QString& S, int32_t P, int32_t N)
{
    // A start behind the end gives the empty text. For "abcdef" with P = 2 and N = 3 the result is
    // mid(1, 3) = "bcd"; an N that reaches past the end just stops there.
    if (P > S.size())
        N = 0;
    // An open P input reads 0 and means the start of the text.
    if (P == 0)
        P = 1;
    if (N <= 0)
        return {};
    return S.mid(P - 1, N);
}

QString StrEinfuegen(const QString& S, const QString& Ins, int32_t Pos)
{
    // Zero or less inserts in front of the first character.
    if (Pos <= 0)
        Pos = 1;
    QString r = S;
    // QString::insert would pad with spaces when the index lies beyond the end, hence the append.
    // "X" into "abc" gives "abXc" at 3 and "abcX" at 4 or at 9.
    if (Pos > S.size())
        r.append(Ins);
    else
        r.insert(Pos - 1, Ins);
    return r;
}

QString StrLoeschen(const QString& S, int32_t P, int32_t N)
{
    // Unlike StrKopie, a P of 0 is not taken as 1 here: the text comes back unchanged. "abcdef"
    // with P = 2 and N = 3 becomes "aef".
    if (P <= 0 || P > S.size() || N <= 0)
        return S;
    QString r = S;
    r.remove(P - 1, N);
    return r;
}

QString StrErsetzen(const QString& S, const QString& Alt, const QString& Neu, bool Alle, bool GrossKlein)
{
    // An empty search text would match at every position without moving pos on, and the loop below
    // would never end.
    if (Alt.isEmpty())
        return S;
    // The search runs on the converted texts, but the pieces are cut from S, so the untouched
    // parts keep their case. This works only because strGross keeps the length.
    const QString heu = GrossKlein ? S : strGross(S);
    const QString nadel = GrossKlein ? Alt : strGross(Alt);
    qsizetype ab = strSuche(heu, nadel);
    if (ab < 0)
        return S;
    QString r;
    r.reserve(S.size() + Neu.size());
    qsizetype pos = 0;
    while (ab >= 0) {
        // With "aXbxc", "x" replaced by "yy", all and ignoring case, the hits are at 1 and 3; the
        // pieces "a", "b" and "c" around them give "ayybyyc". Inserted text is not searched again.
        r.append(QStringView(S).mid(pos, ab - pos));
        r.append(Neu);
        pos = ab + Alt.size();
        if (!Alle)
            break;
        ab = strSuche(heu, nadel, pos);
    }
    r.append(QStringView(S).mid(pos));
    return r;
}

uint8_t StrTrennzeichenLesen(TReader& r, const char* Klasse)
{
    // Checked as a full integer before narrowing; a stored 256 would otherwise turn into 0
    // unnoticed.
    const int32_t c = r.ReadInteger();
    if (c < 0 || c > 255)
        throw EReadError(QStringLiteral("%1: Trennzeichen %2 ungültig").arg(QString::fromLatin1(Klasse)).arg(c));
    return uint8_t(c);
}

// --- constant ---

TBT_Str_Fest::TBT_Str_Fest() : TTabellenBauteil(strFest, 0, 1, true) {}

// With no inputs there is nothing a pass could react to, so the output is written here.
void TBT_Str_Fest::Reset() { SetString(0, Konstante); }

int32_t TBT_Str_Fest::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    dlg.Sheet().AddEditProp(Translate(QStringLiteral("String")), &Konstante, 0, 120);
    dlg.Optionen();
    return dlg.Zeigen();
}

QString TBT_Str_Fest::HintText() const
{
    // The quotes make an empty constant and spaces at its ends visible.
    return TTabellenBauteil::HintText() + QStringLiteral("\r= \"") + Konstante + QLatin1Char('"');
}

void TBT_Str_Fest::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteString(Konstante);
}

void TBT_Str_Fest::ReadFromStream(TReader& r, uint8_t Version)
{
    // The base part also checks the pin counts and throws on a bad record, before the constant is
    // read.
    TTabellenBauteil::ReadFromStream(r, Version);
    Konstante = r.ReadString();
}

// --- number of a text ---

TBT_Str_Value::TBT_Str_Value() : TTabellenBauteil(strValue, 1, 1, false) {}

void TBT_Str_Value::Simuliere()
{
    if (EingaengeGleich())
        return;
    // The text is converted only after an input change, and SetzeZahl then skips the write if the
    // number is still the same.
    SetzeZahl(0, TextToNumber(GetString(0)));
}

// --- join ---

TBTStrPlus::TBTStrPlus() : TTabellenBauteil(strPlus, MinEingaenge, 1, true) { ErsetzeEingangsnamen(); }

// During the base constructor the virtual call reaches only the table version, which has no labels
// for this class. The constructor therefore calls this again once its own part exists.
void TBTStrPlus::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("$%1").arg(i + 1);
}

void TBTStrPlus::PinsPruefen()
{
    EingangsAnzahlPruefen(*this, MinEingaenge, MaxEingaenge);
    // Passing the count just checked as the expected one leaves the number of inputs free and asks
    // for exactly one output.
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
}

int32_t TBTStrPlus::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    return EingangsAnzahlZeigen(dlg, *this, MinEingaenge, MaxEingaenge);
}

void TBTStrPlus::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Unlike clear, resize(0) can keep the allocated storage for the next join.
    fPuffer.resize(0);
    for (int32_t i = 0; i < EingangsAnz(); ++i)
        fPuffer.append(GetString(i));
    // Changed inputs can still join to the same text, as "ab" + "c" and "a" + "bc" do; SetzeText
    // then writes nothing.
    SetzeText(0, fPuffer);
}

// --- copy, replace, compare ---

TBTStrCopy::TBTStrCopy() : TTabellenBauteil(strCopy, 3, 1, false) {}

void TBTStrCopy::Simuliere()
{
    if (EingaengeGleich())
        return;
    // With P open the copy starts at the first character; with N open it is empty.
    SetzeText(0, StrKopie(GetString(0), GetWord(1), GetWord(2)));
}

TBTStrReplace::TBTStrReplace() : TTabellenBauteil(strReplace, 5, 1, false) {}

void TBTStrReplace::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Input 4 high makes the search case-sensitive; low ignores case. Input 3 low replaces only
    // the first hit.
    SetzeText(0, StrErsetzen(GetString(0), GetString(1), GetString(2), GetBoolean(3), GetBoolean(4)));
}

TBTStrCompare::TBTStrCompare() : TTabellenBauteil(strCompare, 2, 3, false) {}

void TBTStrCompare::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Named locals, because the views below point into these strings and must not outlive them.
    const QString a = GetString(0);
    const QString b = GetString(1);
    // Ordinal on the 16-bit codes; a text that starts another is the smaller.
    const int c = std::u16string_view(reinterpret_cast<const char16_t*>(a.constData()), size_t(a.size()))
                      .compare(std::u16string_view(reinterpret_cast<const char16_t*>(b.constData()), size_t(b.size())));
    // Exactly one of the three outputs is high. The order is by code, not by alphabet: "Z" (90) is
    // less than "a" (97), and "ab" is less than "abc".
    SetBoolean(2, c < 0); // A<B, drawn on top
    SetBoolean(1, c == 0);
    SetBoolean(0, c > 0);
}

// --- character and code ---

TBTStrChr::TBTStrChr() : TTabellenBauteil(strChr, 1, 1, false) {}

void TBTStrChr::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Only the low byte counts: 321 is 256 + 65 and gives "A".
    SetzeText(0, QString(StrAnsiZeichen(uint8_t(GetWord(0) & 0xFF))));
}

TBTStrASCII::TBTStrASCII() : TTabellenBauteil(strASCII, 1, 1, false) {}

void TBTStrASCII::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QString s = GetString(0);
    // A character outside the BMP is one character of the code page: both its units go.
    const QByteArray b = platform::toAnsi(s.left(s.size() > 1 && s.at(0).isHighSurrogate() ? 2 : 1));
    // The empty text gives 0. The cast keeps codes above 127 from turning negative where char is
    // signed.
    SetzeZahl(0, b.isEmpty() ? 0 : uint8_t(b.at(0)));
}

// --- insert, length, position ---

TBTStrInsert::TBTStrInsert() : TTabellenBauteil(strInsert, 3, 1, false) {}

void TBTStrInsert::Simuliere()
{
    if (EingaengeGleich())
        return;
    // An open Pos input reads 0, which StrEinfuegen treats as position 1.
    SetzeText(0, StrEinfuegen(GetString(0), GetString(1), GetWord(2)));
}

TBTStrLength::TBTStrLength() : TTabellenBauteil(strLength, 1, 1, false) {}

void TBTStrLength::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Counts UTF-16 units, so a character outside the BMP adds 2.
    SetzeZahl(0, GetString(0).size());
}

TBTStrPos::TBTStrPos() : TTabellenBauteil(strPos, 2, 1, false) {}

void TBTStrPos::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QString s = GetString(1);
    // The -1 of a failed search becomes 0, and a hit becomes a position from 1: "ca" in "abcabc"
    // is found at index 2 and reported as 3. The empty search text counts as not found.
    SetzeZahl(0, s.isEmpty() ? 0 : strSuche(GetString(0), s) + 1);
}

// --- trim, case, index, delete ---

TBTStrTrim::TBTStrTrim() : TTabellenBauteil(strTrim, 3, 1, false) {}

void TBTStrTrim::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QString s = GetString(0);
    // The text kept is the half-open range from a to e. With only L high, "  ab " gives a = 2 and
    // e = 5, so "ab " remains.
    qsizetype a = 0;
    qsizetype e = s.size();
    // Every code up to 32 is trimmed, tabs and line ends included. The bound a < e stops the loop
    // on a text made of blanks only, which leaves the empty text.
    if (GetBoolean(1))
        while (a < e && s.at(a).unicode() <= 32)
            ++a;
    if (GetBoolean(2))
        while (e > a && s.at(e - 1).unicode() <= 32)
            --e;
    SetzeText(0, s.mid(a, e - a));
}

TBTStrUpper::TBTStrUpper() : TTabellenBauteil(strUpper, 2, 1, false) {}

void TBTStrUpper::Simuliere()
{
    if (EingaengeGleich())
        return;
    // A local string: changing its characters detaches it and leaves the source pin's text alone.
    QString s = GetString(0);
    const bool gross = GetBoolean(1);
    // Only the 26 ASCII letters are converted, unlike in strGross; umlauts pass unchanged. With
    // U/L high, "b" (98) becomes 98 - 32 = 66, "B".
    const char16_t von = gross ? u'a' : u'A';
    const int versatz = gross ? -32 : 32;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= von && c <= von + 25)
            s[i] = QChar(char16_t(c + versatz));
    }
    SetzeText(0, s);
}

TBTStrIndex::TBTStrIndex() : TTabellenBauteil(strIndex, 2, 1, false) {}

void TBTStrIndex::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QString s = GetString(0);
    const int32_t i = GetWord(1);
    // The range test must come first, since at() may not be called outside the text. For "abc", 3
    // gives "c", while 0 and 4 give the empty text.
    SetzeText(0, i == 0 || i > s.size() ? QString() : QString(s.at(i - 1)));
}

TBTStrDelete::TBTStrDelete() : TTabellenBauteil(strDelete, 3, 1, false) {}

void TBTStrDelete::Simuliere()
{
    if (EingaengeGleich())
        return;
    // With P or N open, and so 0, the text passes through whole.
    SetzeText(0, StrLoeschen(GetString(0), GetWord(1), GetWord(2)));
}

// --- number format ---

TBTStrFormat::TBTStrFormat() : TTabellenBauteil(strFormat, 1, 1, true) {}

int32_t TBTStrFormat::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    dlg.Sheet().AddFormatProp(Translate(QStringLiteral("Format")), &TheFormat);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // The format is not an input, so without this a steady number would keep its text in the old
    // format.
    Vergessen();
    return ergebnis;
}

void TBTStrFormat::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    TheFormat.WriteToStream(w);
}

void TBTStrFormat::ReadFromStream(TReader& r, uint8_t Version)
{
    // The base read also invalidates the remembered inputs, so the next pass formats with the
    // format loaded here.
    TTabellenBauteil::ReadFromStream(r, Version);
    TheFormat.ReadFromStream(r, Version);
}

void TBTStrFormat::Simuliere()
{
    if (EingaengeGleich())
        return;
    SetzeText(0, TheFormat.Formatiere(GetExtended(0)));
}

// --- splitter ---

TBTStrParts::TBTStrParts() : TTabellenBauteil(strParts, 1, 4, true) { ErsetzeAusgangsnamen(); }

// Numbers the outputs from the top, which is the end of the list: with 4 outputs, index 3 is "$1"
// and index 0 is "$4". The constructor calls it itself, as the base constructor only reaches the
// table version.
void TBTStrParts::ErsetzeAusgangsnamen()
{
    const auto n = A_Pin.size();
    for (size_t k = 0; k < n; ++k)
        A_Pin[n - 1 - k]->Text = QStringLiteral("$%1").arg(k + 1);
}

void TBTStrParts::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteInteger(int32_t(Trennzeichen));
}

void TBTStrParts::ReadFromStream(TReader& r, uint8_t Version)
{
    // The output count is checked in here through PinsPruefen, before the separator is read.
    TTabellenBauteil::ReadFromStream(r, Version);
    Trennzeichen = StrTrennzeichenLesen(r, "TBTStrParts");
}

void TBTStrParts::PinsPruefen()
{
    StrAusgangsAnzahlPruefen(*this, MinAusgaenge, MaxAusgaenge);
    EingangsAnzahlPruefen(*this, 1, 1);
}

int32_t TBTStrParts::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    // The list holds the 256 codes in order, so the chosen index is the separator's code. The
    // dialog works on an int32_t, and the byte is set afterwards.
    int32_t zeichen = Trennzeichen;
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Trennzeichen")), &zeichen, StrTrennzeichenListe(), 120);
    // Index into the count list, which starts at 2: 4 outputs are index 2. If the row is not
    // offered, the value stays and the present count is set again.
    int32_t anzahl = AusgangsAnz() - MinAusgaenge;
    if (strOptionenErlaubt()) {
        QStringList anzahlen;
        for (int32_t n = MinAusgaenge; n <= MaxAusgaenge; ++n)
            anzahlen << QString::number(n);
        dlg.Sheet().AddComboProp(Translate(QStringLiteral("Ausgänge")), &anzahl, anzahlen, 64);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // Indices 0 to 14 are valid; anything else leaves the outputs as they are.
    if (anzahl >= 0 && anzahl <= MaxAusgaenge - MinAusgaenge)
        SetAusgangsAnz(anzahl + MinAusgaenge);
    if (zeichen >= 0 && zeichen <= 255)
        Trennzeichen = uint8_t(zeichen);
    // Neither setting shows up in the input comparison, so the next pass must be made to split
    // again.
    Vergessen();
    return ergebnis;
}

void TBTStrParts::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QString s = GetString(0);
    const QChar c = StrAnsiZeichen(Trennzeichen);
    // A view into s that shrinks from the front, so s has to live until the loop ends.
    QStringView rest(s);
    const int32_t n = AusgangsAnz();
    for (int32_t k = 0; k < n; ++k) {
        // Three outputs and "a;b;c;d" give "a", "b" and "c;d". With fewer parts than outputs, rest
        // is empty after the last part and the remaining outputs get the empty text, so no old
        // part stays behind.
        const qsizetype p = rest.indexOf(c);
        QStringView teil;
        if (p >= 0) {
            teil = rest.left(p);
            rest = rest.mid(p + 1);
        } else {
            teil = rest;
            rest = {};
        }
        // The last output puts the separator back between its part and what is left, as no further
        // output could take the remainder.
        if (k == n - 1 && !rest.isEmpty())
            SetzeTextOben(k, teil.toString() + c + rest.toString());
        else
            SetzeTextOben(k, teil.toString());
    }
}
