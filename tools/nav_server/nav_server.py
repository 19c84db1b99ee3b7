#!/usr/bin/env python3
"""Stand-in for the navigation server, for tests and for trying the client.

Answers the four requests the client makes, from a small table of places in
and around Warsaw (positions in millionths of a degree, longitude first):
  /route?bx=&by=&ex=&ey=           0;<length m>;x;y;... (begin, middle, end)
  /tsp?np=&px0=&py0=...&wp=[&op=]  1;<order...>;<length m>;x;y;...
                                   (with op, nearest-neighbour order from point 0)
  /desc?x=&y=                      the nearest place, in words (UTF-8)
  /locFull?cn=&tn=&sn=&an=&bn=     <kind>;<count>;entries..., kind 4 cities,
                                   5 streets, 9 house numbers, 10 named objects;
                                   0;<reason>; when nothing is found
Every request is one JSON line in --log (its raw path and query). Prints
"listening on <port>" when ready. Fault switches: --fail-first N answers 500
to the first N requests; --status-zero makes /tsp answer 0 with a reason;
--tsp-delay S holds each /tsp answer S seconds; --tsp-gate FILE holds each
/tsp answer while FILE exists (at most a minute); --bad-order answers /tsp with
a visiting order that repeats point 0; --empty-reason makes /tsp answer 0
with an empty reason; --hold S with --hold-on TEXT (as often as needed)
holds S seconds the answer to each request whose path and query hold one of
the TEXTs (a client's wait window stands meanwhile).
"""
import argparse
import json
import math
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

COUNTRY = "Polska"
REGION = "mazowieckie"
DISTRICT = "Warszawa"

# (city, street, house number or 0, named object or "", lon, lat)
PLACES = [
    ("Warszawa", "Marszałkowska", 0, "", 21011000, 52229000),
    ("Warszawa", "Marszałkowska", 10, "", 21012500, 52226000),
    ("Warszawa", "Marszałkowska", 84, "", 21014800, 52221400),
    ("Warszawa", "Aleje Jerozolimskie", 0, "", 21003000, 52227500),
    ("Warszawa", "Aleje Jerozolimskie", 65, "", 21000700, 52228300),
    ("Warszawa", "Puławska", 0, "", 21021000, 52195000),
    ("Warszawa", "Grójecka", 0, "", 20983000, 52215000),
    ("Warszawa", "Plac Defilad", 1, "Pałac Kultury i Nauki", 21006700, 52231800),
    ("Piaseczno", "Puławska", 0, "", 21023000, 52081000),
    ("Pruszków", "Kraszewskiego", 0, "", 20811000, 52170000),
]


def distance_m(a, b):
    """Great-circle distance of two (lon, lat) micro-degree points."""
    lon1, lat1 = math.radians(a[0] / 1e6), math.radians(a[1] / 1e6)
    lon2, lat2 = math.radians(b[0] / 1e6), math.radians(b[1] / 1e6)
    c = math.sin(lat1) * math.sin(lat2) + math.cos(lat1) * math.cos(lat2) * math.cos(lon2 - lon1)
    return int(6367400 * math.acos(max(-1.0, min(1.0, c))))


