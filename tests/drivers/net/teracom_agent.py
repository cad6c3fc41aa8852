#!/usr/bin/env python3
"""snmpd pass_persist handler standing for a Teracom controller under one enterprise subtree.

Arguments: the values file and the log file. The values file holds "oid type value" lines
(oids in full, with the leading dot); SET values are written back to it. Every GET and SET is
appended to the log as "GET oid" or "SET oid value", so a test sees exactly what arrived.
"""
import sys

values_path, log_path = sys.argv[1], sys.argv[2]


def load():
    vals = {}
    with open(values_path) as f:
        for line in f:
            parts = line.split(None, 2)
            if len(parts) == 3:
                vals[parts[0]] = (parts[1], parts[2].rstrip('\n'))
    return vals


def save(vals):
    with open(values_path, 'w') as f:
        for oid, (typ, val) in vals.items():
            f.write(f'{oid} {typ} {val}\n')


def log(text):
    with open(log_path, 'a') as f:
        f.write(text + '\n')


def reply(*lines):
    sys.stdout.write(''.join(line + '\n' for line in lines))
    sys.stdout.flush()


def main():
    while True:
        command = sys.stdin.readline()
        if not command:
            return
        command = command.strip()
        if not command:
            continue  # snmpd ends a set with an empty line
        if command == 'PING':
            reply('PONG')
        elif command == 'get':
            oid = sys.stdin.readline().strip()
            log('GET ' + oid)
            vals = load()
            if oid in vals:
                reply(oid, vals[oid][0], vals[oid][1])
            else:
                reply('NONE')
        elif command == 'getnext':
            sys.stdin.readline()
            reply('NONE')
        elif command == 'set':
            oid = sys.stdin.readline().strip()
            typ_val = sys.stdin.readline().strip().split(None, 1)
            vals = load()
            if oid not in vals or len(typ_val) != 2:
                reply('not-writable')
                continue
            log('SET ' + oid + ' ' + typ_val[1])
            vals[oid] = ('integer', typ_val[1])
            save(vals)
            reply('DONE')
        else:
            reply('NONE')


main()
