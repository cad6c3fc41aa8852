// Stand-in for the EasyBus interface library. EBTransmit records its call
// ("EBTransmit(address,function,priority,integer)"), then, as the bus answers, records
// "EBTransmit.ende(address)" and hands back the values scripted under "EBTransmit.pri",
// "EBTransmit.int" and "EBTransmit.val_milli" (thousandths), each only when scripted, with the
// result under "EBTransmit" (default 0). A test holds a transaction on the bus by blocking in
// the hub's responder for the first record.

#include "tests/support/standin/standin_lib.h"

extern "C" {

int32_t EBOpenCom(int32_t port, int32_t baud, int32_t converter)
{
    standin_callf("EBOpenCom(%d,%d,%d)", port, baud, converter);
    return int32_t(standin_result("EBOpenCom", 0));
}
int32_t EBCloseCom()
{
    standin_callf("EBCloseCom()");
    return 0;
}
int32_t EBTransmit(int32_t address, int32_t function, int32_t* priority, double* value, int32_t* integer)
{
    standin_callf("EBTransmit(%d,%d,%d,%d)", address, function, *priority, *integer);
    standin_callf("EBTransmit.ende(%d)", address);
    *priority = int32_t(standin_result("EBTransmit.pri", *priority));
    *integer = int32_t(standin_result("EBTransmit.int", *integer));
    *value = double(standin_result("EBTransmit.val_milli", (long long)(*value * 1000))) / 1000.0;
    return int32_t(standin_result("EBTransmit", 0));
}
// Bound by the driver, never called.
int32_t GetType() { return 0; }
int32_t GetUnit() { return 0; }
}
