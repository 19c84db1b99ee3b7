"""Byte-level tests of the fake server's codec: frames, packets and
device-command records, with the protocol's reference byte vectors."""

import os
import random
import sys
import unittest

_SOURCE = os.environ.get("ORVEL_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(_SOURCE, "tools", "fake_server"))

import wire  # noqa: E402


def h(text):
    return bytes.fromhex(text)


class FrameEncodingTest(unittest.TestCase):
    def test_reference_frames(self):
        cases = [
            ("empty packet, stuffed checksum 01", b"", "7E FF 7D 21 7E"),
            ("flag byte in the packet", h("7E"), "7E FF 7D 5E 83 7E"),
            ("checksum 00 is stuffed", h("01"), "7E FF 7D 21 7D 20 7E"),
            ("bare request header", h("020005000000000000000100"),
             "7E FF 7D 22 7D 20 7D 25 7D 20 7D 20 7D 20 7D 20 7D 20 7D 20 "
             "7D 20 7D 21 7D 20 F9 7E"),
        ]
        for legend, packet, frame in cases:
            with self.subTest(legend):
                self.assertEqual(wire.encode_frame(packet), h(frame))

    def test_stuffing_of_each_byte_class(self):
        # Only 00-1F, 7D and 7E are escaped; 20-7C and 7F-FF pass unchanged.
        for b in range(256):
            framed = wire.encode_frame(bytes([b]))
            middle = framed[2:-2]  # drop flag + start mark, checksum + flag
            if b < 0x20 or b in (0x7D, 0x7E):
                self.assertEqual(middle[:2], bytes([0x7D, b ^ 0x20]), hex(b))
            else:
                self.assertEqual(middle[:1], bytes([b]), hex(b))

    def test_damaged_checksum_is_refused(self):
        d = wire.FrameDecoder()
        self.assertEqual(d.feed(wire.encode_frame(b"abc", True)), [])
        self.assertEqual(d.bad_frames, 1)


class FrameDecodingTest(unittest.TestCase):
    def decoder_in(self, state):
        d = wire.FrameDecoder()
        if state == "OPEN":
            d.feed(h("7E"))
        elif state == "DONE":
            d.feed(wire.encode_frame(b"xyz"))
        self.assertEqual(d.STATE_NAMES[d.state], state)
        return d

    def test_keep_alive_delivers_nothing(self):
        for state in ("HUNTING", "OPEN", "DONE"):
            with self.subTest(state):
                d = self.decoder_in(state)
                self.assertEqual(d.feed(wire.KEEP_ALIVE), [])
                self.assertEqual(d.state, d.OPEN)
                self.assertEqual(len(d.buf), 0)

    def test_round_trip_of_every_byte_value(self):
        rng = random.Random(7)
        packets = [bytes(range(256)), b"\x00", h("7D7E7D7E"), bytes(1000),
                   bytes(rng.randrange(256) for _ in range(3000))]
        d = wire.FrameDecoder()
        stream = b"".join(wire.encode_frame(p) for p in packets)
        self.assertEqual(d.feed(stream), packets)

    def test_frames_split_at_every_byte_boundary(self):
        stream = wire.encode_frame(b"\x00\x7e\x7d\x01") + \
            wire.encode_frame(b"second")
        for cut in range(1, len(stream)):
            d = wire.FrameDecoder()
            got = d.feed(stream[:cut]) + d.feed(stream[cut:])
            self.assertEqual(got, [b"\x00\x7e\x7d\x01", b"second"], cut)

    def test_frame_sharing_the_closing_flag_of_the_previous_one(self):
        first = wire.encode_frame(b"one")
        second = wire.encode_frame(b"two")[1:]  # no opening flag of its own
        d = wire.FrameDecoder()
        self.assertEqual(d.feed(first + second), [b"one", b"two"])

    def test_any_single_byte_change_loses_only_that_frame(self):
        damaged = wire.encode_frame(bytes(range(0x70, 0x90)))
        following = wire.encode_frame(b"next")
        for pos in range(1, len(damaged) - 1):
            for value in (0x00, 0x41, 0x7D, 0x7E, 0xFF):
                if value == damaged[pos]:
                    continue
                frame = bytearray(damaged)
                frame[pos] = value
                d = wire.FrameDecoder()
                got = d.feed(bytes(frame) + following)
                with self.subTest(pos=pos, value=hex(value)):
                    self.assertEqual(got[-1:], [b"next"])
                    if value not in (0x7D, 0x7E) and \
                            damaged[pos] not in (0x7D, 0x7E):
                        self.assertEqual(got, [b"next"])

    def test_garbage_before_the_first_flag_after_reset(self):
        d = wire.FrameDecoder()
        d.feed(h("7E FF 41"))
        d.reset()
        self.assertEqual(d.feed(h("FF 41 42 7D") + wire.encode_frame(b"ok")),
                         [b"ok"])

    def test_escape_directly_before_a_flag_is_forgotten(self):
        d = wire.FrameDecoder()
        got = d.feed(h("7E FF 41 7D") + wire.encode_frame(b"A"))
        self.assertEqual(got, [b"A"])

    def test_frames_shorter_than_three_bytes_are_dropped(self):
        # Start mark and checksum alone (an empty packet) are not a frame;
        # one packet byte more is.
        d = wire.FrameDecoder()
        self.assertEqual(d.feed(h("7E FF 7E 7E 01 7E")), [])
        self.assertEqual(d.feed(wire.encode_frame(b"")), [])
        self.assertEqual(d.feed(wire.encode_frame(b"\x01")), [b"\x01"])


class PacketTest(unittest.TestCase):
    def header(self, packet):
        return wire.PacketHeader.unpack(packet)

    def test_single_packet_requests(self):
        for text in (b"", b"<SUBSCRIBE><OBJID>12</OBJID></SUBSCRIBE>"):
            with self.subTest(len=len(text)):
                packets = wire.build_packets(4, 9, text)
                self.assertEqual(len(packets), 1)
                self.assertEqual(len(packets[0]), 12 + len(text))
                hd = self.header(packets[0])
                self.assertEqual((hd.type, hd.reserved, hd.counter,
                                  hd.part_index, hd.total_length,
                                  hd.part_count),
                                 (4, 0, 9, 0, len(text), 1))

    def test_header_byte_layout(self):
        packet = wire.build_packets(2, 0, b"")[0]
        self.assertEqual(packet, h("020000000000000000000100"))
        packet = wire.build_packets(0x41, 0x1234, b"xy")[0]
        self.assertEqual(packet[:12], h("41 00 3412 0000 02000000 0100"))

    def test_split_into_parts(self):
        payload = bytes(i & 0xFF for i in range(5000))
        packets = wire.build_packets(63, 1, payload, 2048)
        self.assertEqual([len(p) - 12 for p in packets], [2048, 2048, 904])
        for i, p in enumerate(packets):
            hd = self.header(p)
            self.assertEqual((hd.part_index, hd.total_length, hd.part_count),
                             (i, 5000, 3))
        self.assertEqual(b"".join(p[12:] for p in packets), payload)

    def test_split_of_short_and_empty_payloads(self):
        self.assertEqual(self.header(
            wire.build_packets(3, 0, b"abc", 100)[0]).part_count, 1)
        empty = wire.build_packets(3, 0, b"", 100)
        self.assertEqual(len(empty), 1)
        self.assertEqual(self.header(empty[0]).part_count, 0)

    def test_reassembly(self):
        parts = wire.build_packets(13, 5, b"A" * 100 + b"B" * 100 + b"C" * 100,
                                   100)
        cases = [("in order", [0, 1, 2], b"A" * 100 + b"B" * 100 + b"C" * 100),
                 ("0, 2, 1 joined as they arrive", [0, 2, 1],
                  b"A" * 100 + b"C" * 100 + b"B" * 100)]
        for legend, order, payload in cases:
            with self.subTest(legend):
                r = wire.Reassembler()
                got = [r.put(parts[i]) for i in order]
                self.assertEqual(got[:2], [None, None])
                hd = self.header(got[2])
                self.assertEqual((hd.type, hd.part_index, hd.part_count,
                                  hd.total_length), (13, 1, 1, 300))
                self.assertEqual(wire.message_payload(got[2]), payload)

    def test_reassembly_edge_cases(self):
        r = wire.Reassembler()
        whole = wire.build_packets(3, 0, b"", 100)[0]        # count 0, index 0
        self.assertEqual(r.put(whole), whole)
        self.assertIsNone(r.put(b"\x03" * 11))               # shorter than header
        parts = wire.build_packets(3, 0, b"x" * 30, 10)
        self.assertIsNone(r.put(parts[1]))                   # no first part yet
        r.put(parts[0])
        r.put(parts[1])
        restart = wire.build_packets(3, 0, b"y" * 20, 10)
        self.assertIsNone(r.put(restart[0]))                 # index 0 restarts
        self.assertEqual(wire.message_payload(r.put(restart[1])), b"y" * 20)

    def test_payload_is_bounded_by_header_and_packet(self):
        packet = wire.PacketHeader(27, total_length=50).pack() + b"short"
        self.assertEqual(wire.message_payload(packet), b"short")
        packet = wire.PacketHeader(27, total_length=2).pack() + b"short"
        self.assertEqual(wire.message_payload(packet), b"sh")


class CommandRecordTest(unittest.TestCase):
    def test_reference_records(self):
        cases = [
            ("text DR over GPRS", wire.encode_command(11, 1, b"DR"),
             "0F000000010000000B000000445200"),
            ("read recorder", wire.encode_command(20),
             "0C0000000000000014000000"),
            ("empty text", wire.encode_command(11, 0, b""),
             "0D000000000000000B00000000"),
            ("code-page letter is one byte", wire.encode_command(
                11, 0, "ł".encode("cp1250")), "0E000000000000000B000000B300"),
        ]
        for legend, record, hex_text in cases:
            with self.subTest(legend):
                self.assertEqual(record.hex().upper(), hex_text)
                decoded = wire.decode_command(hex_text)
                self.assertEqual(decoded["size"], len(record))

    def test_decoded_fields(self):
        d = wire.decode_command("0F000000010000000B000000445200")
        self.assertEqual((d["channel"], d["kind"], d["text"]), (1, 11, b"DR"))
        self.assertIsNone(wire.decode_command("0C0000000000000014000000")
                          ["text"])

    def test_malformed_records(self):
        for legend, text in [("not hex", "0C00000000000000140000ZZ"),
                             ("shorter than 12 bytes", "0C000000"),
                             ("size field disagrees", "0D0000000000000014000000"),
                             ("text without NUL", "0E000000000000000B0000004452")]:
            with self.subTest(legend):
                with self.assertRaises(ValueError):
                    wire.decode_command(text)


if __name__ == "__main__":
    unittest.main()
