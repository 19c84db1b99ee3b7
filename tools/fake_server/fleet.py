"""The fake server's company: a small generated fleet moving near Warsaw,
its drivers and groups, and the records, trips, lists and reports that the
server answers with.

Positions are integer millionths of a degree (longitude first); times are
UTC, written as the protocol's "YYYY/MM/DD HH:MM:SS" text in XML and as
day counts (days since 1899-12-30) in binary blocks.  Everything is a pure
function of the object and the time, so a period asked twice gives the same
records.
"""

import datetime as _dt
import math
import struct
import xml.etree.ElementTree as _ET

DAY_ZERO = _dt.datetime(1899, 12, 30)
EPOCH_2000 = _dt.datetime(2000, 1, 1)
DRIVER_ALL_VEHICLES = 10000000  # OBJID that asks for one driver's trips

# Record kinds and state bits used by the generator.
KIND_TIME = 0
KIND_EVENT = 1
KIND_RECEIVED_SMS = 4
KIND_GPRS_OPEN = 11
KIND_GPRS_CLOSE = 12
STATE_ALARM = 0x1
STATE_WARNING = 0x2
STATE_BY_INPUTS = 0x100
STATE_BY_SPEED = 0x200
DELETED_OK = 2
DELETED_SPEED = 5

# Trip segment input flags.
INPUT_IGNITION = 0x20
INPUT_ENGINE = 0x40

RECORD_BLOCK = struct.Struct("<qid" + "i" * 11 + "d" + "i" * 12 + "dddd" + "i4x")
TRIP_BLOCK = struct.Struct("<iii4xdiif4xdiif4xdiffiii")
assert RECORD_BLOCK.size == 160
assert TRIP_BLOCK.size == 96


# ---------------------------------------------------------------- time texts

def format_time(t):
    return t.strftime("%Y/%m/%d %H:%M:%S")


def parse_time(text):
    """Reads the protocol's time stamp; raises ValueError on any other form."""
    return _dt.datetime.strptime(text.strip(), "%Y/%m/%d %H:%M:%S")


def day_count(t):
    return (t - DAY_ZERO).total_seconds() / 86400.0


def utc_now():
    return _dt.datetime.now(_dt.timezone.utc).replace(tzinfo=None)


# ---------------------------------------------------------------- XML texts

def xml_escape(text):
    """Escapes with decimal character references, which both the client's
    small tokenizer and a full XML parser decode."""
    return (str(text).replace("&", "&#38;").replace("<", "&#60;")
            .replace(">", "&#62;"))


def element(name, value):
    return "<%s>%s</%s>" % (name, xml_escape(value), name)


def elements(pairs):
    return "".join(element(n, v) for n, v in pairs)


# ---------------------------------------------------------------- the fleet

class Driver:
    def __init__(self, id_, name):
        self.id = id_
        self.name = name


class Group:
    def __init__(self, id_, name):
        self.id = id_
        self.name = name


class FleetObject:
    """One tracked vehicle with its static data and live server-side state."""

    def __init__(self, id_, name, hardware, objtype, tank, supp_tank, group,
                 driver, version, ext_name, phone, serial, note, gprs,
                 center, radius_km, speed_kmh, alarms=False, auto_confirm=False,
                 sms_messages=False, weak_fix=False):
        self.id = id_
        self.name = name
        self.hardware = hardware          # None: the list gives OBJTYPE only
        self.objtype = objtype
        self.tank = tank
        self.supp_tank = supp_tank
        self.group = group
        self.driver = driver
        self.version = version
        self.ext_name = ext_name
        self.phone = phone
        self.serial = serial
        self.note = note
        self.gprs = gprs
        self.center = center              # (lon, lat) in degrees
        self.radius_km = radius_km
        self.speed_kmh = speed_kmh
        self.alarms = alarms              # live records include alarms
        self.auto_confirm = auto_confirm  # "another operator" confirms them
        self.sms_messages = sms_messages  # live records include received SMS
        self.weak_fix = weak_fix          # some live records lack a GPS fix
        self.record_counter = 0
        self.last_checked = 0
        self.last_alarm = 0
        self.last_sms = 0
        self.last_warning = 0
        self.alarm_records = []           # records that wait for confirmation
        self.last_valid = None            # last live record with a fix
        self.generated = False            # one of a large fleet's vehicles

    @property
    def is_gprs_unit(self):
        if self.hardware is None:
            return self.objtype == "G"
        return (self.hardware % 10000) in (200, 400)

    # Position on a circular route around the object's centre.
    def position(self, t):
        lon0, lat0 = self.center
        if self.speed_kmh <= 0 or self.radius_km <= 0:
            return int(round(lon0 * 1e6)), int(round(lat0 * 1e6)), 0, 0
        seconds = (t - EPOCH_2000).total_seconds()
        circumference = 2 * math.pi * self.radius_km
        angle = (seconds * self.speed_kmh / 3600.0 / circumference
                 * 2 * math.pi + self.id)
        km_per_deg_lat = 111.32
        km_per_deg_lon = 111.32 * math.cos(math.radians(lat0))
        lon = lon0 + self.radius_km * math.cos(angle) / km_per_deg_lon
        lat = lat0 + self.radius_km * math.sin(angle) / km_per_deg_lat
        # Moving counter-clockwise: the course is the tangent direction.
        course = (math.degrees(math.atan2(math.cos(angle), -math.sin(angle)))
                  ) % 360
        return int(round(lon * 1e6)), int(round(lat * 1e6)), int(course), \
            self.speed_kmh

    def fuel(self, t):
        seconds = (t - EPOCH_2000).total_seconds()
        level = self.tank * (0.35 + 0.3 * (math.sin(seconds / 20000.0 + self.id)
                                           + 1) / 2)
        return int(level)

    def odometer(self, t):
        seconds = (t - EPOCH_2000).total_seconds()
        # A tenth of the circling distance, so the figure stays plausible.
        return 100000.0 + self.id * 1000 + seconds * self.speed_kmh / 36000.0


