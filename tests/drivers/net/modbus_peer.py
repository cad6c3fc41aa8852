#!/usr/bin/python3
"""A Modbus server for the driver tests, on Debian's pymodbus.

modbus_peer.py tcp            listens on a free loopback port and prints "PORT <n>"
modbus_peer.py rtu DEV BAUD   serves RTU on the serial device DEV and prints "READY"
modbus_peer.py ascii DEV BAUD serves Modbus ASCII the same way

Addresses count from 0 (zero_mode). Coil k is on when k % 3 == 0, discrete input k when k is
even, holding register k holds (3 * k) % 65536, input register k holds 1000 + k. Every table
has 65536 entries, so a request that runs past 65535 gets exception 2 (illegal address).
"""
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer, ModbusSocketFramer

N = 65536


def context():
    store = ModbusSlaveContext(
        co=ModbusSequentialDataBlock(0, [k % 3 == 0 for k in range(N)]),
        di=ModbusSequentialDataBlock(0, [k % 2 == 0 for k in range(N)]),
        hr=ModbusSequentialDataBlock(0, [(3 * k) % 65536 for k in range(N)]),
        ir=ModbusSequentialDataBlock(0, [(1000 + k) % 65536 for k in range(N)]),
        zero_mode=True)
    return ModbusServerContext(slaves=store, single=True)


async def tcp():
    server = ModbusTcpServer(context(), ModbusSocketFramer, None, ("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print("PORT", server.server.sockets[0].getsockname()[1], flush=True)
    await task


async def serial(framer, device, baud):
    server = ModbusSerialServer(context(), framer, port=device, baudrate=baud, timeout=0.005)
    await server.start()
    print("READY", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "tcp":
        asyncio.run(tcp())
    else:
        framer = ModbusAsciiFramer if sys.argv[1] == "ascii" else ModbusRtuFramer
        asyncio.run(serial(framer, sys.argv[2], int(sys.argv[3])))
