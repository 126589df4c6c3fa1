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

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("root", help="the folder that the anonymous user sees as /")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)  # read-only: list and retrieve
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "loopback update server"
    server = FTPServer(("127.0.0.1", args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
