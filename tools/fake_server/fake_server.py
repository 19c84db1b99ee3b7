#!/usr/bin/env python3
"""Fake monitoring server: the server side of the client's protocol, for
tests and for trying the client without a real server.

It listens on 127.0.0.1 only, signs clients in from a small account table,
answers every request with generated data of a small fleet near Warsaw,
pushes notifications for the subscribed objects, and has fault switches to
drop the link, damage frames, split answers and cut them short.  Every request it decodes is
appended to the --log file as one JSON line.  See README.md next to this
file for the options, request names and answer codes.
"""

import argparse
import asyncio
import json
import signal
import socket
import struct
import sys
import time
import traceback
import xml.etree.ElementTree as ET

import fleet as fleetmod
import wire

SERVER_VERSION = "3.2.0-fake"

# Request type -> (name in the log, answer type).  Requests 46 and 48 have
# no answer code of their own that the client accepts (47 and 49 close its
# link), so they are answered with the unused answer codes 29 and 31.
REQUESTS = {
    0: ("LOGIN", 1),
    2: ("GET_OBJECTS", 3),
    4: ("SUBSCRIBE", 5),
    6: ("UNSUBSCRIBE", 7),
    8: ("SENDCOMMAND", 9),
    10: ("CHECKALARM", 11),
    12: ("ALARMLIST", 13),
    14: ("GET_GPRS_OBJECTS", 15),
    18: ("SET_DEL_STATUS", 19),
    26: ("OBJDATA", 27),
    32: ("GET_DRIVERS", 33),
    34: ("GET_GROUPS", 35),
    38: ("GET_CONFIG", 39),
    40: ("SET_CONFIG", 41),
    44: ("GET_REPORT", 45),
    46: ("DATA", 29),
    48: ("OBJINFO", 31),
    60: ("SUBSCRIBE_ALL", 61),
    62: ("RECDATA", 63),
    64: ("TRACKDATA", 65),
}

MSG_LOGIN_ANSWER = 1
MSG_STATUS = 22
MSG_NEW_RECORD = 23
MSG_CHECKED_ALARM = 24
MSG_OBJ_CHANGED = 25
MSG_WINDOW = 50

LOGIN_ACCEPTED = ("0", "3")   # 3: accepted, a newer client exists
LOGIN_BAD_PARAMS = "2"

DEFAULT_PRIVILEGES = "FF01"
DEFAULT_ACCOUNTS = [
    ("demo", "dispatcher", "demo", DEFAULT_PRIVILEGES),
    # The client's own default company and user, so that `make run` only
    # needs the password typed.
    ("dalvostrem", "demo", "demo", DEFAULT_PRIVILEGES),
]

# Push schedule, counted in ticks while at least one object is subscribed:
# a new record of every subscribed object on every tick, and the others on
# these (period, phase) pairs.
PUSH_STATUS = (3, 1)
PUSH_GPRS_CHANGE = (4, 2)
PUSH_CHECKED_ALARMS = (5, 3)
PUSH_WINDOW = (60, 5)

# What the device commands of the client's row menu mean (the text of a
# text command; the read-recorder record has no text).
COMMAND_TEXTS = {
    "1": "arm the alarm",
    "2": "disarm the alarm",
    "3": "sleep",
    "4": "output 1 on",
    "5": "output 1 off",
    "6": "wake up",
    "7": "output 2 on",
    "8": "output 2 off",
    "DG": "make a call",
    "KG": "end the call",
    "DR": "read the recorder over GPRS",
}


class RequestError(Exception):
    """A request whose body the server cannot read."""


def warn(text):
    print("fake_server: " + text, file=sys.stderr, flush=True)


def decode_body(body):
    """The body as text for the log: UTF-8 when it is valid UTF-8, else the
    client's 8-bit code page, else hex."""
    try:
        return body.decode("utf-8"), "utf-8"
    except UnicodeDecodeError:
        pass
    try:
        return body.decode("cp1250"), "cp1250"
    except UnicodeDecodeError:
        return body.hex().upper(), "hex"


def parse_xml(body):
    """Parses a request body; raises RequestError when it is not XML."""
    try:
        return ET.fromstring(body)
    except ET.ParseError:
        pass
    text, _ = decode_body(body)
    if text.startswith("<?xml"):
        end = text.find("?>")
        text = text[end + 2:] if end >= 0 else text
    try:
        return ET.fromstring(text)
    except ET.ParseError as e:
        raise RequestError("body is not XML: %s" % e)


