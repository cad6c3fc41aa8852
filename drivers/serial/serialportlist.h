#pragma once
// The serial ports present, by COM number, with the names the system gives their devices:
// the port table (comports.h) names the numbers, sysfs names the devices (USB product, UART
// type). AddFriendlyPortNames puts the names into the items of a COM row.

#include <QStringList>
#include <cstdint>

class TSerialPortListEnhanced {
public:
    TSerialPortListEnhanced(); // runs Update
    // Numbers new devices (comports.h), then lists every COM number whose device is present:
    // port name "COMn", friendly name "<device name> (<device node>)", description, the path
    // the number names (symbolic name) and the bus. One entry per number, in number order.
    void Update();

    int32_t LastError() const { return FLastError; }
    int PortCount() const { return int(FPortNames.size()); }
    QString PortNames(int i) const { return FPortNames.value(i); }
    QString FriendlyNames(int i) const { return FFriendlyNames.value(i); }
    QString DeviceDescriptions(int i) const { return FDeviceDescriptions.value(i); }
    QString SymbolicNames(int i) const { return FSymbolicNames.value(i); }
    QString Busses(int i) const { return FBusses.value(i); }

private:
    int32_t FLastError = 0;
    QStringList FPortNames, FFriendlyNames, FDeviceDescriptions, FSymbolicNames, FBusses;
};

// Items 1 .. last of `list` are "COM n" texts (with or without the blank); each becomes
// item + " - " + the device's friendly name (less the port name and " ()"), or item + " ---"
// when no device is there. Item 0 (no port) stays.
void AddFriendlyPortNames(QStringList& list);
