"""Server side of the monitoring protocol's byte layers.

Three layers, each working on plain bytes and never on a socket:

* frames: every packet travels as 7E FF <packet> <checksum> 7E, with the
  bytes 00-1F, 7D and 7E of the middle part escaped as 7D (b ^ 0x20); the
  checksum makes the 8-bit sum of FF, the packet and itself zero.  Runs of
  7E (keep-alive) between frames carry nothing.
* packets: a 12-byte little-endian header (type, reserved, answer counter,
  part index, total length, part count) and a payload; long messages may be
  cut into parts that the receiver joins again.
* device-command records: the little-endian record that travels as hex text
  inside SENDCOMMAND.

This module is written on its own, without looking at the client's codec, so
that a misreading of the protocol is not shared by both ends.
"""

import re
import struct

FLAG = 0x7E
ESCAPE = 0x7D
START_MARK = 0xFF
KEEP_ALIVE = bytes([FLAG] * 4)

HEADER = struct.Struct("<BBHHIH")
HEADER_SIZE = HEADER.size  # 12


# ---------------------------------------------------------------- frames

def _needs_escape(b):
    return b < 0x20 or b == ESCAPE or b == FLAG


def _put(out, b):
    if _needs_escape(b):
        out.append(ESCAPE)
        out.append(b ^ 0x20)
    else:
        out.append(b)


def frame_checksum(packet):
    return (256 - ((START_MARK + sum(packet)) & 0xFF)) & 0xFF


# The bytes _put escapes, found a run at a time (a large fleet's pushes are
# thousands of frames a second).
_ESCAPED = re.compile(rb"[\x00-\x1f\x7d\x7e]")


def _escape(match):
    return bytes((ESCAPE, match.group()[0] ^ 0x20))


def encode_frame(packet, damage_checksum=False):
    """Frames one packet.  With damage_checksum the checksum byte is off by
    one, so a correct receiver must drop the frame."""
    out = bytearray([FLAG])
    _put(out, START_MARK)
    out += _ESCAPED.sub(_escape, bytes(packet))
    chk = frame_checksum(packet)
    if damage_checksum:
        chk = (chk + 1) & 0xFF
    _put(out, chk)
    out.append(FLAG)
    return bytes(out)


class FrameDecoder:
    """Byte-at-a-time frame receiver.

    States: HUNTING (ignore everything until a flag), OPEN (flag seen, no
    frame byte yet), INSIDE (at least one byte stored), DONE (the previous
    byte completed a frame; the next byte starts afresh as if after a flag).
    """

    HUNTING, OPEN, INSIDE, DONE = range(4)
    STATE_NAMES = ("HUNTING", "OPEN", "INSIDE", "DONE")

    def __init__(self):
        self.reset()
        self.bad_frames = 0

    def reset(self):
        self.state = self.HUNTING
        self.buf = bytearray()
        self.mask = 0

    def put(self, b):
        """Feeds one byte; returns the packet (bytes) when this byte closed a
        frame with a good checksum, else None."""
        if self.state == self.DONE:
            self.buf = bytearray()
            self.mask = 0
            self.state = self.OPEN
        if b == FLAG:
            if self.state == self.INSIDE and len(self.buf) >= 3:
                if sum(self.buf) & 0xFF == 0:
                    packet = bytes(self.buf[1:-1])
                    self.state = self.DONE
                    return packet
                self.bad_frames += 1
                self.buf = bytearray()
                self.mask = 0
                self.state = self.HUNTING
                return None
            # Opening flag, repeated flag, keep-alive, or a frame too short
            # to hold start mark and checksum: start over after this flag.
            self.buf = bytearray()
            self.mask = 0
            self.state = self.OPEN
            return None
        if self.state == self.HUNTING:
            return None
        if b == ESCAPE:
            self.mask = 0x20
            return None
        self.buf.append(b ^ self.mask)
        self.mask = 0
        self.state = self.INSIDE
        return None

    def feed(self, data):
        """Feeds a chunk; returns the list of packets it completed."""
        packets = []
        for b in data:
            p = self.put(b)
            if p is not None:
                packets.append(p)
        return packets


# ---------------------------------------------------------------- packets

class PacketHeader:
    __slots__ = ("type", "reserved", "counter", "part_index", "total_length",
                 "part_count")

    def __init__(self, type_, counter=0, part_index=0, total_length=0,
                 part_count=1, reserved=0):
        self.type = type_
        self.reserved = reserved
        self.counter = counter
        self.part_index = part_index
        self.total_length = total_length
        self.part_count = part_count

    def pack(self):
        return HEADER.pack(self.type, self.reserved, self.counter & 0xFFFF,
                           self.part_index, self.total_length, self.part_count)

    @classmethod
    def unpack(cls, data):
        t, r, c, idx, total, count = HEADER.unpack_from(data, 0)
        return cls(t, c, idx, total, count, r)

    def __repr__(self):
        return ("PacketHeader(type=%d, counter=%d, part=%d/%d, total=%d)"
                % (self.type, self.counter, self.part_index, self.part_count,
                   self.total_length))