def child_text(node, name, required=True):
    child = node.find(name)
    if child is None:
        if required:
            raise RequestError("missing element %s" % name)
        return ""
    return child.text or ""


def child_int(node, name):
    text = child_text(node, name).strip()
    try:
        return int(text)
    except ValueError:
        raise RequestError("element %s is not a number: %r" % (name, text))


def child_time(node, name):
    text = child_text(node, name)
    try:
        return fleetmod.parse_time(text)
    except ValueError:
        raise RequestError("element %s is not a time stamp: %r" % (name, text))


def serialise(node):
    """One element as text, without what follows it in its parent."""
    tail, node.tail = node.tail, None
    try:
        return ET.tostring(node, encoding="unicode")
    finally:
        node.tail = tail


def describe_command(record):
    """What a decoded device-command record asks of the unit, in words."""
    kind = record["kind"]
    if kind == wire.COMMAND_READ_RECORDER:
        return "read the recorder by SMS"
    if kind != wire.COMMAND_TEXT:
        return "command of kind %d" % kind
    text = record["text"].decode("cp1250", "replace")
    if text in COMMAND_TEXTS:
        return COMMAND_TEXTS[text]
    parts = text.split(" ")
    if len(parts) == 3 and parts[0] == "MO" and all(p.isdigit() for p in parts[1:]):
        if parts[1:] == ["001", "001"]:
            return "report the position"
        return "monitoring: every %d x 30 s, %d messages" % (int(parts[1]), int(parts[2]))
    return "text command %r" % text


def command_log(body):
    """The log's account of a SENDCOMMAND body: object, channel, kind, text
    and meaning; None when the body cannot be read."""
    try:
        root = parse_xml(body)
        record = wire.decode_command(child_text(root, "DATA"))
        object_id = child_int(root, "OBJID")
    except (RequestError, ValueError):
        return None
    text = record["text"]
    return {"objid": object_id,
            "channel": "GPRS" if record["channel"] == 1 else "SMS",
            "kind": record["kind"],
            "text": None if text is None else text.decode("cp1250", "replace"),
            "meaning": describe_command(record)}


def login_answer(status, message, url, privileges):
    return "<LOGIN>%s</LOGIN>" % fleetmod.elements([
        ("STATUS", status), ("VERSION", SERVER_VERSION), ("MESSAGE", message),
        ("URL", url), ("PRIVILEGE", privileges)])


class Account:
    def __init__(self, company, user, password, privileges):
        self.company = company
        self.user = user
        self.password = password
        self.privileges = privileges


def parse_cut(text):
    """NAME or NAME:N -> (NAME, N or None)."""
    name, sep, count = text.partition(":")
    if not sep:
        return name, None
    try:
        n = int(count)
    except ValueError:
        n = -1
    if n < 0:
        raise argparse.ArgumentTypeError("not a count of answers: %s" % count)
    return name, n


def parse_account(text):
    parts = text.split(":")
    if len(parts) not in (3, 4) or not parts[0] or not parts[1]:
        raise argparse.ArgumentTypeError(
            "account must be company:user:password[:privileges]")
    privileges = parts[3] if len(parts) == 4 else DEFAULT_PRIVILEGES
    return Account(parts[0], parts[1], parts[2], privileges)


def parse_refusal(text):
    name, _, body_text = text.partition(":")
    if not name:
        raise argparse.ArgumentTypeError("refusal must be NAME[:TEXT]")
    return name, body_text


class RequestLog:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8") if path else None

    def write(self, session, msg_type, name, body, counter):
        if not self.file:
            return
        text, encoding = decode_body(body)
        line = {"time": time.time(), "conn": session.number, "type": msg_type,
                "name": name, "body": text, "encoding": encoding,
                "length": len(body), "counter": counter}
        if name == "SENDCOMMAND":
            line["command"] = command_log(body)
        self.file.write(json.dumps(line, ensure_ascii=False) + "\n")
        self.file.flush()