def make_fleet(size=0):
    """The demonstration fleet; a size above its seven objects adds
    generated vehicles up to that many objects."""
    drivers = [Driver(1, "Jan Kowalski"), Driver(2, "Anna Nowak"),
               Driver(3, "Paweł Wiśniewski"), Driver(4, "Zofia Wójcik"),
               Driver(5, "Grzegorz Żółtowski")]
    groups = [Group(1, "Ciężarowe"), Group(2, "Osobowe i busy"),
              Group(3, "Maszyny budowlane")]
    objects = [
        FleetObject(101, "Ciężarówka Łódź 1", 1200200, "G", 400, 200, 1, 1,
                    "1301200205000720081125", "EL 4521K", "+48600100101",
                    "GP120-0101", "Naczepa chłodnia", True,
                    (21.0122, 52.2297), 6.0, 70, alarms=True,
                    auto_confirm=True),
        FleetObject(102, "Ciężarówka Łódź 2", 1240200, "G", 400, 0, 1, 2,
                    "1401240205010720090312", "EL 7730P", "+48600100102",
                    "GP124-0102", "", True,
                    (20.9800, 52.2100), 4.5, 60),
        FleetObject(103, "Bus Gdańsk", 1220400, "G", 90, 0, 2, 3,
                    "1301220205000720081125", "GD 1203B", "+48600100103",
                    "SIM122-0103", "Przewóz osób", True,
                    (21.0500, 52.2500), 3.0, 45, alarms=True, weak_fix=True),
        FleetObject(104, "Dostawczak Kraków", 6100200, "G", 80, 0, 2, 4,
                    "6106100205000720100401", "KR 88120", "+48600100104",
                    "GP610-0104", "", False,
                    (21.0700, 52.1900), 2.5, 35),
        FleetObject(105, "Osobowa Warszawa", 1500100, "S", 55, 0, 2, 5,
                    "1501500205000720110215", "WX 1234A", "+48600100105",
                    "SMS150-0105", "Samochód prezesa", False,
                    (21.0000, 52.2400), 2.0, 50, sms_messages=True),
        FleetObject(106, "Koparka Żerań", 7000200, "G", 120, 0, 3, 0,
                    "7007000205000720120620", "", "+48600100106",
                    "GP700-0106", "Plac budowy Żerań", True,
                    (21.0000, 52.2900), 0.0, 0),
        FleetObject(107, "Ciągnik Poznań", None, "G", 300, 100, 3, 1,
                    "", "PO 55011", "+48600100107",
                    "X-0107", "", False,
                    (20.9500, 52.1700), 5.0, 30),
    ]
    objects += generated_vehicles(size - len(objects))
    return Fleet(objects, drivers, groups)


def generated_vehicles(count):
    """Vehicles that make a large fleet: GPRS units driving circles spread
    over the Warsaw area, ids from 1001, one in 2000 with alarms."""
    vehicles = []
    for i in range(max(count, 0)):
        id_ = 1001 + i
        lon = 20.85 + 0.30 * ((i * 37) % 1000) / 1000.0
        lat = 52.10 + 0.25 * ((i * 91) % 1000) / 1000.0
        v = FleetObject(id_, "Pojazd %d" % id_, 1200200, "G", 300, 0,
                        1 + i % 3, 1 + i % 5, "1301200205000720081125",
                        "WX %05d" % id_, "+4860%07d" % id_, "GP120-%d" % id_,
                        "", True, (lon, lat), 1.0 + (i % 5), 30 + (i % 6) * 10,
                        alarms=(i % 2000 == 0))
        v.generated = True
        vehicles.append(v)
    return vehicles


