"""Destination search and route planning in the running client, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/navigation_screenshots.py [FOLDER]

Starts the stand-in navigation server (tools/nav_server) and points the
client at it through the sandbox registry (ServerGeocoder, NavigationServerHost,
NavigationServerPort), signs in against the fake server, then through the
map's toolbar: finds a street by name (search.png, found.png), and plans a
route through three found addresses (route.png, route_out.png). NAV_STEPS
replaces the steps (see DEFAULT_STEPS).
Writes the pictures into FOLDER (default /tmp/orvel-shots).
"""

import os
import subprocess
import sys
import time

import e2e_support as e2e

NAV = os.path.join(e2e.SOURCE_DIR, "tools", "nav_server", "nav_server.py")

# Screen positions of a 1600 x 1000 screen with the main window at 0, 0:
# zoom in twice; "Szukaj" on the map's toolbar: city Warszawa, street
# "Marsza..." (one match: Marszałkowska), OK; the route dialog from the
# toolbar; three points through its "+" (the same search dialog): the street
# above, Aleje Jerozolimskie, Puławska; "Optymalizuj", "Szukaj"; zoom out.
DEFAULT_STEPS = ("410,59;410,59;q;887,59;o:Szukaj;818,379;t:Warszawa;818,407;t:Marsza;q;s:search;"
                 "862,602;c:Szukaj;q;s:found;1551,59;o:Nawigacja;74,253;o:Szukaj;862,602;c:Szukaj;"
                 "74,253;o:Szukaj;818,407;k:ctrl+a;t:Jerozolimskie;q;862,602;c:Szukaj;"
                 "74,253;o:Szukaj;818,407;k:ctrl+a;t:Pu;q;862,602;c:Szukaj;"
                 "166,559;328,667;q;s:route;505,59;q;s:route_out")
# Below the main window's tool bar, whose clock changes every second.
BODY = (0, 45, 1600, 955)


def start_nav_server():
    proc = subprocess.Popen([sys.executable, NAV, "--port", "0"], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.startswith("listening on "):
        proc.kill()
        raise e2e.E2EError("navigation server did not start: %r" % line)
    return proc, int(line.split()[-1])


def run(session, folder, steps):
    """The steps: "x,y[,button]" clicks, "k:keys" keys to the active window,
    "t:text" typing, "o:title" until a window of that title is shown,
    "c:title" until it is closed, "q" until the picture below the main
    window's tool bar is still, "w:seconds" a pause, "s:name" a screenshot."""
    for number, step in enumerate(filter(None, steps.split(";"))):
        if not session.client_running():
            raise e2e.E2EError("the client ended (code %s) before step %d (%r)"
                               % (session.client.returncode, number, step))
        kind, _, arg = step.partition(":")
        if kind == "k":
            e2e.xdotool("key", "--clearmodifiers", arg)
        elif kind == "t":
            e2e.xdotool("type", "--delay", "30", arg)
        elif kind == "o":
            session.window("^%s$" % arg)
        elif kind == "c":
            e2e.wait_gone("^%s$" % arg)
        elif kind == "q":
            e2e.settle(BODY)
        elif kind == "w":
            time.sleep(float(arg))  # asked for by the steps
        elif kind == "s":
            session.screenshot(os.path.join(folder, arg + ".png"))
        else:
            e2e.click(*(int(v) for v in step.split(",")))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    nav, nav_port = start_nav_server()
    steps = os.environ.get("NAV_STEPS", DEFAULT_STEPS)
    hives = {"user.reg": '"ServerGeocoder"=dword:00000001\n'
                         '"NavigationServerHost"="127.0.0.1"\n'
                         '"NavigationServerPort"=dword:%08x\n' % nav_port}
    try:
        s = e2e.Session(server_options=("--push-interval", "0.5"))
        s.run_steps(folder, lambda main_window: run(s, folder, steps), 1600, 1000, hives)
    finally:
        nav.kill()
        nav.wait()


if __name__ == "__main__":
    main()
