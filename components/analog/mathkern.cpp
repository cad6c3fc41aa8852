#include "components/analog/mathkern.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// pi/2 in three parts: the first two carry 47 bits each, so that k times them is exact for every
// k below 2^17; the third carries the next 64 bits.
constexpr long double kernPi2a = 0x6487ed5110b4p-46L;
constexpr long double kernPi2b = 0x611a62633145p-94L;
constexpr long double kernPi2c = 0xc06e0e6894812704p-158L;
constexpr long double kernZweiDurchPi = 0xa2f9836e4e44152ap-64L;
constexpr long double kernPiViertel = 0xc90fdaa22168c235p-64L;
// pi/2 as the nearest 80-bit number and what remains of it.
constexpr long double kernPi2Hoch = 0xc90fdaa22168c235p-63L;
constexpr long double kernPi2Rest = -0xece675d1fc8f8cbbp-129L;
// Adding it rounds a number below 2^62 to a whole one, which then stands in the low bits.
constexpr long double kernRunder = 0x1.8p63L;

// sin(r + rRest) for |r| <= pi/4 (a little beyond does no harm), rRest below half a unit of r:
// the series up to r^19, whose next term lies below 2^-72 of the result. The terms after the
// first are summed in pairs (fewer steps one after the other), and the first is added last.
long double kernSinReihe(long double r, long double rRest)
{
    const long double z = r * r;
    const long double a0 = -0xaaaaaaaaaaaaaaabp-66L + z * 0x8888888888888889p-70L;
    const long double a1 = -0xd00d00d00d00d00dp-76L + z * 0xb8ef1d2ab6399c7dp-82L;
    const long double a2 = -0xd7322b3faa271c7fp-89L + z * 0xb092309d43684be5p-96L;
    const long double a3 = -0xd73f9f399dc0f88fp-104L + z * 0xca963b81856a5359p-112L;
    const long double a4 = -0x97a4da340a0ab926p-120L;
    const long double z2 = z * z;
    const long double z4 = z2 * z2;
    const long double p = (a0 + a1 * z2) + (a2 + a3 * z2) * z4 + a4 * (z4 * z4);
    return r + (r * z * p + rRest * (1 - 0.5L * z));
}

// cos(r + rRest) for |r| <= pi/4: the series up to r^18 (the next term lies below 2^-68). The
// rounding of 1 - r^2/2 is caught and added to the small terms.
long double kernCosReihe(long double r, long double rRest)
{
    const long double z = r * r;
    const long double a0 = 0xaaaaaaaaaaaaaaabp-68L - z * 0xb60b60b60b60b60bp-73L;
    const long double a1 = 0xd00d00d00d00d00dp-79L - z * 0x93f27dbbc4fae397p-85L;
    const long double a2 = 0x8f76c77fc6c4bdaap-92L - z * 0xc9cba54603e4e906p-100L;
    const long double a3 = 0xd73f9f399dc0f88fp-108L - z * 0xb413c31dcbecbbdep-116L;
    const long double z2 = z * z;
    const long double z4 = z2 * z2;
    const long double q = (a0 + a1 * z2) + (a2 + a3 * z2) * z4;
    const long double hz = 0.5L * z;
    const long double w = 1 - hz;
    return w + (((1 - w) - hz) + (z2 * q - r * rRest));
}

// sin x (Viertel 0) or cos x (Viertel 1) for pi/4 < |x| <= 2^16: x less the nearest multiple k
// of pi/2, then the series of the quarter k + Viertel falls in.
long double kernSinCosReduziert(long double x, unsigned Viertel)
{
    const long double t = x * kernZweiDurchPi + kernRunder;
    const long double k = t - kernRunder;
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    const unsigned q = unsigned(bits + Viertel) & 3;
    // x and k times the first part are close: their difference is exact, and so is that with the
    // second part when what remains is small. The third part's rounding is kept as rRest.
    const long double a = (x - k * kernPi2a) - k * kernPi2b;
    const long double c = k * kernPi2c;
    const long double r = a - c;
    const long double rRest = (a - r) - c;
    switch (q) {
    case 0: return kernSinReihe(r, rRest);
    case 1: return kernCosReihe(r, rRest);
    case 2: return -kernSinReihe(r, rRest);
    default: return -kernCosReihe(r, rRest);
    }
}

