#!/usr/bin/env python3
"""Stand-in for the translation download server, for tests and trials.

Serves, behind HTTP basic authentication:
  GET /download/trs/orvelclient-<version>          the file list: every file
      below --root (sub-folders joined by a backslash), each followed by
      ";" CR LF, in sorted order; or the text of --list when given
  GET /download/trs/orvelclient-<version>/<name>   one file below --root
      (the name's backslashes stand for sub-folders)
Anything else, or a file that is missing, answers 404; a request without the
right credentials answers 401. Every request is one JSON line in --log.

Hostile answers, for tests of the client's limits: --endless NAME streams an
answer without end for that file name (--endless "" for the list: an endless
list of names), in small pieces with a pause between them, until the client
hangs up; --list-file reads the list answer from a file (a list too long for
a command line). Slow answers, for tests of the client's progress figures:
--slow NAME sends that file with its length declared, in pieces of --piece
bytes with the same pause between them, and with --stall BYTES SECONDS stops
for that long once that many bytes of it have gone. Answers of another status, for
tests of what the client takes: --status CODE NAME answers that name ("" for
the list) with that status and what it would have sent (nothing after the
head for a status that carries no body: 1xx, 204, 304). Redirects, for tests
of where the client's credentials go: --redirect NAME LOCATION answers that
name ("" for the list) with a 302 to LOCATION. Cookies, for tests of where
they go: --set-cookie NAME TEXT adds "Set-Cookie: TEXT" to the answer for that
name ("" for the list), a redirect's too; the Cookie field of every request
is in its log line.

Prints "listening on <port>" on standard output when it is ready.
"""
import argparse
import base64
import json
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PREFIX = "/download/trs/orvelclient-"


def make_handler(args):
    expected = "Basic " + base64.b64encode(
        f"{args.user}:{args.password}".encode("utf-8")).decode("ascii")

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, fmt, *a):  # quiet; the JSON log says enough
            pass

        def _log(self, status):
            if not args.log:
                return
            with open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"path": self.path, "status": status,
                                    "auth": self.headers.get("Authorization") == expected,
                                    "cookie": self.headers.get("Cookie"),
                                    "time": time.time()}) + "\n")

        def _cookies(self):
            path = urllib.parse.unquote(self.path)
            name = path[len(PREFIX):].partition("/")[2] if path.startswith(PREFIX) else None
            for n, text in args.set_cookie:
                if n == name:
                    self.send_header("Set-Cookie", text)

        def _answer(self, status, body=b""):
            self._log(status)
            self.send_response(status)
            self._cookies()
            if status == 401:
                self.send_header("WWW-Authenticate", 'Basic realm="trs"')
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def _status(self, code, body):
            self._log(code)
            self.send_response(code)
            if code < 200 or code in (204, 304):
                self.end_headers()
                return
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def _slow(self, body):
            self._log(200)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            stall_at, stall_for = (int(args.stall[0]), float(args.stall[1])) if args.stall else (None, 0)
            try:
                for at in range(0, len(body), args.piece):
                    self.wfile.write(body[at:at + args.piece])
                    self.wfile.flush()
                    if stall_at is not None and at < stall_at <= at + args.piece:
                        time.sleep(stall_for)
                    time.sleep(args.pause)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def _endless(self, piece):
            self._log(200)
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(args.pause)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_GET(self):
            if self.headers.get("Authorization") != expected:
                return self._answer(401)
            path = urllib.parse.unquote(self.path)
            if not path.startswith(PREFIX):
                return self._answer(404)
            rest = path[len(PREFIX):]
            version, _, name = rest.partition("/")
            if version != args.version:
                return self._answer(404)
            redirects = {n: location for n, location in args.redirect}
            if name in redirects:
                self._log(302)
                self.send_response(302)
                self._cookies()
                self.send_header("Location", redirects[name])
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
                return
            if name in args.endless:
                if not name:
                    return self._endless(b"lang\\orvelclient_xx.trs;\r\n" * 1024)
                return self._endless(b"OrvelClient*X:=Y\r\n" * 2048)
            statuses = {n: int(code) for code, n in args.status}
            if not name:
                if args.list_file is not None:
                    with open(args.list_file, "rb") as f:
                        body = f.read()
                elif args.list is not None:
                    body = args.list.encode("latin-1")
                else:
                    names = []
                    for base, _dirs, files in os.walk(args.root):
                        for fn in files:
                            rel = os.path.relpath(os.path.join(base, fn), args.root)
                            names.append(rel.replace(os.sep, "\\"))
                    body = "".join(n + ";\r\n" for n in sorted(names)).encode("utf-8")
                if name in statuses:
                    return self._status(statuses[name], body)
                return self._answer(200, body)
            if name in args.fail:
                return self._answer(500)
            parts = name.replace("\\", "/").split("/")
            if any(p in ("", ".", "..") for p in parts):
                return self._answer(404)
            full = os.path.join(args.root, *parts)
            if not os.path.isfile(full):
                return self._answer(404)
            with open(full, "rb") as f:
                body = f.read()
            if name in statuses:
                return self._status(statuses[name], body)
            if name in args.slow:
                return self._slow(body)
            return self._answer(200, body)

    return Handler


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", required=True, help="folder of the published files")
    p.add_argument("--version", default="5.09.061")
    p.add_argument("--user", default="orvel")
    p.add_argument("--password", default="lusta")
    p.add_argument("--list", default=None, help="answer the list request with this text")
    p.add_argument("--list-file", default=None, help="answer the list request with this file's bytes")
    p.add_argument("--fail", action="append", default=[], help="answer 500 for this name")
    p.add_argument("--endless", action="append", default=[],
                   help='stream an endless answer for this name ("" for the list)')
    p.add_argument("--slow", action="append", default=[],
                   help="send this file in pieces, its length declared")
    p.add_argument("--status", nargs=2, action="append", default=[], metavar=("CODE", "NAME"),
                   help='answer this name ("" for the list) with this status')
    p.add_argument("--set-cookie", nargs=2, action="append", default=[], metavar=("NAME", "TEXT"),
                   help='answer that name ("" for the list) with this Set-Cookie field')
    p.add_argument("--redirect", nargs=2, action="append", default=[], metavar=("NAME", "LOCATION"),
                   help='answer this name ("" for the list) with a 302 to LOCATION')
    p.add_argument("--piece", type=int, default=4096, help="bytes of a piece of a slow answer")
    p.add_argument("--stall", nargs=2, default=None, metavar=("BYTES", "SECONDS"),
                   help="stop a slow answer for SECONDS once BYTES of it have gone")
    p.add_argument("--pause", type=float, default=0.005, help="seconds between pieces of an endless or slow answer")
    p.add_argument("--log", default=None)
    args = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args))
    print(f"listening on {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