class Fleet:
    def __init__(self, objects, drivers, groups):
        self.objects = {o.id: o for o in objects}
        self.drivers = {d.id: d for d in drivers}
        self.groups = {g.id: g for g in groups}
        self.configs = {}       # object id (or "company") -> {tag: xml text}
        self.objinfo = {}       # object id -> ITEMS xml text
        self.alarm_data = {}    # record id -> dict(company, user, text, status)
        self.del_status = {}    # record id -> CALCDELETED set by a client
        self.configs[101] = {"INPUTS": (
            "<INPUTS><INPUT5>Stacyjka ciągnika</INPUT5><ON5>wł.</ON5>"
            "<OFF5>wył.</OFF5></INPUTS>")}
        # Alarm rules of one object as the server keeps them: CHECK with its
        # sections, the recipients beside it.
        self.configs[104] = {
            "CHECK": (
                "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME>"
                "<VALUE>01000800</VALUE></EVENT><SPEED><NAME>ALARM: SPEED"
                "</NAME><VALUE>90</VALUE></SPEED><POINT><NAME>Baza Kraków"
                "</NAME><X>21070000</X><Y>52190000</Y><D>-500</D></POINT>"
                "</ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME>"
                "<VALUE>02000000</VALUE></EVENT><POINT><NAME>Obszar pracy"
                "</NAME><X>21000000</X><Y>52200000</Y><D>25000</D></POINT>"
                "</WARNING><NONE></NONE></CHECK>"),
            "MESSAGING": (
                "<MESSAGING><MSG><MSGDEST>+48600100104</MSGDEST><MSGTYPE>S"
                "</MSGTYPE><ONACTION>AW</ONACTION></MSG><MSG><MSGDEST>"
                "dyspozytor_krakow@dalvostrem.example</MSGDEST><MSGTYPE>E"
                "</MSGTYPE><ONACTION>A</ONACTION></MSG></MESSAGING>"),
        }
        self._seed_alarms()

    def _seed_alarms(self):
        """The bus starts with two unconfirmed records and the car with a
        received SMS, so alarm lists and alarm states show at once."""
        start = utc_now() - _dt.timedelta(minutes=20)
        bus = self.objects[103]
        self.add_alarm_record(bus, record_id(bus, start), start,
                              KIND_TIME, STATE_ALARM | STATE_BY_INPUTS, 0x21)
        later = start + _dt.timedelta(minutes=5)
        self.add_alarm_record(bus, record_id(bus, later), later,
                              KIND_TIME, STATE_WARNING | STATE_BY_SPEED, 0)
        car = self.objects[105]
        sms_time = start + _dt.timedelta(minutes=7)
        self.add_alarm_record(car, record_id(car, sms_time), sms_time,
                              KIND_RECEIVED_SMS, 0, 0)

    def add_alarm_record(self, obj, recid, t, kind, state, inputs):
        obj.alarm_records.append({"RECID": recid, "GPSTIME": format_time(t),
                                  "SENSORBIN": inputs, "RECTYPE": kind,
                                  "RECSTATE": state})
        del obj.alarm_records[:-50]
        if state & STATE_ALARM:
            obj.last_alarm = max(obj.last_alarm, recid)
        if state & STATE_WARNING:
            obj.last_warning = max(obj.last_warning, recid)
        if kind == KIND_RECEIVED_SMS:
            obj.last_sms = max(obj.last_sms, recid)

    def pending_alarm_records(self, obj):
        return [r for r in obj.alarm_records if r["RECID"] > obj.last_checked]

    def has_unconfirmed(self, obj):
        return obj.last_checked < max(obj.last_alarm, obj.last_sms,
                                      obj.last_warning)

    # ------------------------------------------------------------ records

    def record(self, obj, t, recid, number, kind=KIND_TIME, state=0,
               inputs=None, fix=True, message=""):
        """One record as a dict of the record's element names."""
        lon, lat, course, speed = obj.position(t)
        if inputs is None:
            inputs = INPUT_IGNITION | (INPUT_ENGINE if speed else 0)
        fuel = obj.fuel(t)
        rec = {
            "_time": t,
            "RECID": recid, "OBJID": obj.id, "RECTIME": format_time(t),
            "RECNUMBER": number, "USERDELETED": 0, "RECDELETED": 0,
            "RECTYPE": kind, "RECSTATE": state,
            "SENSORFUEL": fuel, "SENSORSUPPFUEL": obj.supp_tank // 2,
            "SENSORTEMP": 4 if obj.id == 101 else -128,
            "SENSORROTA": 1400 if speed else 0, "SENSORBIN": inputs,
            "SENSORANALOG": 512, "SENSORACC": 24 if obj.tank > 100 else 12,
            "GPSTIME": format_time(t), "GPSSATNUM": 9 if fix else 0,
            "GPSDIR": course, "GPSSPEED": speed,
            "GPSSTATUS": 3 if fix else 1,
            "GPSLONGITUDE": lon, "GPSLATITUDE": lat, "GPSALTITUDE": 110,
            "DRIVERKEY": obj.driver * 1111, "DRIVERID": obj.driver,
            "CANODOMETER": int(obj.odometer(t)), "CANSPEED": speed,
            "CANFUEL": fuel,
            "CALCFUEL": float(fuel + obj.supp_tank // 2),
            "CALCDIST": speed * 2.0 / 60.0,
            "CALCFILLING": 0.0, "CALCODOMETER": round(obj.odometer(t), 1),
            "CALCDELETED": self.del_status.get(recid, DELETED_OK),
            "POINTID": 0, "MSGDATA": message,
        }
        return rec

    def next_live_record(self, obj, t):
        """The next record the unit reports now; updates the alarm state."""
        obj.record_counter += 1
        k = obj.record_counter
        recid = live_record_id(obj, t)
        kind, state, inputs, message, fix = KIND_TIME, 0, None, "", True
        if obj.alarms and k % 30 == 5:
            kind, state = KIND_EVENT, STATE_ALARM | STATE_BY_INPUTS
            inputs = 0x1 | INPUT_IGNITION
        elif obj.alarms and k % 30 == 20:
            state = STATE_WARNING | STATE_BY_SPEED
        elif obj.sms_messages and k % 30 == 10:
            kind, message = KIND_RECEIVED_SMS, "Zażółć gęślą jaźń <ok> & koniec"
        if obj.weak_fix and k % 6 == 0:
            fix = False
        rec = self.record(obj, t, recid, k, kind, state, inputs, fix, message)
        if state or kind == KIND_RECEIVED_SMS:
            self.add_alarm_record(obj, recid, t, kind, state,
                                  rec["SENSORBIN"])
        if fix:
            obj.last_valid = rec
        return rec

    def history_records(self, obj, start, end):
        """Records of a period: one every 2 minutes (wider for long periods,
        at most 20000), a GPRS session opened and closed around them, a
        30-minute silence in the middle, one alarm and one record the server
        judged wrong."""
        if end <= start:
            return []
        span = (end - start).total_seconds()
        step = max(120, int(math.ceil(span / 20000.0)))
        times = []
        t = start
        while t <= end:
            times.append(t)
            t += _dt.timedelta(seconds=step)
        gap_from = len(times) // 2
        gap = int(1800 / step) + 1 if len(times) > 10 else 0
        records = []
        for i, t in enumerate(times):
            if gap and gap_from <= i < gap_from + gap:
                continue
            recid = record_id(obj, t)
            kind, state = KIND_TIME, 0
            if i == 0:
                kind = KIND_GPRS_OPEN
            elif i == len(times) - 1 and len(times) > 1:
                kind = KIND_GPRS_CLOSE
            elif i == 3:
                kind, state = KIND_EVENT, STATE_ALARM | STATE_BY_INPUTS
            rec = self.record(obj, t, recid, i + 1, kind, state)
            if i == 5 and recid not in self.del_status:
                rec["CALCDELETED"] = DELETED_SPEED
            records.append(rec)
        return records

    def trip_segments(self, obj, start, end):
        """Hour by hour: by day a 40-minute trip and a 20-minute stop, by
        night (20:00 to 06:00) a stop; the third trip of a day fills the
        tank."""
        segments = []
        hour = start.replace(minute=0, second=0, microsecond=0)
        n = 0
        while hour < end and n < 5000:
            next_hour = hour + _dt.timedelta(hours=1)
            if 6 <= hour.hour < 20:
                trip_end = hour + _dt.timedelta(minutes=40)
                if trip_end > start:
                    filled = 120.0 if hour.hour == 8 else 0.0
                    segments.append(self._segment(obj, hour, trip_end, True,
                                                  filled, n))
                if trip_end < end and next_hour > start:
                    segments.append(self._segment(obj, trip_end, next_hour,
                                                  False, 0.0, n))
            elif next_hour > start:
                segments.append(self._segment(obj, hour, next_hour, False,
                                              0.0, n))
            hour = next_hour
            n += 1
        return segments

    def _segment(self, obj, t0, t1, driving, filled, n):
        lon0, lat0, _, _ = obj.position(t0)
        lon1, lat1, _, _ = obj.position(t1)
        hours = (t1 - t0).total_seconds() / 3600.0
        distance = obj.speed_kmh * hours if driving else 0.0
        inputs = (INPUT_ENGINE | INPUT_IGNITION) if driving and obj.speed_kmh \
            else 0
        places = PLACES[(obj.id + n) % len(PLACES)], \
            PLACES[(obj.id + n + 1) % len(PLACES)]
        return {
            "ID1": n, "ID2": obj.id, "OBJID": obj.id,
            "START": t0, "START_LON": lon0, "START_LAT": lat0,
            "START_FUEL": float(obj.fuel(t0)), "END": t1,
            "END_LON": lon1, "END_LAT": lat1, "END_FUEL": float(obj.fuel(t1)),
            "DISTANCE": distance,
            "DRIVE_SECONDS": int((t1 - t0).total_seconds()) if inputs else 0,
            "FILLED": filled, "DRAINED": 0.0, "INPUTS": inputs,
            "DRIVERID": obj.driver, "STATE": 0,
            "START_PLACE": places[0],
            "END_PLACE": places[1] if driving else places[0],
        }


PLACES = ["Warszawa, Marszałkowska", "Łódź, Piotrkowska",
          "Gdańsk, Długi Targ", "Kraków, Floriańska", "Poznań, Św. Marcin",
          "Warszawa, Żerań", "Piaseczno, Puławska", "Błonie, Grodziska"]


def record_id(obj, t):
    """Record ids grow with time (and are above 2^31 for every object)."""
    return obj.id * 10 ** 13 + int((t - EPOCH_2000).total_seconds()) * 1000


def live_record_id(obj, t):
    return obj.id * 10 ** 13 + int((t - EPOCH_2000).total_seconds() * 1000)


# ---------------------------------------------------------------- encoders

_RECORD_FIELDS_INT = ("RECID", "OBJID", "RECNUMBER", "USERDELETED", "RECDELETED",
                      "RECTYPE", "RECSTATE", "SENSORFUEL", "SENSORSUPPFUEL",
                      "SENSORTEMP", "SENSORROTA", "SENSORBIN", "SENSORANALOG",
                      "SENSORACC", "GPSSATNUM", "GPSDIR", "GPSSPEED",
                      "GPSSTATUS", "GPSLONGITUDE", "GPSLATITUDE", "GPSALTITUDE",
                      "DRIVERKEY", "DRIVERID", "CANODOMETER", "CANSPEED",
                      "CANFUEL", "CALCDELETED", "POINTID")
_RECORD_ORDER = ("RECID", "OBJID", "RECTIME", "RECNUMBER", "USERDELETED",
                 "RECDELETED", "RECTYPE", "RECSTATE", "SENSORFUEL",
                 "SENSORSUPPFUEL", "SENSORTEMP", "SENSORROTA", "SENSORBIN",
                 "SENSORANALOG", "SENSORACC", "GPSTIME", "GPSSATNUM", "GPSDIR",
                 "GPSSPEED", "GPSSTATUS", "GPSLONGITUDE", "GPSLATITUDE",
                 "GPSALTITUDE", "DRIVERKEY", "DRIVERID", "CANODOMETER",
                 "CANSPEED", "CANFUEL", "CALCFUEL", "CALCDIST", "CALCFILLING",
                 "CALCODOMETER", "CALCDELETED", "POINTID", "MSGDATA")


def record_xml(rec, root="REC_DATA"):
    parts = []
    for name in _RECORD_ORDER:
        value = rec[name]
        if name == "MSGDATA" and not value:
            continue
        if isinstance(value, float):
            value = "%.2f" % value
        parts.append(element(name, value))
    return "<%s>%s</%s>" % (root, "".join(parts), root)


def record_block(rec):
    return RECORD_BLOCK.pack(
        rec["RECID"], rec["OBJID"], day_count(rec["_time"]),
        rec["RECNUMBER"], rec["USERDELETED"], rec["RECTYPE"], rec["RECSTATE"],
        rec["SENSORFUEL"], rec["SENSORSUPPFUEL"], rec["SENSORTEMP"],
        rec["SENSORROTA"], rec["SENSORBIN"], rec["SENSORANALOG"],
        rec["SENSORACC"], day_count(rec["_time"]),
        rec["GPSSATNUM"], rec["GPSDIR"], rec["GPSSPEED"], rec["GPSSTATUS"],
        rec["GPSLONGITUDE"], rec["GPSLATITUDE"], rec["GPSALTITUDE"],
        rec["DRIVERKEY"], rec["DRIVERID"], rec["CANODOMETER"],
        rec["CANSPEED"], rec["CANFUEL"], rec["CALCFUEL"], rec["CALCDIST"],
        rec["CALCFILLING"], rec["CALCODOMETER"], rec["CALCDELETED"])


def trip_block(seg):
    fixed = TRIP_BLOCK.pack(
        seg["ID1"], seg["ID2"], seg["OBJID"], day_count(seg["START"]),
        seg["START_LON"], seg["START_LAT"], seg["START_FUEL"],
        day_count(seg["END"]), seg["END_LON"], seg["END_LAT"],
        seg["END_FUEL"], seg["DISTANCE"], seg["DRIVE_SECONDS"],
        seg["FILLED"], seg["DRAINED"], seg["INPUTS"], seg["DRIVERID"],
        seg["STATE"])
    return (fixed + seg["START_PLACE"].encode("utf-8") + b"\0"
            + seg["END_PLACE"].encode("utf-8") + b"\0")


def object_row(obj, fleet):
    pairs = [("OBJID", obj.id), ("OBJNAME", obj.name), ("OBJTANK", obj.tank),
             ("OBJSUPPTANK", obj.supp_tank), ("OBJPERIOD", 60),
             ("OBJHARDWARE", "" if obj.hardware is None else obj.hardware),
             ("OBJTYPE", obj.objtype), ("GROUPID", obj.group),
             ("OBJVERSION", obj.version), ("OBJEXTNAME", obj.ext_name),
             ("HARDWARECONFIG", "%04X00000000000000%06X" % (obj.id, obj.tank))]
    return "<ROW>%s</ROW>" % elements(pairs)


def object_list_xml(fleet, objects):
    return "<OBJ>%s</OBJ>" % "".join(object_row(o, fleet) for o in objects)


def driver_list_xml(fleet):
    rows = "".join("<ROW>%s</ROW>" % elements([("DRIVERID", d.id),
                                                 ("DRIVERNAME", d.name)])
                   for d in fleet.drivers.values())
    return "<DRIVER>%s</DRIVER>" % rows


def group_list_xml(fleet):
    rows = "".join("<ROW>%s</ROW>" % elements([("GROUPID", g.id),
                                                 ("GROUPNAME", g.name)])
                   for g in fleet.groups.values())
    return "<GROUP>%s</GROUP>" % rows


def subscribe_row(fleet, obj, rec):
    valid = rec if rec["GPSSTATUS"] >= 2 else obj.last_valid
    valid_xml = record_xml(valid, "LAST_VALID_POS_REC_DATA") if valid else \
        "<LAST_VALID_POS_REC_DATA></LAST_VALID_POS_REC_DATA>"
    return ("<ROW>" + element("OBJID", obj.id) + record_xml(rec) + valid_xml
            + elements([("LASTCHECKEDREC", obj.last_checked),
                        ("LASTALARMREC", obj.last_alarm),
                        ("LASTSMSREC", obj.last_sms),
                        ("LASTWARNINGREC", obj.last_warning),
                        ("GPRS", 1 if obj.gprs else 0),
                        ("OBJHARDWARE",
                         "" if obj.hardware is None else obj.hardware),
                        ("OBJTYPE", obj.objtype), ("OBJNAME", obj.name),
                        ("OBJVERSION", obj.version)])
            + "</ROW>")


def object_data_xml(fleet, obj):
    group = fleet.groups.get(obj.group)
    pairs = [("OBJID", obj.id), ("OBJNAME", obj.name),
             ("OBJSERIAL", obj.serial),
             ("GROUPNAME", group.name if group else ""),
             ("OBJNOTE", obj.note), ("OBJVERSION", obj.version),
             ("OBJPHONE", obj.phone),
             ("OBJTYPE", "S" if not obj.is_gprs_unit else "G"),
             ("OBJTANK", obj.tank), ("OBJSUPPTANK", obj.supp_tank),
             ("OBJHARDWARE", "" if obj.hardware is None else obj.hardware)]
    return "<OBJDATA><ROW>%s</ROW></OBJDATA>" % elements(pairs)


def alarm_list_xml(fleet, obj):
    rows = "".join("<ROW>%s</ROW>" % elements(
        [(k, r[k]) for k in ("RECID", "GPSTIME", "SENSORBIN", "RECTYPE",
                             "RECSTATE")])
        for r in fleet.pending_alarm_records(obj))
    return "<ALARMLIST>%s</ALARMLIST>" % rows


def default_objinfo_items(obj):
    driver = obj.driver
    return "<ITEMS>%s</ITEMS>" % elements([
        ("OBJNAME", obj.name), ("OBJNOTE", obj.note), ("OBJPHONE", obj.phone),
        ("DRIVERID", driver), ("SERVICEDATE", "2024/06/30")])


OBJINFO_FORM = (
    "<FORM><CAPTION>Dane obiektu</CAPTION><BUTTONS>2</BUTTONS>"
    "<LABEL><NAME>LName</NAME><LEFT>10</LEFT><TOP>12</TOP><WIDTH>120</WIDTH>"
    "<HEIGHT>13</HEIGHT><CAPTION>Nazwa:</CAPTION></LABEL>"
    "<EDIT><NAME>OBJNAME</NAME><LEFT>140</LEFT><TOP>8</TOP><WIDTH>220</WIDTH>"
    "<HEIGHT>21</HEIGHT></EDIT>"
    "<LABEL><NAME>LPhone</NAME><LEFT>10</LEFT><TOP>44</TOP><WIDTH>120</WIDTH>"
    "<HEIGHT>13</HEIGHT><CAPTION>Telefon:</CAPTION></LABEL>"
    "<EDIT><NAME>OBJPHONE</NAME><LEFT>140</LEFT><TOP>40</TOP><WIDTH>220</WIDTH>"
    "<HEIGHT>21</HEIGHT></EDIT>"
    "<LABEL><NAME>LNote</NAME><LEFT>10</LEFT><TOP>76</TOP><WIDTH>120</WIDTH>"
    "<HEIGHT>13</HEIGHT><CAPTION>Uwagi:</CAPTION></LABEL>"
    "<MEMO><NAME>OBJNOTE</NAME><LEFT>140</LEFT><TOP>72</TOP><WIDTH>220</WIDTH>"
    "<HEIGHT>60</HEIGHT></MEMO>"
    "<LABEL><NAME>LService</NAME><LEFT>10</LEFT><TOP>146</TOP><WIDTH>120</WIDTH>"
    "<HEIGHT>13</HEIGHT><CAPTION>Przegląd:</CAPTION></LABEL>"
    "<DATETIMEPICKER><NAME>SERVICEDATE</NAME><LEFT>140</LEFT><TOP>142</TOP>"
    "<WIDTH>120</WIDTH><HEIGHT>21</HEIGHT></DATETIMEPICKER>"
    "</FORM>")


def window_html(now):
    page = ("<html><head><meta charset=\"utf-8\"><title>Komunikat</title>"
            "</head><body><h2>Komunikat serwera</h2><p>Przegląd techniczny "
            "serwera o %s. Połączenie może zostać na chwilę przerwane.</p>"
            "</body></html>" % format_time(now))
    return "<WINDOW><HTML>%s</HTML></WINDOW>" % page.encode("utf-8").hex().upper()


# ---------------------------------------------------------------- reports

def own_input_names(fleet, object_id):
    """The vehicle's own input names from its stored input configuration, as
    the general report carries them: INPUTS with the INPUTn that have a
    name; empty when it has none."""
    stored = fleet.configs.get(object_id, {}).get("INPUTS")
    if not stored:
        return ""
    try:
        root = _ET.fromstring(stored)
    except _ET.ParseError:
        return ""
    names = [(c.tag, c.text.strip()) for c in root
             if c.tag.startswith("INPUT") and c.tag[5:].isdigit()
             and c.text and c.text.strip()]
    return "<INPUTS>%s</INPUTS>" % elements(names) if names else ""


def report_xml(fleet, report_type, object_ids, driver_ids, start, end,
               private=None):
    """A plausible answer of every report type, computed from the same trips
    that TRACKDATA returns. private: the RPTD settings of a PRIVATE request
    (dict of START, STOP, PDH, CORECTION and the list D of day numbers),
    which the answer repeats as the report's settings."""
    objects = [fleet.objects[i] for i in object_ids if i in fleet.objects]
    period = element("FROM", format_time(start)) + element("TO",
                                                           format_time(end))

    def totals(obj):
        segs = fleet.trip_segments(obj, start, end)
        dist = sum(s["DISTANCE"] for s in segs)
        work = sum(s["DRIVE_SECONDS"] for s in segs)
        filled = sum(s["FILLED"] for s in segs)
        return segs, dist, work, filled

    def hms(seconds):
        return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60,
                                 seconds % 60)

    rows = []
    if report_type == "GENERAL":
        for o in objects:
            segs, dist, work, filled = totals(o)
            pairs = [("CAR_NAME", o.name), ("DISTANCE", "%.1f" % dist),
                     ("WORKING_TIME", hms(work)),
                     ("FILLINGS", "%.1f" % filled), ("EMPTINGS", "0.0"),
                     ("START_FUEL", o.fuel(start)), ("STOP_FUEL", o.fuel(end)),
                     ("FUEL_USAGE", "%.1f" % (dist * 0.3)),
                     ("FUEL_AVG_USAGE", "30.0")]
            for n in range(16):
                on = n in (5, 6)
                pairs.append(("DISTANCE_INPUT%d" % n,
                              "%.1f" % (dist if on else 0.0)))
                pairs.append(("WORKINGTIME_INPUT%d" % n, work if on else 0))
            rows.append("<CAR>%s%s</CAR>" % (elements(pairs),
                                             own_input_names(fleet, o.id)))
        return "<REPORT>%s</REPORT>" % "".join(rows)
    if report_type == "DRIVERS":
        for d in driver_ids:
            driver = fleet.drivers.get(d)
            cars = [o for o in fleet.objects.values() if o.driver == d]
            car_xml, total_d, total_w = "", 0.0, 0
            for o in cars:
                _, dist, work, _ = totals(o)
                total_d += dist
                total_w += work
                car_xml += "<CAR>%s</CAR>" % elements([
                    ("CAR_NAME", o.name), ("DISTANCE", "%.1f" % dist),
                    ("WORKING_TIME", hms(work)), ("FUEL_AVG_USAGE", "30.0"),
                    ("FUEL_USAGE", "%.1f" % (dist * 0.3))])
            rows.append("<ROW>%s%s</ROW>" % (elements([
                ("DRIVER_NAME", driver.name if driver else "ID-%d" % d),
                ("DISTANCE", "%.1f" % total_d),
                ("WORKING_TIME", hms(total_w))]), car_xml))
        return "<REPORT>%s</REPORT>" % "".join(rows)
    if report_type == "DAYS":
        for o in objects:
            days = ""
            day = start.replace(hour=0, minute=0, second=0, microsecond=0)
            while day < end and len(days) < 200000:
                nxt = day + _dt.timedelta(days=1)
                _, dist, work, filled = totals_for(fleet, o, max(day, start),
                                                   min(nxt, end))
                lon0, lat0, _, _ = o.position(day)
                lon1, lat1, _, _ = o.position(nxt)
                days += "<DAY>%s</DAY>" % elements([
                    ("D", day.strftime("%Y/%m/%d")), ("START", "06:00:00"),
                    ("STOP", "18:00:00"), ("DISTANCE", "%.1f" % dist),
                    ("WORKINGTIME", hms(work)), ("PR_DISTANCE", "0.0"),
                    ("OUT_DISTANCE", "0.0"), ("FILLINGS", "%.1f" % filled),
                    ("EMPTINGS", "0.0"),
                    ("STARTPOS", "%.6f %.6f" % (lon0 / 1e6, lat0 / 1e6)),
                    ("STOPPOS", "%.6f %.6f" % (lon1 / 1e6, lat1 / 1e6))])
                day = nxt
            rows.append("<ROW>%s%s</ROW>" % (element("CAR_NAME", o.name), days))
        return "<REPORT>%s%s</REPORT>" % (period, "".join(rows))
    if report_type == "FILLINGS":
        for o in objects:
            fills = "".join("<FILLING>%s</FILLING>" % elements([
                ("START", format_time(s["START"])), ("PLACE", s["START_PLACE"]),
                ("FILLING", "%.1f" % s["FILLED"]), ("EMPTING", "0.0")])
                for s in fleet.trip_segments(o, start, end) if s["FILLED"])
            rows.append("<ROW>%s%s</ROW>" % (element("CAR_NAME", o.name), fills))
        return "<REPORT>%s%s</REPORT>" % (period, "".join(rows))
    if report_type in ("POINT_WARNINGS", "SPEED_WARNINGS"):
        for o in objects:
            t = start + _dt.timedelta(hours=1)
            if report_type == "POINT_WARNINGS":
                events = "".join("<EVENT>%s</EVENT>" % elements([
                    ("EVENTTIME", format_time(t)), ("EVENTNAME", PLACES[o.id % 8]),
                    ("EVENTDIST", d)]) for d in ("-0.2", "0.4"))
            else:
                events = "<EVENT>%s</EVENT>" % elements([
                    ("EVENTTIME", format_time(t)),
                    ("EVENTSPEED", o.speed_kmh + 25)])
            rows.append("<ROW>%s%s</ROW>" % (element("CAR_NAME", o.name),
                                             events if t < end else ""))
        return "<REPORT>%s%s</REPORT>" % (period, "".join(rows))
    if report_type == "PRIVATE":
        for o in objects:
            _, dist, work, _ = totals(o)
            rows.append("<ROW>%s</ROW>" % elements([
                ("CAR_NAME", o.name), ("DISTANCE", "%.1f" % dist),
                ("WORKING_TIME", hms(work)),
                ("P_DISTANCE", "%.1f" % (dist / 4)),
                ("P_WORKING_TIME", hms(work // 4))]))
        p = private or {"START": 7, "STOP": 17, "PDH": 0, "CORECTION": 0,
                        "D": []}
        # The morning hour at which private time stops is the work start.
        extra = elements([("STOP_TIME", p["START"]), ("START_TIME", p["STOP"]),
                          ("TIME_CORRECTION", p["CORECTION"]),
                          ("PDH", p["PDH"])])
        days = "".join(element("DAY", (DAY_ZERO + _dt.timedelta(days=d))
                                .strftime("%Y-%m-%d")) for d in p["D"])
        return "<REPORT>%s%s<PRIVATE_DAYS>%s</PRIVATE_DAYS>%s</REPORT>" % (
            period, extra, days, "".join(rows))
    if report_type == "VEHICLES":
        for o in objects:
            rows.append("<ROW>%s</ROW>" % elements([
                ("OBJNAME", o.name),
                ("OBJHARDWARE", "" if o.hardware is None else o.hardware),
                ("OBJSERIAL", o.serial), ("OBJVERSION", o.version)]))
        return "<REPORT>%s</REPORT>" % "".join(rows)
    return "<REPORT></REPORT>"


DAY_ZERO = _dt.datetime(1899, 12, 30)  # day 0 of the client's day numbers


def totals_for(fleet, obj, start, end):
    segs = fleet.trip_segments(obj, start, end)
    return (segs, sum(s["DISTANCE"] for s in segs),
            sum(s["DRIVE_SECONDS"] for s in segs),
            sum(s["FILLED"] for s in segs))
