#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets that read server output, from
the fake monitoring server's own encoders (tools/fake_server), so the seeds
are what the client really receives. Run it again after changing the fake
server's formats; targets that read files keep hand-written seeds.

    python3 tests/fuzz/make_corpus.py
"""
import datetime as dt
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "fake_server"))

import fleet as F  # noqa: E402
import wire as W  # noqa: E402
import fake_server as S  # noqa: E402

T0 = dt.datetime(2026, 3, 2, 7, 30)


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    fleet = F.make_fleet()
    objs = list(fleet.objects.values())
    o = objs[0]
    login = S.login_answer("0", "Witaj", "http://example.invalid/", "1")
    objlist = F.object_list_xml(fleet, objs)
    drivers = F.driver_list_xml(fleet)
    groups = F.group_list_xml(fleet)
    rec = fleet.next_live_record(o, T0)
    recxml = F.record_xml(rec)
    subscribe = "<SUBSCRIBE>%s</SUBSCRIBE>" % F.subscribe_row(fleet, o, rec)
    history = fleet.history_records(o, T0, T0 + dt.timedelta(hours=1))
    block = b"".join(F.record_block(r) for r in history)
    segs = fleet.trip_segments(o, T0, T0 + dt.timedelta(hours=6))
    trips = b"".join(F.trip_block(s) for s in segs)
    status = F.element("STATUS", 3)
    objchanged = "<OBJCHANGED><ROW>%s</ROW></OBJCHANGED>" % F.elements(
        [("OBJID", o.id), ("GPRS", 1)])
    checked = "<CHECKEDALARM><ROW>%s</ROW></CHECKEDALARM>" % F.elements(
        [("OBJID", o.id), ("RECID", 5)])
    window = F.window_html(T0)
    objdata = F.object_data_xml(fleet, o)

    # Frames: options byte, chunk seed, then the wire bytes.
    def frames(*messages):
        out = b"\x7e\x7e\x7e\x7e"
        for t, payload in messages:
            for p in W.build_packets(t, 7, payload.encode("utf-8")
                                     if isinstance(payload, str) else payload):
                out += W.encode_frame(p)
        return out
    write("frame", "login", b"\x00\x05" + frames((1, login)))
    write("frame", "objects", b"\x02\x11" + frames((3, objlist), (23, recxml)))
    write("frame", "records", b"\x02\x21" + frames((63, block[:4000])))
    write("frame", "bad_checksum", b"\x01\x03" + W.encode_frame(
        W.build_packets(22, 0, status.encode())[0], damage_checksum=True)
        + frames((22, status)))

    # Packets: type, counter, tick step, split, payload.
    hdr = lambda t, split: struct.pack("<BHHB", t, 9, 100, split)
    write("packets", "small", hdr(1, 0) + login.encode())
    write("packets", "split", hdr(63, 1) + block[:5000])
    write("packets", "whole", hdr(23, 2) + recxml.encode())

    for name, text in (("login", login), ("objects", objlist), ("drivers", drivers),
                       ("groups", groups), ("subscribe", subscribe), ("objdata", objdata)):
        write("serverxml", name, text)
    write("recordxml", "record", recxml)
    write("recordxml", "subscribe", subscribe)
    write("recordblock", "history", block[:160 * 8])
    write("recordblock", "tail", block[:160 * 2 + 37])
    write("tripblock", "day", trips)

    # Fleet answers: a selector byte (which reader), then the answer.
    for i, text in enumerate((objlist, subscribe, drivers, groups, login, objdata)):
        write("fleetanswers", "answer%d" % i, bytes([i]) + text.encode())
    # Notifications: the message code, then the text.
    for code, text in ((23, recxml), (22, status), (24, checked), (25, objchanged),
                       (50, window)):
        write("notifications", "msg%d" % code, bytes([code]) + text.encode())

    # History database: tank, MinFuelFillings, filter bits, correction hours,
    # a filter value, two reals, the block length, the block, the trips.
    def history(filters, value, real, real2):
        return (struct.pack("<iiIbidd", 400, 10, filters, 1, value, real, real2)
                + struct.pack("<I", len(block)) + block + trips)
    write("historydb", "plain", history(0, 0, 0.0, 0.0))
    write("historydb", "filters", history(0x40000000 | 0x7ff, 0x55, 46083.3, 46083.4))
    write("historydb", "fuel", history(0x4400 | 0x1000 | 0x2000, 6, 1.5, 0.0))

if __name__ == "__main__":
    main()
