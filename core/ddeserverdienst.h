#pragma once
// What a circuit asks of a component that publishes its inputs as DDE server items. The DDE
// components live in the driver layer and implement this beside their component base; the
// circuit names them after itself and has them drop or make their items when numbers change.

#include <QString>

class TDDEServerDienst {
public:
    virtual ~TDDEServerDienst() = default;

    // The DDE name of the circuit that holds the component.
    QString DDEString;

    virtual void FreeServers() = 0;
    virtual void CreateServers() = 0;
};
