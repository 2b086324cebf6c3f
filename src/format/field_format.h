// Field writers and readers of the fixed-column formatter: one value in one
// field, without any knowledge of layouts or channels.
//
// Rounding: F and E fields round the exact binary value of the double to the
// digits shown, a value exactly halfway between two outputs going away from
// zero (F5.2 of 0.125 is " 0.13", F5.2 of -0.125 is "-0.13"; the double
// nearest 0.145 lies just below it and gives " 0.14"). The digits are exact,
// never from scaling by powers of ten in floating point: a usual field is
// rounded in 128-bit integer arithmetic (the double times an exact power of
// five, the power of two a shift, so the part dropped is known exactly), the
// others through the standard library's exact decimal conversion
// (std::to_chars).
// A negative value that rounds to zero is written without a minus sign
// (F5.2 of -0.001 is " 0.00").
// NaN and infinities in F and E fields are written as "NaN", "Inf" or "-Inf",
// right-justified in the field, or as w asterisks when the field is narrower.
// Every numeric field is exactly w characters wide.
#ifndef TREMA_FORMAT_FIELD_FORMAT_H_
#define TREMA_FORMAT_FIELD_FORMAT_H_

#include <string>
#include <string_view>

namespace trema::detail {

// Each field writer comes in two forms: Append... adds the field's columns at
// the end of a record being built (no text of its own is made), Format...
// returns them as a text of their own.

// w asterisks: the field of a value that does not fit.
void AppendAsterisks(std::string& record, int width);
std::string Asterisks(int width);

// Iw (minDigits -1) or Iw.m: the integer right-justified, at least m digits.
void AppendInteger(std::string& record, long long value, int width, int minDigits);
std::string FormatInteger(long long value, int width, int minDigits);

// Fw.d: fixed point, d decimals. The zero before the point of a value below 1
// is left out when the field is one column short for it.
void AppendFixed(std::string& record, double value, int width, int decimals);
std::string FormatFixed(double value, int width, int decimals);

// Ew.d under scale factor k. k = 0: 0.ddddE+xx; k = 1: d.ddddE+xx with d
// decimals; general k as the classic exponent edit (k <= 0: 0. then -k zeros
// then d+k digits; 0 < k < d+2: k digits before the point, d-k+1 after).
// A three-digit exponent is written as sign and three digits without the E;
// zero has exponent +00.
void AppendExponent(std::string& record, double value, int width, int decimals, int scale);
std::string FormatExponent(double value, int width, int decimals, int scale);

// Aw: leftmost w characters of a longer text, a shorter one right-justified.
// width -1 (A without width) writes the text as it is.
void AppendText(std::string& record, std::string_view text, int width);
std::string FormatText(std::string_view text, int width);

// Reads a real from the characters of one field. Blanks are ignored and an
// all-blank field is 0. Accepted: optional sign, digits with an optional point,
// optional exponent (E or D and an optionally signed integer, or a sign and an
// integer, as in 1.5+3). Without a point the last `impliedDecimals` digits are
// decimals (0 for F20.0, where the digits are an integer). Exponents beyond the
// double range give +-infinity (1E999) or 0 (1E-999). Returns false, leaving
// `value` alone, for anything else.
bool ParseRealField(std::string_view field, int impliedDecimals, double& value);

}  // namespace trema::detail

#endif  // TREMA_FORMAT_FIELD_FORMAT_H_
