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

    # Alarm list: the time correction byte, then the answer.
    bus = fleet.objects[103]
    bus.alarm_records = []  # not the ones the fleet seeds at the present time
    fleet.add_alarm_record(bus, 9001, T0, F.KIND_TIME, F.STATE_ALARM | F.STATE_BY_INPUTS, 0x21)
    fleet.add_alarm_record(bus, 9002, T0 + dt.timedelta(minutes=5), F.KIND_TIME,
                           F.STATE_WARNING | F.STATE_BY_SPEED, 0)
    fleet.add_alarm_record(bus, 9003, T0 + dt.timedelta(minutes=7), F.KIND_RECEIVED_SMS, 0, 0)
    fleet.add_alarm_record(bus, 9004, T0 + dt.timedelta(minutes=9), 21, F.STATE_ALARM, 0)
    alarms = F.alarm_list_xml(fleet, bus)
    write("alarm_list", "three_kinds", b"\x02" + alarms.encode())
    write("alarm_list", "cut_short", b"\x05" + alarms.replace("<RECID>9003</RECID>", "").encode())
    write("alarm_list", "empty", b"\x00<ALARMLIST></ALARMLIST>")

    write("alarm_description", "all", "<DATA><COMPANY>Dalvostrem</COMPANY><USER>demo</USER>"
          "<TEXT>Patrol wysłany</TEXT><STATUS>FALSE1</STATUS></DATA>")
    write("alarm_description", "status_only", "<DATA><STATUS>REAL</STATUS></DATA>")

    write("object_inputs", "items", "<CONFIG><ITEMS><OBJID>%d</OBJID><INPUTS><INPUT0>Drzwi</INPUT0><ON0>otwarte"
          "</ON0><OFF0>zamknięte</OFF0><INPUT5>Pompa</INPUT5></INPUTS></ITEMS></CONFIG>" % o.id)
    write("object_inputs", "checkconfig", "<CONFIG><CHECKCONFIG><INPUTS><ITEMS><INPUT31>Alarm</INPUT31>"
          "<OFF31>spokój</OFF31></ITEMS></INPUTS></CHECKCONFIG></CONFIG>")

    # Object data: the UTF-8 choice byte, then the answer.
    write("object_data", "one_row", b"\x01" + objdata.encode())
    write("object_data", "skipped_row", b"\x00<OBJDATA><ROW><OBJID>-1</OBJID></ROW>"
          b"<ROW><OBJID>3</OBJID><OBJTANK>80</OBJTANK><OBJTYPE>S</OBJTYPE></ROW></OBJDATA>")

    write("object_info", "form_and_items",
          "<OBJ>%s%s</OBJ>" % (F.default_objinfo_items(o), F.OBJINFO_FORM))
    write("object_info", "items_only", "<OBJ>%s</OBJ>" % F.default_objinfo_items(objs[1]))

    # Server selector: 1 = an answer, 0 = a company.
    write("server_selector", "answer", b"\x01127.0.0.1:9100")
    write("server_selector", "company", b"\x00" + "Firma A&B ł".encode())

    # Report viewer: stylesheet choice (index | language << 4), four bytes of
    # letter case swaps, then the answer of the report that uses it.
    ids = [x.id for x in objs[:3]]
    end = T0 + dt.timedelta(hours=6)
    for name, sheet, report_type in (("general", 0, "GENERAL"), ("general_no_drains", 10, "GENERAL"),
                                     ("drivers", 1, "DRIVERS"), ("days_full", 3, "DAYS"),
                                     ("days_basic", 9, "DAYS"), ("fillings", 4, "FILLINGS"),
                                     ("vehicles", 5, "VEHICLES"), ("speed", 6, "SPEED_WARNINGS"),
                                     ("points", 8, "POINT_WARNINGS"), ("private", 7, "PRIVATE")):
        answer = F.report_xml(fleet, report_type, ids, list(fleet.drivers)[:2], T0, end)
        lang = 0x10 if sheet % 2 else 0
        write("report_render", name, bytes([sheet | lang]) + b"\x00\x00\x00\x00" + answer.encode())
    write("report_render", "reference", b"\x20\xa5\x00\x00\x00..\\PL\\Report01.XSL")


if __name__ == "__main__":
    main()