def build_packets(msg_type, counter, payload, part_size=None):
    """Cuts one message into packets.

    Without part_size the message is one packet with part count 1.  With a
    part size the payload is cut into ceil(n / part_size) parts, each header
    carrying its index, the whole payload length and the part count; an
    empty payload still gives one packet, with part count 0.
    """
    payload = bytes(payload)
    n = len(payload)
    if not part_size or part_size <= 0:
        return [PacketHeader(msg_type, counter, 0, n, 1).pack() + payload]
    count = (n + part_size - 1) // part_size
    if count == 0:
        return [PacketHeader(msg_type, counter, 0, 0, 0).pack()]
    packets = []
    for i in range(count):
        share = payload[i * part_size:(i + 1) * part_size]
        packets.append(PacketHeader(msg_type, counter, i, n, count).pack()
                       + share)
    return packets


def cut_packets(msg_type, counter, payload, part_size, short_by):
    """The packets of a message that comes short_by bytes short of what its
    header announces: its last short_by bytes are left out (a shorter
    payload is sent whole, announced as short_by bytes longer), and every
    packet, each part of a split one too, announces the whole length."""
    payload = bytes(payload)
    carried = payload[:max(0, len(payload) - short_by)]
    announced = len(carried) + short_by
    packets = []
    for packet in build_packets(msg_type, counter, carried, part_size):
        header = PacketHeader.unpack(packet)
        header.total_length = announced
        packets.append(header.pack() + packet[HEADER_SIZE:])
    return packets


def message_payload(message):
    """The payload of a whole message: as many bytes after the header as its
    total length says, cut to the bytes actually present."""
    if len(message) < HEADER_SIZE:
        return b""
    total = HEADER.unpack_from(message, 0)[4]
    return bytes(message[HEADER_SIZE:HEADER_SIZE + total])


class Reassembler:
    """Joins received packets into whole messages.

    Part count 0 with index 0, or part count 1: the packet is a message.
    Otherwise index 0 starts a message (its header is kept), any other index
    appends its payload, and once part count = parts after the first + 1 the
    joined message is delivered with its header rewritten to part index 1,
    part count 1 and the joined payload length.  Parts are joined in arrival
    order; their indexes are not checked.  Parts that arrive before any
    first part have no header to join to and are dropped.
    """

    def __init__(self):
        self.reset()

    def reset(self):
        self.buf = None
        self.parts_after_first = 0

    def put(self, packet):
        """Returns the completed message (bytes) or None."""
        if len(packet) < HEADER_SIZE:
            return None
        h = PacketHeader.unpack(packet)
        if h.part_count == 0 and h.part_index == 0:
            return bytes(packet)
        if h.part_count == 1:
            return bytes(packet)
        if h.part_index == 0:
            self.parts_after_first = 0
            self.buf = bytearray(packet)
        elif self.buf is None:
            return None
        else:
            self.parts_after_first += 1
            self.buf += packet[HEADER_SIZE:]
        if h.part_count == self.parts_after_first + 1:
            first = PacketHeader.unpack(self.buf)
            first.part_index = 1
            first.total_length = len(self.buf) - HEADER_SIZE
            first.part_count = 1
            self.buf[0:HEADER_SIZE] = first.pack()
            message = bytes(self.buf)
            self.reset()
            return message
        return None


# ---------------------------------------------------------------- device commands

COMMAND_TEXT = 11
COMMAND_READ_RECORDER = 20
CHANNEL_SMS = 0
CHANNEL_GPRS = 1

_COMMAND_HEAD = struct.Struct("<iii")


def encode_command(kind, channel=CHANNEL_SMS, text=b""):
    """Builds a device-command record: size, channel, kind, and for a text
    command the text bytes followed by one NUL."""
    if kind == COMMAND_TEXT:
        body = bytes(text) + b"\0"
    else:
        body = b""
    size = _COMMAND_HEAD.size + len(body)
    return _COMMAND_HEAD.pack(size, channel, kind) + body


def decode_command(hex_text):
    """Reads the hex text of a device-command record.

    Returns a dict with size, channel, kind and text (bytes, without its NUL;
    None for kinds without text).  Raises ValueError for text that is not
    hex, a record shorter than its fixed part, a size field that does not
    match the bytes, or a text command whose text is not NUL-terminated.
    """
    try:
        raw = bytes.fromhex(hex_text.strip())
    except ValueError:
        raise ValueError("command record is not hexadecimal text")
    if len(raw) < _COMMAND_HEAD.size:
        raise ValueError("command record shorter than 12 bytes")
    size, channel, kind = _COMMAND_HEAD.unpack_from(raw, 0)
    if size != len(raw):
        raise ValueError("command record size field %d, but %d bytes"
                         % (size, len(raw)))
    text = None
    if kind == COMMAND_TEXT:
        tail = raw[_COMMAND_HEAD.size:]
        if not tail.endswith(b"\0"):
            raise ValueError("text command without its closing NUL")
        text = tail[:-1]
    return {"size": size, "channel": channel, "kind": kind, "text": text}
