#pragma once
// Fast 80-bit forms of the functions the math component spends most of a pass on, for the
// arguments where plain arithmetic reaches the accuracy of the library's long double functions
// (within two units in the last place); elsewhere they call those functions.

// sin x and cos x: for |x| up to 2^16 by reduction to [-pi/4, pi/4] and a series; beyond, the
// library's.
long double KernSin(long double x);
long double KernCos(long double x);
// sqrt(x^2 + y^2), by the square root of the sum where the squares stay in range.
long double KernBetrag(long double x, long double y);
// The angle of (x, y) from 0 up to below 2 pi (at most 2 pi after rounding); 0 for (0, 0), NaN
// for a NaN. The sign of a zero counts as none.
long double KernWinkel(long double x, long double y);
