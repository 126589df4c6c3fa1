#!/usr/bin/env python3
"""A read-only, anonymous FTP server on loopback for the update tests and demos.

Serves the folder ROOT on 127.0.0.1. With --port 0 (the default) the system picks a
free port; the first line written to standard output is "PORT <number>", once the
server listens. Runs until it is terminated.
"""
import argparse
import logging
import signal
import sys
import tempfile

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def self_signed_certificate(path):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    with open(path, "wb") as out:
        out.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        out.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", help="the folder that the anonymous user sees as /")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true",
                        help="require explicit TLS, with a throw-away self-signed certificate")
    parser.add_argument("--stall-data", action="store_true",
                        help="send the first piece of each download, then nothing")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)  # read-only: list and retrieve
    handler = FTPHandler
    if args.tls:
        handler = TLS_FTPHandler
        certificate = tempfile.NamedTemporaryFile(suffix=".pem")
        self_signed_certificate(certificate.name)
        handler.certfile = certificate.name
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.banner = "loopback update server"
    if args.stall_data:
        ThrottledDTPHandler.write_limit = 1  # bytes a second, after a first full buffer
        handler.dtp_handler = ThrottledDTPHandler
    server = FTPServer(("127.0.0.1", args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
