"""Loopback FTP servers for the tests of the Windows FTP client.

usage: ftp_server.py STATE_DIR

Serves STATE_DIR/root on 127.0.0.1 three times until it is stopped: to anonymous users,
to a named user only (so an anonymous login is refused), and to anonymous users at a
trickle of 16 bytes a second. Once all listen it writes STATE_DIR/ports with the lines
"anonymous PORT", "named PORT", "slow PORT" and "closed PORT", the last a port on which
nothing listens.
"""
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def handler_for(authorizer, **settings):
    return type("Handler", (FTPHandler,), {"authorizer": authorizer, **settings})


class Trickle(ThrottledDTPHandler):
    write_limit = 16


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    state = sys.argv[1]
    root = os.path.join(state, "root")
    logging.basicConfig(filename=os.path.join(state, "server.log"), level=logging.INFO)
    anonymous = DummyAuthorizer()
    anonymous.add_anonymous(root)
    named = DummyAuthorizer()
    named.add_user("quorvix", "not-for-anonymous", root)
    servers = {
        "anonymous": FTPServer(("127.0.0.1", 0), handler_for(anonymous)),
        "named": FTPServer(("127.0.0.1", 0), handler_for(named)),
        "slow": FTPServer(("127.0.0.1", 0), handler_for(anonymous, dtp_handler=Trickle)),
    }
    lines = [f"{name} {server.address[1]}\n" for name, server in servers.items()]
    lines.append(f"closed {unused_port()}\n")
    with open(os.path.join(state, "ports.new"), "w") as ports:
        ports.writelines(lines)
    os.replace(os.path.join(state, "ports.new"), os.path.join(state, "ports"))
    # The servers share the one event loop that this call runs.
    servers["anonymous"].serve_forever()


if __name__ == "__main__":
    main()
