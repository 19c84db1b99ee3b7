#!/usr/bin/env python3
"""Writes the settings of the `make run` demonstration into a per-user
registry hive (user.reg in the given folder, the ORVEL_REGISTRY_DIR of the
demo), leaving every other key and value of that hive as it is.

Always written, so that they follow the ports and the build of this run:
  OrvelServerAddress "127.0.0.1", OrvelServerPort  the fake monitoring server
  NavigationServerHost "127.0.0.1", NavigationServerPort  the stand-in
                                                   navigation server
  TranslationServer "127.0.0.1:<port>", TranslationUser "demo",
  TranslationPassword "demo"                       the stand-in translation
                                                   download server and its
                                                   account
  InstallDir                                       the client's folder of the
                                                   build (a full path: the
                                                   download writes there, and
                                                   OrvelConfig finds config.bin
                                                   there from any folder)
  PushpinFile   <folder>/pushpins.xml              the push-pins (user objects)
                                                   the demo's maps show and
                                                   save, beside the hive (else
                                                   the user's own data folder)
Written only when missing (the demo's user may change them):
  ServerGeocoder 1          route planning and address search on that server
  ShowAllObjectsAtStart 1   the whole fleet in the table at the first login

The program's own defaults (for real installations) are not touched: they
are in the program, and the demo's hive is not the user's own.

The password is kept as the programs keep it where no secret store answers:
as the value in the per-user hive (mode 0600), which they read before the
desktop's secret store. Nothing is written to the secret store: its entries
are not per registry folder, so the demo's would replace a real
installation's.
"""
import argparse
import os
import re
import sys
import tempfile

CLIENT_KEY = r"SOFTWARE\Dalvostrem\OrvelClient"
# The account of the stand-in translation download server (scripts/run-client.sh).
DEMO_ACCOUNT = ("demo", "demo")


def quoted(text):
    """A name or a text as the programs write it: a backslash escapes a
    backslash, a quote, the line ends, a tab and (as \\xHH) any other control
    character, so that the value stays on its own line."""
    escapes = {"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t"}
    out = []
    for c in text:
        if c in escapes:
            out.append(escapes[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02x" % ord(c))
        else:
            out.append(c)
    return '"%s"' % "".join(out)


def value_line(name, value):
    if isinstance(value, int):
        return "%s=dword:%08x" % (quoted(name), value)
    return "%s=%s" % (quoted(name), quoted(value))


NAME = re.compile(r'^"((?:[^"\\]|\\.)*)"=')


def update(lines, always, when_missing):
    """The hive's lines with the client key's values set: those of always
    replaced or added, those of when_missing added when absent."""
    out = []
    section = None          # the key of the section being read
    seen = set()            # value names (lower case) met in the client key
    inserted = False

    def flush_client_key():
        nonlocal inserted
        for name, value in list(always.items()) + list(when_missing.items()):
            if name.lower() not in seen:
                out.append(value_line(name, value))
        inserted = True

    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if section is not None and section.lower() == CLIENT_KEY.lower():
                flush_client_key()
            section = stripped[1:-1]
            out.append(line)
            continue
        match = NAME.match(stripped)
        if match and section is not None and section.lower() == CLIENT_KEY.lower():
            name = match.group(1).replace('\\"', '"').replace("\\\\", "\\")
            key = name.lower()
            seen.add(key)
            replaced = {n.lower(): (n, v) for n, v in always.items()}
            if key in replaced:
                out.append(value_line(*replaced[key]))
                continue
        out.append(line)
    if section is not None and section.lower() == CLIENT_KEY.lower():
        flush_client_key()
    if not inserted:
        if not out:
            out.append("; Orvel registry hive")
        out.append("[%s]" % CLIENT_KEY)
        flush_client_key()
    return out


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("folder", help="the demo's registry folder (ORVEL_REGISTRY_DIR)")
    p.add_argument("--server-port", type=int, required=True)
    p.add_argument("--nav-port", type=int, required=True)
    p.add_argument("--translation-port", type=int, required=True)
    p.add_argument("--install-dir", required=True, help="the client's folder of the build")
    args = p.parse_args(argv)

    os.makedirs(args.folder, exist_ok=True)
    path = os.path.join(args.folder, "user.reg")
    lines = []
    if os.path.exists(path):
        # Lines end at a line end and nowhere else: a text may hold a line
        # or paragraph separator, which the programs write as it is. Bytes
        # that are no UTF-8 go back as they came.
        with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
            lines = f.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
    always = {"OrvelServerAddress": "127.0.0.1", "OrvelServerPort": args.server_port,
              "NavigationServerHost": "127.0.0.1", "NavigationServerPort": args.nav_port,
              "TranslationServer": "127.0.0.1:%d" % args.translation_port,
              "TranslationUser": DEMO_ACCOUNT[0], "TranslationPassword": DEMO_ACCOUNT[1],
              "InstallDir": os.path.abspath(args.install_dir),
              "PushpinFile": os.path.join(os.path.abspath(args.folder), "pushpins.xml")}
    when_missing = {"ServerGeocoder": 1, "ShowAllObjectsAtStart": 1}
    text = "\n".join(update(lines, always, when_missing)) + "\n"
    # Replaced in one step, owner-only like every per-user hive.
    fd, tmp = tempfile.mkstemp(dir=args.folder, prefix=".user.reg.")
    with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write(text)
    os.chmod(tmp, 0o600)
    os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