class Server:
    def __init__(self, options):
        self.options = options
        self.fleet = fleetmod.make_fleet(options.fleet)
        self.accounts = [Account(*a) for a in DEFAULT_ACCOUNTS]
        self.accounts += options.account or []
        self.log = RequestLog(options.log)
        self.timing_log = (open(options.timing_log, "a", encoding="utf-8")
                           if options.timing_log else None)
        self.sessions = set()
        self.connections = 0
        # request name -> answers still to cut (None: every one)
        self.cuts_left = dict(options.cut)

    def take_cut(self, name):
        """Whether the answer to this request goes out cut short."""
        if name not in self.cuts_left:
            return False
        left = self.cuts_left[name]
        if left is None:
            return True
        if left <= 0:
            return False
        self.cuts_left[name] = left - 1
        return True

    def find_account(self, company, user, password):
        for a in self.accounts:
            if (a.company, a.user, a.password) == (company, user, password):
                return a
        return None

    def new_session(self):
        self.connections += 1
        return Session(self, self.connections)


class Session(asyncio.Protocol):
    """One client link: unframes and joins what arrives, answers requests,
    pushes notifications while signed in."""

    def __init__(self, server, number):
        self.server = server
        self.fleet = server.fleet
        self.options = server.options
        self.number = number
        self.transport = None
        self.decoder = wire.FrameDecoder()
        self.reassembler = wire.Reassembler()
        self.account = None
        self.taken_in = 0          # answer counter of our packets
        self.frames_sent = 0
        self.subscribed = []       # object ids, in subscription order
        self.push_ticks = 0
        self.record_credit = 0.0
        self.record_cursor = 0
        self.push_task = None
        self.drop_handle = None
        self.closed = False

    # ------------------------------------------------------------ transport

    def connection_made(self, transport):
        self.transport = transport
        self.server.sessions.add(self)

    def connection_lost(self, exc):
        self.closed = True
        self.server.sessions.discard(self)
        if self.push_task:
            self.push_task.cancel()
        if self.drop_handle:
            self.drop_handle.cancel()

    def data_received(self, data):
        for packet in self.decoder.feed(data):
            message = self.reassembler.put(packet)
            if message is not None:
                self.handle_message(message)

    def close(self):
        if not self.closed and self.transport:
            # Nothing more goes out, also not what the rest of the bytes
            # already read would ask for.
            self.closed = True
            self.transport.close()

    def reset(self):
        """Ends the link with a reset (RST), not an orderly close: the
        socket goes with a zero linger time."""
        if not self.closed and self.transport:
            self.closed = True
            sock = self.transport.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                struct.pack("ii", 1, 0))
            self.transport.abort()

    def send(self, msg_type, payload, cut=False):
        if isinstance(payload, str):
            payload = payload.encode("utf-8")
        if self.closed:
            return
        packets = wire.build_packets(msg_type, self.taken_in, payload,
                                     self.options.split_parts)
        if cut:
            packets = wire.cut_packets(msg_type, self.taken_in, payload,
                                       self.options.split_parts,
                                       self.options.cut_bytes)
        for packet in packets:
            self.frames_sent += 1
            every = self.options.bad_checksum_every
            if every and self.frames_sent % every == 0:
                self.transport.write(wire.encode_frame(packet, True))
            self.transport.write(wire.encode_frame(packet))

    def answer(self, msg_type, payload, cut=False):
        delay = self.options.answer_delay
        if delay > 0:
            asyncio.get_running_loop().call_later(delay, self.send, msg_type,
                                                  payload, cut)
        else:
            self.send(msg_type, payload, cut)

    # ------------------------------------------------------------ requests

    def handle_message(self, message):
        header = wire.PacketHeader.unpack(message)
        body = wire.message_payload(message)
        self.taken_in = (self.taken_in + 1) & 0xFFFF
        name, answer_type = REQUESTS.get(header.type,
                                         ("UNKNOWN", None))
        self.server.log.write(self, header.type, name, body, header.counter)
        if answer_type is None:
            warn("conn %d: message type %d is not a request; ignored"
                 % (self.number, header.type))
            return
        if name != "LOGIN" and self.account is None:
            warn("conn %d: %s before a successful login; ignored"
                 % (self.number, name))
            return
        if name in self.options.silent:
            return
        if any(name == refused and text.encode("utf-8") in body
               for refused, text in self.options.refuse):
            # As the server answers a request it cannot take; nothing kept.
            warn("conn %d: %s refused (--refuse)" % (self.number, name))
            self.answer(answer_type, b"" if name in ("RECDATA", "TRACKDATA")
                        else "ERROR: %s refused by the server" % name)
            return
        handler = getattr(self, "on_" + name.lower())
        started = time.perf_counter()
        try:
            payload = handler(body)
        except Exception as e:  # noqa: BLE001 - one bad request must not end the link
            if isinstance(e, RequestError):
                warn("conn %d: bad %s request: %s" % (self.number, name, e))
            else:
                warn("conn %d: %s request failed:\n%s"
                     % (self.number, name, traceback.format_exc()))
            payload = b"" if name in ("RECDATA", "TRACKDATA") else \
                "ERROR: %s" % e
        if isinstance(payload, str) and name in self.options.cp1250:
            # As a server that keeps the texts in the client's code page.
            payload = payload.encode("cp1250", "replace")
        if payload is not None:
            self.answer(answer_type, payload, self.server.take_cut(name))
        timings = self.server.timing_log
        if timings:
            # From the whole request to its answer handed to the socket
            # (an --answer-delay not counted).
            timings.write(json.dumps({"name": name, "ms": round(
                (time.perf_counter() - started) * 1000.0, 3)}) + "\n")
            timings.flush()

    def on_login(self, body):
        try:
            root = parse_xml(body)
            if root.tag != "LOGIN":
                raise RequestError("root element is %s, not LOGIN" % root.tag)
        except RequestError as e:
            warn("conn %d: bad LOGIN request: %s" % (self.number, e))
            return self.refuse_login()
        company = child_text(root, "COMPANY", False)
        user = child_text(root, "USER", False)
        password = child_text(root, "PASSWORD", False)
        account = None
        if not self.options.refuse_all:
            account = self.server.find_account(company, user, password)
        if account is None:
            return self.refuse_login()
        status = self.options.login_status
        message = "Witaj, %s! Serwer testowy floty %s." % (user, company)
        # The download address goes with every answer to good credentials;
        # the client is to use it only where the status calls for it.
        cut = self.server.take_cut("LOGIN")
        self.send(MSG_LOGIN_ANSWER, login_answer(
            status, message, self.options.download_url, account.privileges),
            cut)
        if cut:
            # The client cannot read it: as far as it knows, this link
            # never signed in.
            return None
        if status not in LOGIN_ACCEPTED:
            self.close()
            return None
        self.account = account
        self.after_login()
        return None

    def refuse_login(self):
        self.send(MSG_LOGIN_ANSWER, login_answer(
            LOGIN_BAD_PARAMS, "Nieprawidłowa firma, użytkownik lub hasło.",
            "", ""))
        self.close()
        return None

    def after_login(self):
        loop = asyncio.get_running_loop()
        if self.options.junk_type is not None:
            self.send(self.options.junk_type, b"junk")
        if self.options.drop_after is not None:
            if self.drop_handle:
                self.drop_handle.cancel()
            self.drop_handle = loop.call_later(self.options.drop_after,
                                               self.close)
        if self.options.reset_after is not None:
            if self.drop_handle:
                self.drop_handle.cancel()
            self.drop_handle = loop.call_later(self.options.reset_after,
                                               self.reset)
        if self.options.push_interval > 0 and self.push_task is None:
            self.push_task = loop.create_task(self.push_loop())
        if self.options.windows == "login" and self.options.push_interval > 0:
            self.send(MSG_WINDOW, fleetmod.window_html(fleetmod.utc_now()))

    def on_get_objects(self, body):
        return fleetmod.object_list_xml(self.fleet, self.fleet.objects.values())

    def on_get_gprs_objects(self, body):
        return fleetmod.object_list_xml(
            self.fleet, [o for o in self.fleet.objects.values() if o.gprs])

    def on_get_drivers(self, body):
        return fleetmod.driver_list_xml(self.fleet)

    def on_get_groups(self, body):
        return fleetmod.group_list_xml(self.fleet)

    @staticmethod
    def _int(node):
        try:
            return int((node.text or "").strip())
        except ValueError:
            raise RequestError("%s is not a number: %r" % (node.tag, node.text))

    def _ids(self, root):
        return [self._int(child) for child in root.findall("OBJID")]

    def _subscribe_answer(self, ids):
        now = fleetmod.utc_now()
        rows = []
        for i in ids:
            obj = self.fleet.objects[i]
            rec = self.fleet.next_live_record(obj, now)
            rows.append(fleetmod.subscribe_row(self.fleet, obj, rec))
        return "<SUBSCRIBE>%s</SUBSCRIBE>" % "".join(rows)

    def on_subscribe(self, body):
        root = parse_xml(body)
        # The client always sends the complete list it wants to follow.
        known = [i for i in self._ids(root) if i in self.fleet.objects]
        self.subscribed = list(dict.fromkeys(known))
        return self._subscribe_answer(self.subscribed)

    def on_subscribe_all(self, body):
        # Offered to the user as "add the objects in alarm state".
        alarmed = [o.id for o in self.fleet.objects.values()
                   if self.fleet.has_unconfirmed(o)]
        for i in alarmed:
            if i not in self.subscribed:
                self.subscribed.append(i)
        return self._subscribe_answer(alarmed)

    def on_unsubscribe(self, body):
        root = parse_xml(body)
        drop = set(self._ids(root))
        self.subscribed = [i for i in self.subscribed if i not in drop]
        return "OK"

    def _object(self, object_id):
        obj = self.fleet.objects.get(object_id)
        if obj is None:
            raise RequestError("no object %d" % object_id)
        return obj

    def on_sendcommand(self, body):
        # Every kind of command the record can carry is taken and answered
        # (the server only forwards it to the unit); the log says what it was.
        root = parse_xml(body)
        self._object(child_int(root, "OBJID"))
        try:
            wire.decode_command(child_text(root, "DATA"))
        except ValueError as e:
            raise RequestError(str(e))
        return "OK"

    def on_checkalarm(self, body):
        root = parse_xml(body)
        recid = child_int(root, "RECID")
        obj = self._object(child_int(root, "OBJID"))
        obj.last_checked = recid
        self.fleet.alarm_data[recid] = {
            "COMPANY": self.account.company, "USER": self.account.user,
            "TEXT": child_text(root, "TEXT", False),
            "STATUS": child_text(root, "STATUS", False)}
        if self.options.push_interval > 0:
            loop = asyncio.get_running_loop()
            for session in list(self.server.sessions):
                if session.account and obj.id in session.subscribed:
                    loop.call_soon(session.send_checked_alarms, [obj])
        return "OK"

    def on_alarmlist(self, body):
        root = parse_xml(body)
        if root.tag != "ALARMLIST":
            raise RequestError("root element is %s" % root.tag)
        try:
            object_id = int((root.text or "").strip())
        except ValueError:
            raise RequestError("ALARMLIST holds no object id")
        return fleetmod.alarm_list_xml(self.fleet, self._object(object_id))

    def on_set_del_status(self, body):
        root = parse_xml(body)
        self.fleet.del_status[child_int(root, "RECID")] = \
            child_int(root, "STATUS")
        return "OK"

    def on_objdata(self, body):
        root = parse_xml(body)
        obj = self.fleet.objects.get(child_int(root, "OBJID"))
        if obj is None:
            return "<OBJDATA></OBJDATA>"
        return fleetmod.object_data_xml(self.fleet, obj)

    def _config_request(self, body):
        """ITEMS of a GET_CONFIG / SET_CONFIG body, the key its settings are
        stored under (an object id or "company") and the tag naming it."""
        root = parse_xml(body)
        items = root.find("ITEMS")
        if root.tag != "CONFIG" or items is None:
            raise RequestError("expected CONFIG with ITEMS")
        if items.find("OBJID") is not None:
            return items, child_int(items, "OBJID"), "OBJID"
        if items.find("COMPANYID") is not None:
            return items, "company", "COMPANYID"
        raise RequestError("ITEMS holds neither OBJID nor COMPANYID")

    def on_get_config(self, body):
        _, key, tag = self._config_request(body)
        head = fleetmod.element(tag, 0 if key == "company" else key)
        stored = "".join(self.fleet.configs.get(key, {}).values())
        return "<CONFIG><ITEMS>%s%s</ITEMS></CONFIG>" % (head, stored)

    def on_set_config(self, body):
        items, key, tag = self._config_request(body)
        stored = self.fleet.configs.setdefault(key, {})
        for child in items:
            if child.tag == tag:
                continue
            # The recipients travel inside CHECK but are kept (and read back)
            # beside it, as the monitoring server does.
            messaging = child.find("MESSAGING") if child.tag == "CHECK" else None
            if messaging is not None:
                child.remove(messaging)
            stored.pop(child.tag, None)
            stored[child.tag] = serialise(child)
            if messaging is not None:
                stored.pop("MESSAGING", None)
                stored["MESSAGING"] = serialise(messaging)
        return "OK"

    def on_get_report(self, body):
        root = parse_xml(body)
        report_type = child_text(root, "REPORT_TYPE").strip()
        params = root.find("PARAMS")
        if params is None:
            raise RequestError("missing PARAMS")
        ids = [self._int(n) for n in params.iter("OBJID")]
        drivers = [self._int(n) for n in params.iter("DRIVERID")]
        start = child_time(params, "FROM")
        end = child_time(params, "TO")
        private = None
        rptd = params.find("RPTD")
        if rptd is not None:
            private = {name: child_int(rptd, name)
                       for name in ("START", "STOP", "PDH", "CORECTION")}
            private["D"] = [self._int(d) for d in rptd.findall("D")]
        return fleetmod.report_xml(self.fleet, report_type, ids, drivers,
                                   start, end, private)

    def on_data(self, body):
        root = parse_xml(body)
        kind = child_text(root, "TYPE").strip()
        recid = child_int(root, "RECID")
        if kind == "READ":
            data = self.fleet.alarm_data.get(recid)
            if not data:
                return ""
            return "<DATA>%s</DATA>" % fleetmod.elements(data.items())
        if kind == "WRITE":
            data = self.fleet.alarm_data.setdefault(
                recid, {"COMPANY": self.account.company,
                        "USER": self.account.user, "TEXT": "", "STATUS": ""})
            data["TEXT"] = child_text(root, "TEXT", False)
            return "OK"
        raise RequestError("TYPE must be READ or WRITE, not %r" % kind)

    def on_objinfo(self, body):
        root = parse_xml(body)
        obj = self._object(child_int(root, "OBJID"))
        kind = child_text(root, "TYPE").strip()
        if kind == "READ":
            items = self.fleet.objinfo.get(obj.id) or \
                fleetmod.default_objinfo_items(obj)
            return "<OBJ>%s%s</OBJ>" % (items, fleetmod.OBJINFO_FORM)
        if kind == "WRITE":
            items = root.find("ITEMS")
            if items is None:
                raise RequestError("OBJINFO write without ITEMS")
            self.fleet.objinfo[obj.id] = serialise(items)
            # The vehicle is known by its new name from then on, in the
            # object list of the next sign-in too.
            name = items.find("OBJNAME")
            if name is not None and (name.text or "").strip():
                obj.name = name.text
            return "OK"
        raise RequestError("TYPE must be READ or WRITE, not %r" % kind)

    def _period(self, root):
        start = child_time(root, "FROM")
        end = child_time(root, "TO")
        return start, min(end, fleetmod.utc_now())

    def on_recdata(self, body):
        root = parse_xml(body)
        obj = self.fleet.objects.get(child_int(root, "OBJID"))
        start, end = self._period(root)
        if obj is None:
            return b""
        return b"".join(fleetmod.record_block(r)
                        for r in self.fleet.history_records(obj, start, end))

    def on_trackdata(self, body):
        root = parse_xml(body)
        object_id = child_int(root, "OBJID")
        driver_id = child_int(root, "DRIVERID")
        start, end = self._period(root)
        if object_id == fleetmod.DRIVER_ALL_VEHICLES:
            objects = [o for o in self.fleet.objects.values()
                       if o.driver == driver_id]
        else:
            obj = self.fleet.objects.get(object_id)
            objects = [obj] if obj else []
        segments = [s for o in objects
                    for s in self.fleet.trip_segments(o, start, end)]
        if self.options.trips_twice:
            # As a server that sends a period twice: every segment again,
            # the copies in reverse order after all the segments.
            segments += segments[::-1]
        return b"".join(fleetmod.trip_block(s) for s in segments)

    # ------------------------------------------------------------ pushes

    async def push_loop(self):
        interval = self.options.push_interval
        loop = asyncio.get_running_loop()
        # Ticks keep their pace however long a tick's pushes take (a large
        # fleet's take a good part of the interval); a late tick is not
        # made up for.
        due = loop.time()
        try:
            while not self.closed:
                due = max(due + interval, loop.time())
                await asyncio.sleep(due - loop.time())
                if self.subscribed and self.account:
                    self.push_ticks += 1
                    self.push_tick(self.push_ticks)
        except asyncio.CancelledError:
            pass

    def due_objects(self, objects):
        """The objects whose record is due on this tick: all of them unless
        a record period longer than the tick spreads them over several
        ticks, in turn."""
        period = self.options.record_period
        interval = self.options.push_interval
        if not period or period <= interval or not objects:
            return objects
        self.record_credit += len(objects) * interval / period
        due = int(self.record_credit)
        self.record_credit -= due
        picked = [objects[(self.record_cursor + j) % len(objects)]
                  for j in range(min(due, len(objects)))]
        self.record_cursor = (self.record_cursor + due) % len(objects)
        return picked

    def push_tick(self, k):
        now = fleetmod.utc_now()
        objects = [self.fleet.objects[i] for i in self.subscribed]
        for obj in self.due_objects(objects):
            rec = self.fleet.next_live_record(obj, now)
            self.send(MSG_NEW_RECORD, fleetmod.record_xml(rec))
        if k % PUSH_STATUS[0] == PUSH_STATUS[1]:
            status = 1 if (k // PUSH_STATUS[0]) % 4 == 3 else 3
            self.send(MSG_STATUS, fleetmod.element("STATUS", status))
        if k % PUSH_GPRS_CHANGE[0] == PUSH_GPRS_CHANGE[1]:
            obj = objects[(k // PUSH_GPRS_CHANGE[0]) % len(objects)]
            if obj.is_gprs_unit:
                obj.gprs = not obj.gprs
            self.send(MSG_OBJ_CHANGED, "<OBJCHANGED><ROW>%s</ROW></OBJCHANGED>"
                      % fleetmod.elements([("OBJID", obj.id),
                                           ("GPRS", 1 if obj.gprs else 0)]))
        if k % PUSH_CHECKED_ALARMS[0] == PUSH_CHECKED_ALARMS[1]:
            for obj in objects:
                if obj.auto_confirm:
                    obj.last_checked = max(obj.last_checked, obj.last_alarm,
                                           obj.last_warning, obj.last_sms)
            # A large fleet's quiet vehicles have nothing to confirm.
            self.send_checked_alarms([o for o in objects
                                      if not o.generated or o.alarms])
        if (self.options.windows == "ticks" and k % PUSH_WINDOW[0] == PUSH_WINDOW[1]
                and (self.options.window_count is None
                     or k // PUSH_WINDOW[0] < self.options.window_count)):
            self.send(MSG_WINDOW, fleetmod.window_html(now))

    def send_checked_alarms(self, objects):
        rows = "".join("<ROW>%s</ROW>" % fleetmod.elements(
            [("OBJID", o.id), ("RECID", o.last_checked)]) for o in objects)
        self.send(MSG_CHECKED_ALARM, "<CHECKEDALARM>%s</CHECKEDALARM>" % rows)


def build_parser():
    p = argparse.ArgumentParser(
        description="Fake monitoring server on 127.0.0.1 for tests.")
    p.add_argument("--port", type=int, default=9100,
                   help="TCP port; 0 picks a free one (default 9100)")
    p.add_argument("--log", help="append every decoded request to this file "
                   "as one JSON line")
    p.add_argument("--timing-log", metavar="FILE",
                   help="append the server's own time for every answered "
                   "request to this file as one JSON line (name, ms)")
    p.add_argument("--account", action="append", type=parse_account,
                   metavar="COMPANY:USER:PASSWORD[:PRIVILEGES]",
                   help="an extra account (repeatable)")
    p.add_argument("--push-interval", type=float, default=1.0,
                   help="seconds between notification pushes; 0 = none")
    p.add_argument("--fleet", type=int, default=0, metavar="N",
                   help="objects in the fleet: above the seven built-in "
                   "ones, generated vehicles (ids from 1001) make up N")
    p.add_argument("--record-period", type=float, default=0.0,
                   metavar="SECONDS",
                   help="each subscribed object sends a record this often, "
                   "in turn over the ticks (default: every push tick)")
    p.add_argument("--drop-after", type=float, metavar="SECONDS",
                   help="close the link this long after every login")
    p.add_argument("--reset-after", type=float, metavar="SECONDS",
                   help="reset the link (RST) this long after every login")
    p.add_argument("--bad-checksum-every", type=int, default=0, metavar="N",
                   help="send every N-th frame first with a damaged "
                   "checksum, then intact")
    p.add_argument("--split-parts", type=int, default=0, metavar="BYTES",
                   help="cut messages into parts of at most this many "
                   "payload bytes")
    p.add_argument("--refuse-all", action="store_true",
                   help="refuse every login")
    p.add_argument("--login-status", default="0", metavar="TEXT",
                   help="STATUS answered to good credentials: 0 (default) or "
                   "3 sign in; any other text refuses and closes the link")
    p.add_argument("--download-url", default="http://127.0.0.1/orvel/setup",
                   help="URL sent in the answer to good credentials")
    p.add_argument("--answer-delay", type=float, default=0.0,
                   metavar="SECONDS",
                   help="delay every answer but the login answer")
    p.add_argument("--silent", action="append", default=[], metavar="NAME",
                   help="never answer this request (repeatable)")
    p.add_argument("--refuse", action="append", default=[],
                   type=parse_refusal, metavar="NAME[:TEXT]",
                   help="answer this request (only when its body holds TEXT) "
                   "with an ERROR, as the server answers one it cannot "
                   "take, and keep nothing of it (repeatable)")
    p.add_argument("--cut", action="append", default=[], type=parse_cut,
                   metavar="NAME[:N]",
                   help="answer this request (LOGIN too) with a message "
                   "whose header announces more than it carries; the first "
                   "N answers only, or every one (repeatable)")
    p.add_argument("--cut-bytes", type=int, default=1, metavar="N",
                   help="with --cut: how many bytes short of its header "
                   "the answer comes (default 1)")
    p.add_argument("--cp1250", action="append", default=[], metavar="NAME",
                   help="answer this request in the client's 8-bit code page "
                   "(cp1250) instead of UTF-8 (repeatable)")
    p.add_argument("--trips-twice", action="store_true",
                   help="send every trip segment twice: all of them, then "
                   "the copies in reverse order")
    p.add_argument("--junk-type", type=int, metavar="CODE",
                   help="after each login send one message of this type")
    p.add_argument("--windows", choices=("ticks", "login", "none"),
                   default="ticks",
                   help="when server windows (50) are pushed: on push ticks "
                   "5, 65, 125, ... (default), once right after each login, "
                   "or never")
    p.add_argument("--window-count", type=int, metavar="N",
                   help="with --windows ticks: only the first N windows")
    return p


def check_options(parser, options):
    if options.split_parts < 0:
        parser.error("--split-parts must not be negative")
    if options.bad_checksum_every < 0:
        parser.error("--bad-checksum-every must not be negative")
    if options.push_interval < 0:
        parser.error("--push-interval must not be negative")
    if options.fleet < 0:
        parser.error("--fleet must not be negative")
    if options.record_period < 0:
        parser.error("--record-period must not be negative")
    if options.window_count is not None and options.window_count < 0:
        parser.error("--window-count must not be negative")
    if options.junk_type is not None and not 0 <= options.junk_type <= 255:
        parser.error("--junk-type must be 0..255")
    names = {n for n, _ in REQUESTS.values()}
    unknown = set(options.silent) - names
    if unknown:
        parser.error("--silent: unknown request %s" % ", ".join(sorted(unknown)))
    unknown = {n for n, _ in options.cut} - names
    if unknown:
        parser.error("--cut: unknown request %s" % ", ".join(sorted(unknown)))
    if options.cut_bytes < 1:
        parser.error("--cut-bytes must be at least 1")


async def serve(options):
    server = Server(options)
    loop = asyncio.get_running_loop()
    try:
        listener = await loop.create_server(server.new_session, "127.0.0.1",
                                            options.port, reuse_address=True)
    except OSError as e:
        warn("cannot listen on 127.0.0.1:%d: %s" % (options.port, e))
        return 2
    port = listener.sockets[0].getsockname()[1]
    print("LISTENING %d" % port, flush=True)
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: stop.done() or stop.set_result(0))
    await stop
    listener.close()
    for session in list(server.sessions):
        session.close()
    return 0


def main(argv=None):
    parser = build_parser()
    options = parser.parse_args(argv)
    check_options(parser, options)
    return asyncio.run(serve(options))


if __name__ == "__main__":
    sys.exit(main())