// atan(j/64) for j = 0 … 64 as the nearest 80-bit number and what remains of it.
struct TKernAtan {
    long double Hoch, Rest;
};
constexpr TKernAtan kernAtanTafel[65] = {
    {0.0L, 0.0L},
    {0xfffaaadddb94d5bcp-70L, -0xc39d4dff5044fdbfp-137L},
    {0xffeaaddd4bb12542p-69L, 0xef3aeedbb518c427p-134L},
    {0xbfdc0c2186d14fcfp-68L, 0x8838435877d5bb1cp-134L},
    {0xffaaddb967ef4e37p-68L, -0xd361b48fc747cabbp-134L},
    {0x9facf873e2aceb59p-67L, -0xcc75e881ee326413p-132L},
    {0xbf70c13017887461p-67L, -0xd953030f660f9313p-132L},
    {0xdf1cf5f3783e1befp-67L, 0xe3ca681661cbb3ddp-132L},
    {0xfeadd4d5617b6e33p-67L, -0xdda19d8305ddc422p-133L},
    {0x8f0fd7d821b93726p-66L, -0x85914dacf8bea0ccp-131L},
    {0x9eb77746331362c3p-66L, 0x8ec33a4a06c1fd0bp-131L},
    {0xae4c08f1f6134efbp-66L, -0x95658021e7a42cd8p-131L},
    {0xbdcbda5e72d81134p-66L, 0xf6169f103938e90fp-131L},
    {0xcd35474b643130e8p-66L, -0x9fe184bcb722298bp-131L},
    {0xdc86ba9493051023p-66L, -0x9de5a3e34aad0fd8p-134L},
    {0xebbeaef902b9b38dp-66L, -0xdcbab2e9a0850e31p-131L},
    {0xfadbafc96406eb15p-66L, 0xdb8f3debef442fcbp-131L},
    {0x84ee2cbec31b12c6p-65L, -0xdc6379a3cd50b175p-131L},
    {0x8c5fad185f8bc131p-65L, -0xd6e2dd3901df59ccp-131L},
    {0x93c1b902bf7a2df1p-65L, 0xc8b2480dfc288f49p-134L},
    {0x9b13b9b83f5e5e6ap-65L, -0xe9512d9cb6143360p-131L},
    {0xa25521b615784d45p-65L, 0x86f0ea931171b3c7p-130L},
    {0xa9856cca8e6a4edbp-65L, -0xcc901108104c2e7ep-130L},
    {0xb0a420184e7f0cb2p-65L, -0x95c55c47bfebe07bp-130L},
    {0xb7b0ca0f26f78474p-65L, -0xeab9bdba460376fap-130L},
    {0xbeab025b1d9fbad4p-65L, -0xdde8f536d97ddfb4p-130L},
    {0xc59269ca50d92b6ep-65L, -0xbd1722dc15ebae44p-130L},
    {0xcc66aa2a6b58c33dp-65L, -0x9b3b817ac49920f2p-131L},
    {0xd327761e611fe5b6p-65L, 0x84f92bd2003ce26dp-130L},
    {0xd9d488ed32e3635cp-65L, 0xc3d8e5282018d175p-131L},
    {0xe06da64a764f7c68p-65L, -0xe73849a619cd1ff1p-131L},
    {0xe6f29a19609a84bap-65L, 0xc16ef9c394db8591p-130L},
    {0xed63382b0dda7b45p-65L, 0xdfc88bd978751a07p-130L},
    {0xf3bf5bf8bad1a21dp-65L, -0xb08f9032f2a4180cp-130L},
    {0xfa06e85aa0a0be5cp-65L, 0xcda478fabb91d984p-130L},
    {0x801ce39e0d205c9ap-64L, -0xb252727564d8f4d3p-129L},
    {0x832bf4a6d9867e2ap-64L, 0x96d41396c34a2b82p-129L},
    {0x8630a2dada1ed066p-64L, -0xb05ec4abfb0d720ap-130L},
    {0x892aecdfde9547b5p-64L, 0x94478fc472b4afb9p-132L},
    {0x8c1ad445f3e09b8cp-64L, 0x873b0030c040b242p-129L},
    {0x8f005d5ef7f59f9bp-64L, 0xb906bc2ccb886e8fp-129L},
    {0x91db8f1664f350e2p-64L, 0x8727ce08937010ffp-131L},
    {0x94ac72c9847186f6p-64L, 0xc6279c9fbc5197c8p-131L},
    {0x97731420365e538cp-64L, -0xa85803cc1ca2929bp-129L},
    {0x9a2f80e671bdda20p-64L, 0x844df1c4409fe77ap-129L},
    {0x9ce1c8e6a0b8cdbap-64L, -0x8663b17e8b30ee3ap-132L},
    {0x9f89fdc4f4b7a1edp-64L, -0xe96db3761f1fc40cp-133L},
    {0xa22832dbcadaae09p-64L, -0xda02c7ef390a1e34p-129L},
    {0xa4bc7d1934f70924p-64L, 0xcd43f9522bed64f7p-131L},
    {0xa746f2ddb7602294p-64L, 0xcf6facde5ae9c032p-129L},
    {0xa9c7abdc4830f5c9p-64L, -0xdd2af694830d9814p-129L},
    {0xac3ec0fb997dd6a2p-64L, -0xb93b18b52a0ae218p-129L},
    {0xaeac4c38b4d8c080p-64L, 0xa392f179f2903850p-131L},
    {0xb110688aebdc6f6ap-64L, 0x87acaf1173ed4f6ap-129L},
    {0xb36b31c91f043691p-64L, 0xb20282e888c5f274p-129L},
    {0xb5bcc49059ecc4b0p-64L, -0xe186231438df0551p-133L},
    {0xb8053e2bc2319e74p-64L, -0xd3496ab7bd6eef0bp-130L},
    {0xba44bc7dd470782fp-64L, 0xca9859621285c70cp-129L},
    {0xbc7b5deae98af281p-64L, -0xafbb3fe45fc135c0p-130L},
    {0xbea94144fd049aacp-64L, 0x821e2f3aa94173e8p-131L},
    {0xc0ce85b8ac526641p-64L, -0xec453a7722da0bb6p-129L},
    {0xc2eb4abb661628b6p-64L, -0x9918037473c88c0ap-129L},
    {0xc4ffaffabf8fbd55p-64L, -0xe69785de86c3fbbdp-129L},
    {0xc70bd54ce602ee14p-64L, -0xc1558217b06a0e40p-131L},
    {0xc90fdaa22168c235p-64L, -0xece675d1fc8f8cbbp-130L}
};