def polyline(points):
    """The points with a midpoint between each pair, as the 'road'."""
    out = []
    for i, p in enumerate(points):
        if i:
            q = points[i - 1]
            out.append(((p[0] + q[0]) // 2, (p[1] + q[1]) // 2 + 500))
        out.append(p)
    return out


def fields(values):
    return "".join(f"{v};" for v in values)


def answer(path, q, args):
    if path == "/route":
        b = (int(q["bx"]), int(q["by"]))
        e = (int(q["ex"]), int(q["ey"]))
        line = polyline([b, e])
        return "0;" + fields([sum(distance_m(line[i], line[i + 1]) for i in range(len(line) - 1))]) + \
            fields([c for p in line for c in p])
    if path == "/tsp":
        if args.tsp_delay:
            time.sleep(args.tsp_delay)
        if args.tsp_gate:
            held_until = time.monotonic() + 60
            while os.path.exists(args.tsp_gate) and time.monotonic() < held_until:
                time.sleep(0.02)
        if args.status_zero:
            return "0;Nie można wyznaczyć trasy;"
        if args.empty_reason:
            return "0;;"
        n = int(q["np"])
        pts = [(int(q[f"px{i}"]), int(q[f"py{i}"])) for i in range(n)]
        order = list(range(n))
        if "op" in q and n > 2:
            order = [0]
            left = set(range(1, n))
            while left:
                last = pts[order[-1]]
                nxt = min(sorted(left), key=lambda i: distance_m(last, pts[i]))
                order.append(nxt)
                left.remove(nxt)
        line = polyline([pts[i] for i in order])
        if args.bad_order and n > 1:
            order = [0] * n
        length = sum(distance_m(line[i], line[i + 1]) for i in range(len(line) - 1))
        return "1;" + fields(order) + fields([length]) + fields([c for p in line for c in p])
    if path == "/desc":
        p = (int(q["x"]), int(q["y"]))
        near = min(PLACES, key=lambda r: distance_m(p, (r[4], r[5])))
        return f"{near[0]}, ul. {near[1]}"
    if path == "/locFull":
        city, street = q.get("tn", ""), q.get("sn", "")
        number, name = q.get("an", ""), q.get("bn", "")
        rows = [r for r in PLACES if (not city or r[0].lower() == city.lower())]
        if name:
            kind, rows = 10, [r for r in rows if name.lower() in r[3].lower()]
        elif street and number:
            kind, rows = 9, [r for r in rows if r[1].lower() == street.lower() and str(r[2]) == number]
        elif street:
            kind, rows = 5, [r for r in rows if street.lower() in r[1].lower() and r[2] == 0]
        else:
            kind = 4
            seen = set()
            rows = [r for r in rows if not (r[0] in seen or seen.add(r[0]))]
        if not rows:
            return "0;Nie znaleziono;"
        out = f"{kind};{len(rows)};"
        for r in rows:
            sixth = r[3] if kind == 10 else (r[2] if r[2] else "")
            out += fields([COUNTRY, REGION, DISTRICT, r[0], r[1], sixth, r[4], r[5]])
        return out
    return None


def make_handler(args, state):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, fmt, *a):
            pass

        def do_GET(self):
            parsed = urllib.parse.urlsplit(self.path)
            q = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
            with state["lock"]:
                state["count"] += 1
                failing = state["count"] <= args.fail_first
            if args.hold and any(text in self.path for text in args.hold_on):
                time.sleep(args.hold)
            if args.log:
                with open(args.log, "a", encoding="utf-8") as f:
                    f.write(json.dumps({"path": parsed.path, "query": parsed.query,
                                        "time": time.time()}) + "\n")
            status, body = 500, b""
            if not failing:
                try:
                    text = answer(parsed.path, q, args)
                    if text is not None:
                        status, body = 200, text.encode("utf-8")
                    else:
                        status = 404
                except (KeyError, ValueError):
                    status = 400
            try:
                self.send_response(status)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
            except ConnectionError:
                pass  # the client stopped waiting (a held answer)

    return Handler


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", default=None)
    p.add_argument("--fail-first", type=int, default=0)
    p.add_argument("--status-zero", action="store_true")
    p.add_argument("--tsp-delay", type=float, default=0.0)
    p.add_argument("--tsp-gate", default=None)
    p.add_argument("--bad-order", action="store_true")
    p.add_argument("--empty-reason", action="store_true")
    p.add_argument("--hold", type=float, default=0.0)
    p.add_argument("--hold-on", action="append", default=[])
    args = p.parse_args()
    state = {"lock": threading.Lock(), "count": 0}
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args, state))
    print(f"listening on {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
