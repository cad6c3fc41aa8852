#pragma once
// The serial device kit of the tests (library tessel_testkit): everything a device test needs
// to run a driver against a fake device on a pseudo-terminal, with no hardware.
//
//   serialkit::ComPortSandbox box;                 // port table on empty roots, ports freed after
//   serialkit::PtyDevice& pty = box.attach(3);     // COM 3 = a pty, through a symlink
//   serialkit::FakeDevice dev(pty);                // the device's end, scripted:
//   dev.on("\x01\x03", FakeDevice::Reply::whole(frame));          // answers
//   dev.on("R", FakeDevice::Reply::split(frame, {3, 4}));         // split into pieces
//   dev.on("P", FakeDevice::Reply::partial(frame, 5));            // cut short
//   dev.on("X", FakeDevice::Reply::hangUp());                     // unplugged on request
//   dev.on("S", FakeDevice::Reply::silent());                     // no answer at all
//   dev.on("D", FakeDevice::Reply::delayed(frame, 300));          // a slow device
//   dev.on("G", FakeDevice::Reply::garbage(7));                   // line noise
//   dev.onParse([](const QByteArray& p, FakeDevice::Reply& r) {   // a device that parses its
//       ...; return length; });                                   //   own requests (framed, with data)
//   dev.send(ownFrame);                                           // of its own accord
//   pty.unplug(); pty.plug(); pty.replug();        // the adapter goes and comes (new pty)
//   serialkit::SimulatedLines lines;               // modem lines, break, line errors, failures
//   lines.setReceived([&] { return int64_t(dev.received().size()); });  // an output queue that
//                                                  //   counts until the device has the bytes
//   platform::ScopedFakeClock clock;               // the system's clock, moved by the test:
//   clock.clock.advanceMs(2000);                   //   reconnect waits, request delays, time-outs
//   drv.OnSleeping = [&] { clock.clock.advanceMs(1); ... };  // a driver's mySleep passes at once;
//                                                  //   a nested step here tests the skip guard
//   serialkit::waitUntil([&] { return got; });     // waits, delivering queued port events
//
// A driver test (tests/drivers/serialdev/k8056_test.cpp shows one): attach the COM number, script
// the device, create the driver (by class name from the driver table, or directly), setComIndex,
// SimStart, call MachEsJetzt per pass, compare dev.received() with the frames of the protocol.
//
// A pty keeps 8 data bits without parity and has no modem lines: tests of those read what the
// port applied from SimulatedLines (settings(), changes()), or test the termios translation
// (platform::applyLineSettings).

#include "platform/clock.h"
#include "tests/support/comsandbox.h"
#include "tests/support/ptydevice.h"
#include "tests/support/qtprint.h"
#include "tests/support/simlines.h"