// The mask that keeps the top 58 of 64 mantissa bits: such a number times j/64 is exact.
long double kernOben58(long double a)
{
    uint64_t m;
    std::memcpy(&m, &a, sizeof m);
    m &= ~uint64_t(0x3f);
    std::memcpy(&a, &m, sizeof m);
    return a;
}

} // namespace

long double KernSin(long double x)
{
    const long double ax = std::fabs(x);
    if (ax <= kernPiViertel)
        return x == 0 ? x : kernSinReihe(x, 0); // -0 stays -0
    if (!(ax <= 0x1p16L))
        return std::sin(x); // huge, infinite or NaN
    return kernSinCosReduziert(x, 0);
}

long double KernCos(long double x)
{
    const long double ax = std::fabs(x);
    if (ax <= kernPiViertel)
        return kernCosReihe(x, 0);
    if (!(ax <= 0x1p16L))
        return std::cos(x);
    return kernSinCosReduziert(x, 1);
}

long double KernBetrag(long double x, long double y)
{
    const long double a = std::fabs(x), b = std::fabs(y);
    const long double m = a > b ? a : b;
    // Squares of numbers in this range neither overflow nor fall below the normal range.
    if (m < 0x1p8000L && m > 0x1p-8000L)
        return std::sqrt(a * a + b * b);
    return std::hypot(x, y);
}

long double KernWinkel(long double x, long double y)
{
    if (std::isnan(x) || std::isnan(y))
        return NAN;
    const long double a = std::fabs(x), b = std::fabs(y);
    if (a == 0 && b == 0)
        return 0;
    if (!(a < 0x1p16000L && b < 0x1p16000L) || (a < 0x1p-16000L && b < 0x1p-16000L)) {
        // Near the ends of the range the steps below could overflow or lose bits.
        // Below the x axis even when the angle rounds to -0, as the steps below have it.
        const long double w = std::atan2(y, x);
        return w < 0 || (w == 0 && y < 0) ? (4 * kernPi2Hoch + w) + 4 * kernPi2Rest : w + 0.0L;
    }
    // The angle phi in [0, pi/4] of the smaller over the larger magnitude: atan(c) with c = j/64
    // nearest to the ratio, plus atan(u), u = (klein - c*gross) / (gross + c*klein), |u| <= 1/128.
    const bool steil = b > a;
    const long double gross = steil ? b : a, klein = steil ? a : b;
    long double phiHoch, phiRest;
    {
        const long double v = klein / gross;
        // Rounded to a whole number by adding (a cast would switch the x87 rounding mode).
        const long double jt = v * 64 + kernRunder;
        uint64_t jBits;
        std::memcpy(&jBits, &jt, sizeof jBits);
        const unsigned j = unsigned(jBits) & 127;
        const long double c = j * 0x1p-6L;
        // The top part of gross times c is exact and lies close to klein: their difference is
        // exact too, and only the small rest rounds.
        const long double g = kernOben58(gross);
        const long double u = ((klein - c * g) - c * (gross - g)) / (gross + c * klein);
        const long double z = u * u;
        const long double atanU =
            u + u * z * ((-0xaaaaaaaaaaaaaaabp-65L + z * 0xcccccccccccccccdp-66L) +
                         z * z * (-0x9249249249249249p-66L + z * 0xe38e38e38e38e38ep-67L));
        phiHoch = kernAtanTafel[j].Hoch;
        phiRest = kernAtanTafel[j].Rest + atanU;
    }
    // From phi to the angle in [0, 2 pi): s * phi plus n times pi/2.
    int n;
    bool gegen;
    if (steil) {
        n = 1;
        gegen = true;
    } else {
        n = 0;
        gegen = false;
    }
    if (x < 0) {
        n = 2 - n;
        gegen = !gegen;
    }
    if (y < 0) {
        n = 4 - n;
        gegen = !gegen;
    }
    if (gegen) {
        phiHoch = -phiHoch;
        phiRest = -phiRest;
    }
    return (n * kernPi2Hoch + phiHoch) + (n * kernPi2Rest + phiRest);
}
