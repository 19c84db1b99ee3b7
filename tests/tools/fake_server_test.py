"""End-to-end tests of the fake monitoring server: the program is started on
a free loopback port and spoken to over a raw socket.

The client side here frames, unframes and joins packets with its own few
lines of code rather than the server's codec, so that the two do not share a
mistake."""

import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

_SOURCE = os.environ.get("ORVEL_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
SERVER = os.path.join(_SOURCE, "tools", "fake_server", "fake_server.py")
sys.path.insert(0, os.path.join(_SOURCE, "tools", "fake_server"))

import wire  # noqa: E402

TIMEOUT = 5.0
LOGIN_BODY = ("\n<LOGIN><COMPANY>{c}</COMPANY><USER>{u}</USER>"
              "<PASSWORD>{p}</PASSWORD><VERSION>5.09.061</VERSION>"
              "<DISTRIBUTION>test</DISTRIBUTION><LANGUAGE>pl</LANGUAGE>"
              "</LOGIN>\n")


# ---------------------------------------------------------------- test client

def frame(packet):
    out = bytearray([0x7E])
    checksum = (-(0xFF + sum(packet))) & 0xFF
    for b in bytes([0xFF]) + packet + bytes([checksum]):
        if b < 0x20 or b in (0x7D, 0x7E):
            out += bytes([0x7D, b ^ 0x20])
        else:
            out.append(b)
    out.append(0x7E)
    return bytes(out)


def unstuff(chunk):
    out, escaped = bytearray(), False
    for b in chunk:
        if b == 0x7D:
            escaped = True
            continue
        out.append(b ^ 0x20 if escaped else b)
        escaped = False
    return bytes(out)


class Message:
    def __init__(self, type_, counter, payload, parts, total=None):
        self.type = type_
        self.counter = counter
        self.payload = payload
        self.parts = parts
        # what the (first) header announces
        self.total = len(payload) if total is None else total

    @property
    def text(self):
        return self.payload.decode("utf-8")

    def xml(self):
        return ET.fromstring(self.payload)


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), TIMEOUT)
        self.pending = b""
        self.bad_frames = 0
        self.parts = []
        self.queue = []
        self.notifications = []
        self.counter = 0
        self.eof = False

    def close(self):
        self.sock.close()

    def send(self, msg_type, body):
        if isinstance(body, str):
            body = body.encode("utf-8")
        header = struct.pack("<BBHHIH", msg_type, 0, self.counter, 0,
                             len(body), 1)
        self.sock.sendall(frame(header + body))

    def _packets(self):
        last = self.pending.rfind(b"\x7e")
        if last < 0:
            return []
        complete, self.pending = self.pending[:last], self.pending[last:]
        packets = []
        for chunk in complete.split(b"\x7e"):
            if not chunk:
                continue
            raw = unstuff(chunk)
            if len(raw) < 3 or sum(raw) & 0xFF or raw[0] != 0xFF:
                self.bad_frames += 1
                continue
            packets.append(raw[1:-1])
        return packets

    def receive(self, timeout=TIMEOUT):
        """The next whole message, or None when the time runs out."""
        deadline = time.monotonic() + timeout
        while True:
            for packet in self._packets():
                t, _, counter, index, total, count = struct.unpack_from(
                    "<BBHHIH", packet)
                self.parts.append(packet)
                if count in (0, 1) or len(self.parts) == count:
                    payload = b"".join(p[12:] for p in self.parts)
                    n = len(self.parts)
                    first = struct.unpack_from("<I", self.parts[0], 6)[0]
                    self.parts = []
                    self.queue.append(Message(t, counter, payload[:total], n,
                                              first))
            if self.queue:
                return self.queue.pop(0)
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                return None
            if not data:
                self.eof = True
                return None
            self.pending += data

    def request(self, msg_type, body, answer_type):
        """Sends a request and returns its answer, keeping notifications
        that arrive meanwhile in self.notifications."""
        self.send(msg_type, body)
        while True:
            m = self.receive()
            if m is None or m.type == answer_type:
                return m
            self.notifications.append(m)

    def login(self, company="demo", user="dispatcher", password="demo"):
        return self.request(0, LOGIN_BODY.format(c=company, u=user,
                                                 p=password), 1)


def new_client(port):
    return Client(port)


# ---------------------------------------------------------------- server process

