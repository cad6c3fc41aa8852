#pragma once
// The formula evaluator that works by rewriting text: input values are written into the formula
// as number texts, and one operation at a time is evaluated (its operands recursively, as texts)
// and replaced by its result, until one number remains. Every intermediate result therefore
// passes through a number text of 15 significant digits; that rounding, the order in which the
// operations are taken and the way signs merge in the text make the results. The formula
// component runs a compiled form of the same rewriting (formelprogramm.h); this evaluator is what
// it must agree with, and what it falls back to for formulas it cannot compile.

#include <cstdint>
#include <string>
#include <string_view>

// The number text of a value: sign (blank for positive or zero, "-" for negative), one digit,
// ".", 14 digits, "E", exponent sign and 4 exponent digits; rounded to 15 significant digits.
// Empty for a value that is not finite.
std::string FormelZahlText(double v);
std::string FormelZahlText(long double v);
// Reads the number at the start of a text (leading blanks, optional sign, digits with an optional
// ".", optional exponent); 0 when the text does not start with one. Held in double precision.
double FormelZahlLesen(std::string_view s);
// What writing a value as a number text and reading it back gives (a zero always positive); the
// compiled formula rounds with these, fast for common magnitudes and through the texts otherwise.
double FormelRunde15(double x);
double FormelRunde15(long double x);
// What the evaluator reads where the number text of v runs on into the digits Ziffern (an input
// name followed by digits, as "E01" with input 0 written in): the digits lengthen the exponent.
// Rounded as FormelRunde15; not a number for a v that is not finite. Puffer is working storage
// that keeps its size, so calls with it allocate nothing once it has grown.
double FormelZahlMitZiffern(long double v, std::string_view Ziffern, std::string& Puffer);

// The operations one rewriting step computes; shared with the compiled form so both compute with
// the same functions in the same precision.
enum class TFormelOp : uint8_t { Eingang, Konstante, Neg, Sin, Cos, Abs, Log, Ln, Int, Pot, Div, Mul, Sub, Add, Wache, Fehler };
// The unrounded result of op on a (and b); false where the evaluator fails (division by 0, a
// logarithm of 0 or less, a negative base with a non-whole exponent).
bool FormelRechne(TFormelOp op, double a, double b, double& r);

// The text operations of the evaluator, on upper-case ASCII formulas (other bytes are carried).
std::string NormaliseFormula(std::string s);
std::string ProtectExponentSigns(std::string s);
std::string RestoreExponentSigns(std::string s);
std::string FunctionArgument(std::string_view name, std::string_view text);
std::string LeftOperand(char op, std::string_view text);
std::string RightOperand(char op, std::string_view text);
// The result as a number text, or a text beginning with "#" on failure.
std::string EvaluateFormula(const std::string& text);

class TFormelAufnahme;
// Runs the evaluator while a recorder turns its computations into a compiled program (the
// recorder's own numbers stand in the text for the values). Returns the evaluator's result.
std::string EvaluateFormulaAufnahme(const std::string& text, TFormelAufnahme& aufnahme);
