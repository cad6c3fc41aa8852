/*
 * Describes the two boxes as table rows that join a class name, display texts and one shared list
 * of four ports. AdUsbGeraete hands these rows out as a span over static storage, so the span
 * stays valid for the whole run.
 */
#include "drivers/usb/adusb.h"

namespace {

// Analog pins are named after their port: "Analog IN0" .. "Analog IN7".
constexpr TGehaltenerPort adUsbPorts[] = {
    {{"Analog IN", "Analogue IN", "Analogique IN"}, {}, {"Analog IN", "Analogue IN", "Analogique IN"}, "AI", 8, 0, -10, 10, true, false, TKanalArt::Analog},
    {{"Analog OUT", "Analogue OUT", "Analogique OUT"}, {}, {"Analog OUT", "Analogue OUT", "Analogique OUT"}, "AO", 2, 0, -10, 10, false, false, TKanalArt::Analog},
    {{"Digital IN", "Digital IN", "Digital IN"}, {}, {"Digital IN", "Digital IN", "Digital IN"}, "DI", 8, 0, 0, 5, true, false, TKanalArt::Digital},
    {{"Digital OUT", "Digital OUT", "Digital OUT"}, {}, {"Digital OUT", "Digital OUT", "Digital OUT"}, "DO", 8, 0, 0, 5, false, false, TKanalArt::Digital},
};

// The order matters: NeuerAdUsbTreiber<I> takes row I, so 0 is the AD-USB 3.
const TGehaltenesGeraet adUsbZeilen[] = {
    {"TVoltcraft_AD_USB3", "Voltcraft AD-USB 3", "AD-USB3-", "Voltcraft\rAD-USB 3 (obsolete)", nullptr, true, 0,
     TGehaltenNummer::Spin, adUsbPorts},
    {"TVoltcraft_AD_USB4", "Voltcraft AD-USB 4", "AD-USB4-", "Voltcraft\rAD-USB 4 (obsolete)", nullptr, true, 0,
     TGehaltenNummer::Spin, adUsbPorts},
};

} // namespace

std::span<const TGehaltenesGeraet> AdUsbGeraete() { return adUsbZeilen; }