class ServerProcess:
    def __init__(self, *options):
        self.dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.dir.name, "requests.log")
        # Warnings about bad requests go to a file, so that a full pipe can
        # never stall the server.
        self.stderr = open(os.path.join(self.dir.name, "stderr.txt"), "w+")
        self.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--log", self.log_path]
            + list(options), stdout=subprocess.PIPE, stderr=self.stderr,
            text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("LISTENING "):
            self.stop()
            raise RuntimeError("server did not start: %r" % line)
        self.port = int(line.split()[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(TIMEOUT)
        self.proc.stdout.close()
        self.stderr.close()
        self.dir.cleanup()

    def log(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f]


class ServerTestCase(unittest.TestCase):
    options = ("--push-interval", "0")

    def setUp(self):
        self.server = ServerProcess(*self.options)
        self.addCleanup(self.server.stop)
        self.client = new_client(self.server.port)
        self.addCleanup(self.client.close)


def rows(message):
    return message.xml().findall("ROW")


# ---------------------------------------------------------------- tests

class LoginTest(unittest.TestCase):
    def test_login_outcomes(self):
        cases = [
            ("built-in account", (), ("demo", "dispatcher", "demo"), "0",
             "FF01"),
            ("the client's default company", (), ("dalvostrem", "demo",
                                                 "demo"), "0", "FF01"),
            ("extra account with privileges",
             ("--account", "firma:jan:tajne:A5"), ("firma", "jan", "tajne"),
             "0", "A5"),
            ("wrong password", (), ("demo", "dispatcher", "x"), "2", ""),
            ("refuse-all", ("--refuse-all",), ("demo", "dispatcher", "demo"),
             "2", ""),
            ("newer client", ("--login-status", "3"),
             ("demo", "dispatcher", "demo"), "3", "FF01"),
            ("wrong client version", ("--login-status", "1"),
             ("demo", "dispatcher", "demo"), "1", "FF01"),
            ("status that is no number", ("--login-status", "abc"),
             ("demo", "dispatcher", "demo"), "abc", "FF01"),
        ]
        for legend, options, credentials, status, privileges in cases:
            with self.subTest(legend):
                server = ServerProcess("--push-interval", "0", *options)
                client = new_client(server.port)
                try:
                    answer = client.login(*credentials)
                    self.assertIsNotNone(answer)
                    root = answer.xml()
                    self.assertEqual(root.tag, "LOGIN")
                    self.assertEqual(root.findtext("STATUS"), status)
                    self.assertEqual(root.findtext("PRIVILEGE"), privileges)
                    self.assertTrue(root.findtext("VERSION"))
                    # Only bad credentials come without the download address.
                    self.assertEqual(bool(root.findtext("URL")), status != "2")
                    if status not in ("0", "3"):
                        # A refused client is disconnected.
                        self.assertIsNone(client.receive())
                        self.assertTrue(client.eof)
                finally:
                    client.close()
                    server.stop()

    def test_requests_before_login_are_not_answered(self):
        server = ServerProcess("--push-interval", "0")
        client = new_client(server.port)
        try:
            client.send(2, b"")
            self.assertIsNone(client.receive(0.5))
            self.assertEqual(client.login().xml().findtext("STATUS"), "0")
            self.assertEqual(client.request(2, b"", 3).xml().tag, "OBJ")
        finally:
            client.close()
            server.stop()


class RequestTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.client.login().xml().findtext("STATUS"), "0")

    def test_object_list_driver_and_group_lists(self):
        objects = rows(self.client.request(2, b"", 3))
        self.assertTrue(5 <= len(objects) <= 8)
        names = [r.findtext("OBJNAME") for r in objects]
        self.assertIn("Ciężarówka Łódź 1", names)
        self.assertIn("Bus Gdańsk", names)
        for r in objects:
            int(r.findtext("OBJID"))
            self.assertEqual(len(r.findtext("HARDWARECONFIG")), 24)
        drivers = self.client.request(32, b"", 33).xml()
        self.assertEqual(drivers.tag, "DRIVER")
        self.assertTrue(rows_of(drivers))
        groups = self.client.request(34, b"", 35).xml()
        self.assertEqual(groups.tag, "GROUP")
        group_ids = {r.findtext("GROUPID") for r in rows_of(groups)}
        self.assertTrue({r.findtext("GROUPID") for r in objects} <= group_ids)

    def test_subscribe_answer_positions_near_warsaw(self):
        answer = self.client.request(
            4, "<SUBSCRIBE><OBJID>101</OBJID><OBJID>103</OBJID>"
               "<OBJID>999</OBJID></SUBSCRIBE>", 5)
        got = {r.findtext("OBJID"): r for r in rows(answer)}
        self.assertEqual(set(got), {"101", "103"})
        for r in got.values():
            rec = r.find("REC_DATA")
            lon = int(rec.findtext("GPSLONGITUDE"))
            lat = int(rec.findtext("GPSLATITUDE"))
            self.assertLess(abs(lon - 21000000), 200000)
            self.assertLess(abs(lat - 52200000), 200000)
            self.assertIsNotNone(r.find("LAST_VALID_POS_REC_DATA"))
        bus = got["103"]
        self.assertLess(int(bus.findtext("LASTCHECKEDREC")),
                        int(bus.findtext("LASTALARMREC")))

    def test_alarm_list_and_confirmation(self):
        alarms = rows(self.client.request(12, "<ALARMLIST>103</ALARMLIST>",
                                          13))
        self.assertGreaterEqual(len(alarms), 2)
        newest = max(int(r.findtext("RECID")) for r in alarms)
        check = ('<?xml version="1.0" encoding="UTF-8"?>\n<CHECKALARM>'
                 "<RECID>%d</RECID><OBJID>103</OBJID><TEXT>Kierowca "
                 "potwierdził</TEXT><STATUS>FALSE2</STATUS></CHECKALARM>\n"
                 % newest)
        self.assertEqual(self.client.request(10, check, 11).text, "OK")
        self.assertEqual(rows(self.client.request(
            12, "<ALARMLIST>103</ALARMLIST>", 13)), [])
        data = self.client.request(
            46, "<DATA><TYPE>READ</TYPE><RECID>%d</RECID></DATA>" % newest,
            29).xml()
        self.assertEqual((data.findtext("USER"), data.findtext("STATUS"),
                          data.findtext("TEXT")),
                         ("dispatcher", "FALSE2", "Kierowca potwierdził"))

    def test_config_and_object_info_round_trips(self):
        inputs = "<INPUTS><INPUT0>Napad</INPUT0><ON0>tak</ON0></INPUTS>"
        self.client.request(
            40, "<CONFIG><ITEMS><OBJID>102</OBJID>%s</ITEMS></CONFIG>"
            % inputs, 41)
        config = self.client.request(
            38, "<CONFIG><ITEMS><OBJID>102</OBJID></ITEMS></CONFIG>", 39)
        self.assertEqual(config.text, "<CONFIG><ITEMS><OBJID>102</OBJID>%s"
                         "</ITEMS></CONFIG>" % inputs)
        info = self.client.request(
            48, "<OBJINFO><OBJID>102</OBJID><TYPE>READ</TYPE></OBJINFO>", 31)
        self.assertIsNotNone(info.xml().find("FORM"))
        items = "<ITEMS><OBJNAME>Nowa nazwa &amp; co</OBJNAME></ITEMS>"
        self.client.request(
            48, "<OBJINFO><OBJID>102</OBJID><TYPE>WRITE</TYPE>%s</OBJINFO>"
            % items, 31)
        info = self.client.request(
            48, "<OBJINFO><OBJID>102</OBJID><TYPE>READ</TYPE></OBJINFO>", 31)
        self.assertEqual(info.xml().find("ITEMS").findtext("OBJNAME"),
                         "Nowa nazwa & co")

    def test_alarm_rules_keep_the_recipients_beside_check(self):
        seeded = self.client.request(
            38, "<CONFIG><ITEMS><OBJID>104</OBJID></ITEMS></CONFIG>", 39).xml()
        items = seeded.find("ITEMS")
        self.assertEqual(items.find("CHECK/ALARM/EVENT/VALUE").text,
                         "01000800")
        self.assertEqual(len(items.findall("MESSAGING/MSG")), 2)
        check = ("<CHECK><ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>80"
                 "</VALUE></SPEED></ALARM><WARNING></WARNING><NONE><POINT>"
                 "<NAME>Brama &#38; plac</NAME><X>1</X><Y>2</Y><D>3</D>"
                 "</POINT></NONE>")
        messaging = ("<MESSAGING><MSG><MSGDEST>600</MSGDEST><MSGTYPE>S"
                     "</MSGTYPE><ONACTION>A</ONACTION></MSG></MESSAGING>")
        self.assertEqual(self.client.request(
            40, "<CONFIG><ITEMS><OBJID>103</OBJID>%s%s</CHECK></ITEMS>"
                "</CONFIG>" % (check, messaging), 41).text, "OK")
        stored = self.client.request(
            38, "<CONFIG><ITEMS><OBJID>103</OBJID></ITEMS></CONFIG>", 39).xml()
        items = stored.find("ITEMS")
        self.assertEqual([c.tag for c in items], ["OBJID", "CHECK",
                                                  "MESSAGING"])
        self.assertIsNone(items.find("CHECK/MESSAGING"))
        self.assertEqual(items.findtext("CHECK/NONE/POINT/NAME"),
                         "Brama & plac")
        self.assertEqual(items.findtext("CHECK/ALARM/SPEED/VALUE"), "80")
        self.assertEqual(items.findtext("MESSAGING/MSG/MSGDEST"), "600")

    def test_private_report_repeats_its_settings(self):
        report = self.client.request(
            44, "<GET_REPORT><REPORT_TYPE>PRIVATE</REPORT_TYPE><PARAMS>"
                "<OBJID_LIST><OBJID>101</OBJID></OBJID_LIST>"
                "<FROM>2026/11/01 00:00:00</FROM><TO>2026/11/03 00:00:00</TO>"
                "<RPTD><START>6</START><STOP>18</STOP><PDH>1</PDH>"
                "<CORECTION>2</CORECTION><D>46327</D><D>46333</D></RPTD>"
                "</PARAMS></GET_REPORT>", 45).xml()
        self.assertEqual([report.findtext(n) for n in (
            "STOP_TIME", "START_TIME", "TIME_CORRECTION", "PDH")],
            ["6", "18", "2", "1"])
        self.assertEqual([d.text for d in report.findall("PRIVATE_DAYS/DAY")],
                         ["2026-11-01", "2026-11-07"])
        self.assertEqual(len(report.findall("ROW")), 1)

    def test_general_report_names_the_vehicles_own_inputs(self):
        def general():
            return self.client.request(
                44, "<GET_REPORT><REPORT_TYPE>GENERAL</REPORT_TYPE><PARAMS>"
                    "<OBJID_LIST><OBJID>101</OBJID><OBJID>103</OBJID>"
                    "</OBJID_LIST><FROM>2026/11/06 00:00:00</FROM>"
                    "<TO>2026/11/08 00:00:00</TO></PARAMS></GET_REPORT>",
                45).xml()
        report = general()
        cars = report.findall("CAR")
        self.assertEqual([c.findtext("INPUTS/INPUT5") for c in cars],
                         ["Stacyjka ciągnika", None])
        self.assertEqual(cars[0].findtext("WORKINGTIME_INPUT5"), "67200")
        # A name set through the input configuration is the one reported;
        # an input without a name is left out.
        self.client.request(
            40, "<CONFIG><ITEMS><OBJID>103</OBJID><INPUTS><INPUT6>Pompa"
                "</INPUT6><ON6>wł.</ON6><INPUT7></INPUT7></INPUTS></ITEMS>"
                "</CONFIG>", 41)
        inputs = general().findall("CAR")[1].find("INPUTS")
        self.assertEqual([(c.tag, c.text) for c in inputs], [("INPUT6", "Pompa")])

    def test_record_block(self):
        block = self.client.request(
            62, "<RECDATA><OBJID>101</OBJID><FROM>2024/03/04 08:00:00</FROM>"
                "<TO>2024/03/04 12:00:00</TO></RECDATA>", 63).payload
        self.assertGreater(len(block), 160 * 10)
        self.assertEqual(len(block) % 160, 0)
        start = day(2024, 3, 4, 8)
        end = day(2024, 3, 4, 12)
        kinds, times = [], []
        for off in range(0, len(block), 160):
            recid, objid, rectime = struct.unpack_from("<qid", block, off)
            kind = struct.unpack_from("<i", block, off + 28)[0]
            gpstime = struct.unpack_from("<d", block, off + 64)[0]
            lon, lat = struct.unpack_from("<ii", block, off + 88)
            self.assertEqual(objid, 101)
            self.assertGreater(recid, 2 ** 31)
            self.assertTrue(start <= gpstime <= end)
            self.assertLess(abs(lat - 52200000), 200000)
            kinds.append(kind)
            times.append(gpstime)
        self.assertEqual((kinds[0], kinds[-1]), (11, 12))
        self.assertEqual(times, sorted(times))
        # A silence of more than ten minutes somewhere in the period.
        self.assertGreater(max(b - a for a, b in zip(times, times[1:])),
                           10 / 1440)

    def test_record_status_change_shows_in_the_next_block(self):
        body = ("<RECDATA><OBJID>104</OBJID><FROM>2024/03/04 08:00:00</FROM>"
                "<TO>2024/03/04 09:00:00</TO></RECDATA>")
        block = self.client.request(62, body, 63).payload
        recid = struct.unpack_from("<q", block, 160)[0]
        self.assertEqual(self.client.request(
            18, "<SET_DEL_STATUS><RECID>%d</RECID><STATUS>1</STATUS>"
                "</SET_DEL_STATUS>" % recid, 19).text, "OK")
        block = self.client.request(62, body, 63).payload
        self.assertEqual(struct.unpack_from("<i", block, 160 + 152)[0], 1)

    def test_trip_blocks(self):
        period = "<FROM>2024/03/04 08:00:00</FROM><TO>2024/03/04 12:00:00</TO>"
        cases = [("one object", "<OBJID>101</OBJID><DRIVERID>0</DRIVERID>",
                  {101}),
                 ("one driver's trips", "<OBJID>10000000</OBJID>"
                  "<DRIVERID>1</DRIVERID>", {101, 107})]
        for legend, who, objects in cases:
            with self.subTest(legend):
                block = self.client.request(
                    64, "<TRACKDATA>%s%s<CHARSET>UTF8</CHARSET></TRACKDATA>"
                    % (who, period), 65).payload
                segments = parse_trips(block)
                self.assertGreater(len(segments), 4)
                self.assertEqual({s["objid"] for s in segments}, objects)
                self.assertTrue(any(s["inputs"] & 0x40 for s in segments))
                self.assertTrue(any(not s["inputs"] & 0x40 for s in segments))
                places = {s["start_place"] for s in segments}
                self.assertTrue(any(not p.isascii() for p in places))

    def test_trips_sent_twice(self):
        # --trips-twice: every segment again, the copies in reverse order.
        body = ("<TRACKDATA><OBJID>101</OBJID><DRIVERID>0</DRIVERID>"
                "<FROM>2024/03/04 08:00:00</FROM><TO>2024/03/04 12:00:00</TO>"
                "<CHARSET>UTF8</CHARSET></TRACKDATA>")
        once = split_trips(self.client.request(64, body, 65).payload)
        server = ServerProcess("--push-interval", "0", "--trips-twice")
        self.addCleanup(server.stop)
        client = new_client(server.port)
        self.addCleanup(client.close)
        self.assertEqual(client.login().xml().findtext("STATUS"), "0")
        twice = split_trips(client.request(64, body, 65).payload)
        self.assertGreater(len(once), 4)
        self.assertEqual(twice, once + once[::-1])

    def test_command_and_report(self):
        send = ("<SENDCOMMAND><OBJID>101</OBJID><DATA>"
                "0F000000010000000B000000445200</DATA></SENDCOMMAND>")
        self.assertEqual(self.client.request(8, send, 9).text, "OK")
        report = self.client.request(
            44, "<GET_REPORT><REPORT_TYPE>DAYS</REPORT_TYPE><PARAMS>"
                "<OBJID_LIST><OBJID>101</OBJID><OBJID>102</OBJID></OBJID_LIST>"
                "<FROM>2024/03/04 00:00:00</FROM><TO>2024/03/06 00:00:00</TO>"
                "<TIME_CORRECTION>2</TIME_CORRECTION></PARAMS></GET_REPORT>",
            45).xml()
        self.assertEqual(report.tag, "REPORT")
        self.assertEqual(len(report.findall("ROW")), 2)
        self.assertEqual(len(report.find("ROW").findall("DAY")), 2)

    def test_every_command_kind_is_answered_and_logged_with_its_meaning(self):
        self.client.login()
        cases = [  # kind, channel, text, meaning
            (11, 1, b"MO 001 001", "report the position"),
            (11, 1, b"MO 005 012", "monitoring: every 5 x 30 s, 12 messages"),
            (11, 1, b"1", "arm the alarm"), (11, 1, b"2", "disarm the alarm"),
            (11, 1, b"4", "output 1 on"), (11, 1, b"5", "output 1 off"),
            (11, 1, b"7", "output 2 on"), (11, 1, b"8", "output 2 off"),
            (11, 0, b"DG", "make a call"), (11, 0, b"KG", "end the call"),
            (11, 0, b"3", "sleep"), (11, 0, b"6", "wake up"),
            (11, 1, b"DR", "read the recorder over GPRS"),
            (20, 0, b"", "read the recorder by SMS"),
            (11, 1, "Zażółć".encode("cp1250"), "text command 'Zażółć'"),
            (33, 1, b"", "command of kind 33"),
        ]
        for kind, channel, text, _ in cases:
            data = wire.encode_command(kind, channel, text).hex().upper()
            send = ("<SENDCOMMAND><OBJID>105</OBJID><DATA>%s</DATA>"
                    "</SENDCOMMAND>" % data)
            with self.subTest(text=text, kind=kind):
                self.assertEqual(self.client.request(8, send, 9).text, "OK")
        logged = [line["command"] for line in self.server.log()
                  if line["name"] == "SENDCOMMAND"]
        self.assertEqual([c["meaning"] for c in logged],
                         [c[3] for c in cases])
        self.assertEqual(logged[0], {"objid": 105, "channel": "GPRS",
                                     "kind": 11, "text": "MO 001 001",
                                     "meaning": "report the position"})
        self.assertEqual((logged[13]["channel"], logged[13]["text"]),
                         ("SMS", None))
        # A record that cannot be read is answered with an error and logged
        # without a command.
        bad = "<SENDCOMMAND><OBJID>105</OBJID><DATA>0C00</DATA></SENDCOMMAND>"
        self.assertTrue(self.client.request(8, bad, 9).text.startswith("ERROR"))
        self.assertIsNone(self.server.log()[-1]["command"])

    def test_malformed_requests_get_an_error_and_the_link_goes_on(self):
        cases = [(4, "<SUBSCRIBE><OBJID>x</OBJID></SUBSCRIBE>", 5),
                 (8, "<SENDCOMMAND><OBJID>101</OBJID><DATA>0C00</DATA>"
                     "</SENDCOMMAND>", 9),
                 (12, "<ALARMLIST>", 13),
                 (44, "<GET_REPORT><REPORT_TYPE>DAYS</REPORT_TYPE><PARAMS>"
                      "<OBJID_LIST><OBJID>x</OBJID></OBJID_LIST><FROM>"
                      "2024/03/04 00:00:00</FROM><TO>2024/03/05 00:00:00</TO>"
                      "</PARAMS></GET_REPORT>", 45),
                 (62, "<RECDATA><OBJID>101</OBJID><FROM>yesterday</FROM>"
                      "<TO>2024/03/05 00:00:00</TO></RECDATA>", 63)]
        for msg_type, body, answer in cases:
            with self.subTest(body):
                text = self.client.request(msg_type, body, answer).text
                if msg_type == 62:
                    self.assertEqual(text, "")  # no records rather than text
                else:
                    self.assertTrue(text.startswith("ERROR"), text)
        self.assertEqual(self.client.request(2, b"", 3).xml().tag, "OBJ")

    def test_bodies_that_are_not_well_formed_are_refused_and_kept_nothing(self):
        # As the monitoring server: a text holding "]]>", a control character
        # or a non-character makes the whole body no XML; the request is
        # refused and nothing of it is kept.
        config = "<CONFIG><ITEMS><OBJID>102</OBJID>%s</ITEMS></CONFIG>"
        rules = ("<CHECK><ALARM></ALARM><WARNING></WARNING><NONE><POINT><NAME>"
                 "%s</NAME><X>1</X><Y>2</Y><D>3</D></POINT></NONE></CHECK>")
        read = "<CONFIG><ITEMS><OBJID>102</OBJID></ITEMS></CONFIG>"
        before = self.client.request(38, read, 39).text
        names = ["Strefa ]]> A", "Strefa\x0bA", "a\x01b", "a\x1bb", "a\uffffb"]
        for name in names:
            with self.subTest(name=name):
                body = (config % (rules % name)).encode("utf-8")
                self.assertTrue(self.client.request(40, body, 41).text
                                .startswith("ERROR"))
                self.assertEqual(self.client.request(38, read, 39).text,
                                 before)
        # The same texts escaped are taken and come back whole.
        self.assertEqual(self.client.request(
            40, config % (rules % "Strefa ]]&gt; A"), 41).text, "OK")
        self.assertEqual(self.client.request(38, read, 39).xml().findtext(
            "ITEMS/CHECK/NONE/POINT/NAME"), "Strefa ]]> A")
        for msg_type, body, answer in [
                (48, "<OBJINFO><OBJID>102</OBJID><TYPE>WRITE</TYPE><ITEMS>"
                     "<OBJNAME>a\x0bb</OBJNAME></ITEMS></OBJINFO>", 31),
                (10, '<?xml version="1.0" encoding="UTF-8"?>\n<CHECKALARM>'
                     "<RECID>1</RECID><OBJID>103</OBJID><TEXT>a\x0bb</TEXT>"
                     "<STATUS>REAL</STATUS></CHECKALARM>\n", 11)]:
            with self.subTest(msg_type=msg_type):
                self.assertTrue(self.client.request(
                    msg_type, body.encode("utf-8"), answer).text
                    .startswith("ERROR"))
        info = self.client.request(
            48, "<OBJINFO><OBJID>102</OBJID><TYPE>READ</TYPE></OBJINFO>", 31)
        self.assertNotIn("\x0b", info.text)

    def test_every_request_is_logged_as_received(self):
        objects = "<SUBSCRIBE><OBJID>12</OBJID><OBJID>7</OBJID></SUBSCRIBE>"
        self.client.counter = 4
        self.client.request(4, objects, 5)
        self.client.counter = 5
        self.client.request(2, b"", 3)
        note = "<DATA><TYPE>WRITE</TYPE><RECID>5</RECID><TEXT>Wybita szyba, " \
            "kierowca zgłosił</TEXT></DATA>"
        self.client.request(46, note.encode("cp1250"), 29)
        log = self.server.log()
        self.assertEqual([line["name"] for line in log],
                         ["LOGIN", "SUBSCRIBE", "GET_OBJECTS", "DATA"])
        login = log[0]
        self.assertEqual(login["type"], 0)
        self.assertIn("<PASSWORD>demo</PASSWORD>", login["body"])
        self.assertEqual(login["body"], LOGIN_BODY.format(c="demo",
                                                          u="dispatcher",
                                                          p="demo"))
        self.assertEqual((log[1]["body"], log[1]["counter"], log[1]["length"]),
                         (objects, 4, 56))
        self.assertEqual((log[2]["body"], log[2]["counter"]), ("", 5))
        # 8-bit bodies are logged in the client's code page.
        self.assertEqual((log[3]["body"], log[3]["encoding"]),
                         (note, "cp1250"))


class PushTest(ServerTestCase):
    options = ("--push-interval", "0.05")

    def test_notifications_only_for_subscribed_objects(self):
        self.client.login()
        # Signed in but nothing subscribed: the server stays quiet.
        self.assertIsNone(self.client.receive(0.3))
        self.client.request(4, "<SUBSCRIBE><OBJID>102</OBJID></SUBSCRIBE>", 5)
        seen = {}
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and len(seen) < 5:
            m = self.client.receive(deadline - time.monotonic())
            if m is None:
                break
            seen.setdefault(m.type, m)
            if m.type == 23:
                self.assertEqual(ET.fromstring(m.payload).findtext("OBJID"),
                                 "102")
        self.assertEqual(set(seen), {22, 23, 24, 25, 50})
        self.assertEqual(seen[22].xml().tag, "STATUS")
        self.assertEqual(rows(seen[25])[0].findtext("OBJID"), "102")
        html = bytes.fromhex(seen[50].xml().findtext("HTML")).decode("utf-8")
        self.assertIn("<html>", html)
        # After unsubscribing nothing more comes.
        self.client.request(6, "<UNSUBSCRIBE><OBJID>102</OBJID>"
                               "</UNSUBSCRIBE>", 7)
        while self.client.receive(0.2) is not None:
            pass
        self.assertIsNone(self.client.receive(0.3))

    def test_confirmation_is_pushed_to_subscribers(self):
        self.client.login()
        self.client.request(4, "<SUBSCRIBE><OBJID>103</OBJID></SUBSCRIBE>", 5)
        check = ("<CHECKALARM><RECID>77</RECID><OBJID>103</OBJID><TEXT>t"
                 "</TEXT><STATUS>REAL</STATUS></CHECKALARM>")
        self.client.request(10, check, 11)
        for _ in range(50):
            m = self.client.receive()
            if m is not None and m.type == 24:
                break
        self.assertEqual([(r.findtext("OBJID"), r.findtext("RECID"))
                          for r in rows(m)], [("103", "77")])


class LargeFleetTest(unittest.TestCase):
    def test_generated_vehicles_take_turns_at_the_record_period(self):
        server = ServerProcess("--fleet", "207", "--push-interval", "0.05",
                               "--record-period", "1.0", "--windows", "none")
        self.addCleanup(server.stop)
        client = new_client(server.port)
        self.addCleanup(client.close)
        client.login()
        objects = rows(client.request(2, b"", 3))
        ids = [r.findtext("OBJID") for r in objects]
        self.assertEqual(len(ids), 207)
        self.assertIn("1001", ids)
        self.assertIn("Pojazd 1200", [r.findtext("OBJNAME") for r in objects])
        client.request(4, "<SUBSCRIBE>%s</SUBSCRIBE>" % "".join(
            "<OBJID>%s</OBJID>" % i for i in ids), 5)
        # About 207 records a second, every object in turn.
        records = {}
        started = time.monotonic()
        while time.monotonic() - started < 2.0:
            m = client.receive(0.5)
            if m is not None and m.type == 23:
                obj = ET.fromstring(m.payload).findtext("OBJID")
                records[obj] = records.get(obj, 0) + 1
        total = sum(records.values())
        self.assertEqual(set(records), set(ids))
        self.assertTrue(300 <= total <= 500, total)
        self.assertLessEqual(max(records.values()), 3)


class WindowScheduleTest(unittest.TestCase):
    def windows_seen(self, *options, seconds=1.0):
        """Logs in, subscribes one object and returns the arrival times of
        the server windows (type 50) within the given seconds."""
        server = ServerProcess("--push-interval", "0.02", *options)
        self.addCleanup(server.stop)
        client = new_client(server.port)
        self.addCleanup(client.close)
        started = time.monotonic()
        client.login()
        client.request(4, "<SUBSCRIBE><OBJID>101</OBJID></SUBSCRIBE>", 5)
        seen = [m for m in client.notifications if m.type == 50]
        deadline = started + seconds
        while time.monotonic() < deadline:
            m = client.receive(max(0.01, deadline - time.monotonic()))
            if m is not None and m.type == 50:
                seen.append(m)
        return seen

    def test_on_ticks_once_at_login_or_never(self):
        # Ticks 5 and 65 fall 0.1 s and 1.3 s after subscribing.
        self.assertEqual(len(self.windows_seen(seconds=1.8)), 2)
        at_login = self.windows_seen("--windows", "login", seconds=1.8)
        self.assertEqual(len(at_login), 1)
        self.assertIn("Komunikat serwera", bytes.fromhex(
            at_login[0].xml().findtext("HTML")).decode("utf-8"))
        self.assertEqual(self.windows_seen("--windows", "none"), [])

    def test_window_count_stops_the_ticks_windows(self):
        # Ticks 5, 65 and 125 fall 0.1 s, 1.3 s and 2.5 s after subscribing.
        self.assertEqual(len(self.windows_seen("--window-count", "1", seconds=2.9)), 1)
        self.assertEqual(len(self.windows_seen("--window-count", "2", seconds=2.9)), 2)


class FaultSwitchTest(unittest.TestCase):
    def run_session(self, *options):
        server = ServerProcess("--push-interval", "0", *options)
        self.addCleanup(server.stop)
        client = new_client(server.port)
        self.addCleanup(client.close)
        self.assertEqual(client.login().xml().findtext("STATUS"), "0")
        return server, client

    def test_bad_checksum_frames_are_followed_by_intact_ones(self):
        _, client = self.run_session("--bad-checksum-every", "2")
        for _ in range(3):
            self.assertEqual(client.request(2, b"", 3).xml().tag, "OBJ")
        self.assertEqual(client.bad_frames, 2)

    def test_split_answers_join_to_the_same_text(self):
        _, whole = self.run_session()
        _, split = self.run_session("--split-parts", "100")
        a = whole.request(2, b"", 3)
        b = split.request(2, b"", 3)
        self.assertEqual(a.parts, 1)
        self.assertEqual(b.parts, (len(a.payload) + 99) // 100)
        self.assertEqual(a.payload, b.payload)

    def test_link_dropped_after_login(self):
        _, client = self.run_session("--drop-after", "0.3")
        started = time.monotonic()
        self.assertIsNone(client.receive(3.0))
        self.assertTrue(client.eof)
        self.assertLess(time.monotonic() - started, 2.0)

    def test_link_reset_after_login(self):
        _, client = self.run_session("--reset-after", "0.3")
        started = time.monotonic()
        with self.assertRaises(ConnectionResetError):
            client.receive(3.0)
        self.assertFalse(client.eof)
        self.assertLess(time.monotonic() - started, 2.0)

    def test_silent_request_and_junk_message(self):
        server, client = self.run_session("--silent", "GET_DRIVERS",
                                          "--junk-type", "47")
        junk = client.receive()
        self.assertEqual(junk.type, 47)
        client.send(32, b"")
        self.assertIsNone(client.receive(0.5))
        self.assertEqual([line["name"] for line in server.log()],
                         ["LOGIN", "GET_DRIVERS"])

    def test_refused_request_keeps_nothing(self):
        _, client = self.run_session("--refuse", "SET_CONFIG",
                                     "--refuse", "OBJINFO:WRITE")
        read = "<CONFIG><ITEMS><OBJID>102</OBJID></ITEMS></CONFIG>"
        before = client.request(38, read, 39).text
        self.assertEqual(client.request(
            40, "<CONFIG><ITEMS><OBJID>102</OBJID><INPUTS><INPUT0>x</INPUT0>"
                "</INPUTS></ITEMS></CONFIG>", 41).text,
            "ERROR: SET_CONFIG refused by the server")
        self.assertEqual(client.request(38, read, 39).text, before)
        # Only the object data's write is refused, not its read.
        info = "<OBJINFO><OBJID>102</OBJID><TYPE>%s</TYPE>%s</OBJINFO>"
        shown = client.request(48, info % ("READ", ""), 31).text
        self.assertEqual(client.request(
            48, info % ("WRITE", "<ITEMS><OBJNAME>x</OBJNAME></ITEMS>"),
            31).text, "ERROR: OBJINFO refused by the server")
        self.assertEqual(client.request(48, info % ("READ", ""), 31).text,
                         shown)

    def test_answers_in_the_clients_code_page(self):
        _, client = self.run_session("--cp1250", "GET_CONFIG")
        self.assertEqual(client.request(
            40, "<CONFIG><ITEMS><OBJID>102</OBJID><CHECK><NONE><POINT><NAME>"
                "Baza Łódź</NAME></POINT></NONE></CHECK></ITEMS></CONFIG>"
                .encode("utf-8"), 41).text, "OK")
        read = client.request(
            38, "<CONFIG><ITEMS><OBJID>102</OBJID></ITEMS></CONFIG>", 39)
        self.assertIn("Baza Łódź".encode("cp1250"), read.payload)
        self.assertRaises(UnicodeDecodeError, read.payload.decode, "utf-8")
        # Other answers stay UTF-8.
        self.assertIn("Ciężarówka Łódź 1", client.request(2, b"", 3).text)

    def test_cut_answers_come_short_of_their_headers(self):
        server = ServerProcess("--push-interval", "0", "--cut", "LOGIN:1",
                               "--cut", "GET_GROUPS:2", "--cut", "RECDATA",
                               "--cut-bytes", "5")
        self.addCleanup(server.stop)
        first = new_client(server.port)
        self.addCleanup(first.close)
        login = first.login()
        self.assertEqual(login.total - len(login.payload), 5)
        # Cut, the login counts for nothing: no request is answered.
        first.send(34, b"")
        self.assertIsNone(first.receive(0.5))
        client = new_client(server.port)
        self.addCleanup(client.close)
        self.assertEqual(client.login().xml().findtext("STATUS"), "0")
        cuts = [client.request(34, b"", 35) for _ in range(2)]
        # The first two only; another request is never cut.
        groups = client.request(34, b"", 35).payload
        self.assertEqual(client.request(2, b"", 3).xml().tag, "OBJ")
        for cut in cuts:
            self.assertEqual(cut.total, len(groups))
            self.assertEqual(cut.payload, groups[:-5])
        # An answer shorter than the cut (no records) is announced longer.
        block = client.request(62, b"<RECDATA><OBJID>101</OBJID><FROM>2008/11/25"
                               b" 00:00:00</FROM><TO>2008/11/25 00:00:00</TO>"
                               b"</RECDATA>", 63)
        self.assertEqual((block.total, block.payload), (5, b""))

    def test_cut_answers_in_parts_announce_the_whole(self):
        _, client = self.run_session("--split-parts", "40", "--cut",
                                     "GET_GROUPS:1", "--cut-bytes", "5")
        cut = client.request(34, b"", 35)
        groups = client.request(34, b"", 35).payload
        self.assertEqual(cut.total, len(groups))
        self.assertEqual(cut.payload, groups[:-5])
        self.assertEqual(cut.parts, (len(groups) - 5 + 39) // 40)

    def test_answer_delay(self):
        _, client = self.run_session("--answer-delay", "0.4")
        started = time.monotonic()
        client.request(34, b"", 35)
        self.assertGreaterEqual(time.monotonic() - started, 0.35)

    def test_keep_alive_bytes_are_ignored(self):
        _, client = self.run_session()
        client.sock.sendall(b"\x7e" * 4)
        self.assertEqual(client.request(34, b"", 35).xml().tag, "GROUP")


# ---------------------------------------------------------------- helpers

def rows_of(element):
    return element.findall("ROW")


def day(y, m, d, hour=0):
    import datetime
    return (datetime.datetime(y, m, d, hour) - datetime.datetime(1899, 12, 30)
            ).total_seconds() / 86400


def split_trips(block):
    """The segments of a trip block, each as its bytes with its places."""
    pieces, p = [], 0
    while p + 96 <= len(block):
        r = block.index(b"\0", block.index(b"\0", p + 96) + 1)
        pieces.append(block[p:r + 1])
        p = r + 1
    return pieces


def parse_trips(block):
    segments, p = [], 0
    while p + 96 <= len(block):
        objid = struct.unpack_from("<i", block, p + 8)[0]
        inputs = struct.unpack_from("<i", block, p + 84)[0]
        q = block.index(b"\0", p + 96)
        r = block.index(b"\0", q + 1)
        segments.append({"objid": objid, "inputs": inputs,
                         "start_place": block[p + 96:q].decode("utf-8"),
                         "end_place": block[q + 1:r].decode("utf-8")})
        p = r + 1
    assert p == len(block), "trailing bytes after the last segment"
    return segments


if __name__ == "__main__":
    unittest.main()
