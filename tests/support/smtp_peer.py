#!/usr/bin/python3
"""A mail server for the tests, on a loopback port: STARTTLS (when given a certificate) and
AUTH after it. Writes one JSON line per event to stdout; stops when stdin closes."""
import argparse
import base64
import json
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def out(**kw):
    print(json.dumps(kw), flush=True)


class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        out(event="ehlo", name=hostname, tls=session.ssl is not None)
        return responses

    async def handle_DATA(self, server, session, envelope):
        out(event="data", tls=session.ssl is not None, auth=bool(session.authenticated),
            mail_from=envelope.mail_from, rcpt=envelope.rcpt_tos,
            content=base64.b64encode(envelope.original_content).decode())
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user", default="u")
    ap.add_argument("--password", default="p")
    a = ap.parse_args()

    def auth(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login == a.user.encode()
              and data.password == a.password.encode())
        out(event="auth", ok=ok, tls=session.ssl is not None)
        return AuthResult(success=ok)

    kw = dict(authenticator=auth, auth_require_tls=True)
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kw.update(tls_context=ctx, require_starttls=True)
    c = Controller(Handler(), hostname="127.0.0.1", port=a.port, **kw)
    c.start()
    out(event="ready")
    sys.stdin.read()
    c.stop()


if __name__ == "__main__":
    main()
