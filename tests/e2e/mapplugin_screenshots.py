"""The map page with the demo map plug-in enabled, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/mapplugin_screenshots.py [FOLDER]

Enables the demo plug-in (tools/map_plugin_demo) in the sandbox registry,
signs in against the fake server, opens the fleet, and writes
own_engine.png (the first tab) and tab1.png, tab2.png ... (the other tabs after
they were chosen, a plug-in's after it
attached and got the markers; TABS names the tab positions) into FOLDER (default /tmp/orvel-shots).
"""

import os
import sys
import time

import e2e_support as e2e

DEMO = os.path.join(e2e.BUILD_DIR, "tools", "map_plugin_demo", "orvel_map_plugin_demo")


def hives():
    user = ("[%s\\Plugin\\Map\\1\\Demo]\n\"Enabled\"=dword:00000001\n" % e2e.CLIENT_KEY)
    machine = ("; Orvel registry hive\n[SOFTWARE\\Dalvostrem\\Plugin\\Map\\1\\Demo]\n"
               "\"Name\"=%s\n\"ExeName\"=%s\n\"Property\"=\"\"\n" % (e2e.reg_text("Demo"), e2e.reg_text(DEMO)))
    return {"user.reg": user, "machine.reg": machine}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session(server_options=("--push-interval", "0.5"))
    try:
        port = s.start_server()
        # PYXO=1 also switches the map-control back-end on (a third tab).
        s.start_client(port, hives(), {"PyxoMapEnabled": 1} if os.environ.get("PYXO") else None)
        s.press(s.window("^Logowanie"), "Return")
        s.press(s.window("^Login"), "Escape")
        s.server.wait_for_request("GET_GROUPS")
        main = s.window("^OrvelClient$")
        e2e.xdotool("windowmove", "--sync", main, 0, 0)
        e2e.xdotool("windowsize", "--sync", main, 1600, 1000)
        time.sleep(1.5)
        s.press(main, "ctrl+o")
        s.server.wait_for_request("SUBSCRIBE")
        e2e.wait_for(lambda: e2e.find_windows("^Uwaga"), timeout=10, what="the server's page")
        for window in e2e.find_windows("^Uwaga"):
            s.press(window, "Escape")
        time.sleep(1.5)
        s.screenshot(os.path.join(folder, "own_engine.png"))
        # TABS="x,y x,y": the tabs to click (screen points), one shot each.
        for n, tab in enumerate(os.environ.get("TABS", "").split()):
            x, y = (int(v) for v in tab.split(","))
            e2e.xdotool("mousemove", "--sync", x, y)
            time.sleep(0.2)
            e2e.xdotool("click", 1)
            time.sleep(4)
            s.screenshot(os.path.join(folder, "tab%d.png" % (n + 1)))
    except Exception:
        print("client output:\n" + s.client_output())
        s.screenshot(os.path.join(folder, "failure.png"))
        raise
    finally:
        s.close()
        s.remove()


if __name__ == "__main__":
    main()
