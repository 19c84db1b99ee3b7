"""The real OrvelClient under an X server against the fake monitoring server.

The client signs in with the company and user of its settings, loads the
object list and the dictionaries once, subscribes the objects the dispatcher
puts into the table, and after the server has gone and come back on the same
port signs in again and subscribes the same objects without loading the list
a second time. Run under xvfb-run -a; without an X server the test fails.
"""

import re
import unittest

import e2e_support as e2e

FLEET_IDS = [101, 102, 103, 104, 105, 106, 107]


def subscribed_ids(request):
    return sorted(int(i) for i in re.findall(r"<OBJID>(\d+)</OBJID>", request["body"]))


class ClientAgainstFakeServer(unittest.TestCase):
    def setUp(self):
        self.session = e2e.Session()
        self.addCleanup(self.session.remove)
        self.addCleanup(self.session.close)

    def test_signs_in_subscribes_and_comes_back_after_the_server_restarts(self):
        s = self.session
        try:
            # The login dialog comes filled from the settings.
            main = s.sign_in()

            login = s.server.wait_for_request("LOGIN")[0]
            self.assertIn("<COMPANY>demo</COMPANY><USER>dispatcher</USER>", login["body"])
            self.assertEqual([r["name"] for r in s.server.requests()][:4],
                             ["LOGIN", "GET_OBJECTS", "GET_DRIVERS", "GET_GROUPS"])
            # Nothing is shown yet, so nothing is subscribed.
            self.assertEqual(s.server.requests("SUBSCRIBE"), [])

            # "Dodaj wszystkie obiekty" (Ctrl+O): the whole fleet is shown
            # and subscribed.
            s.add_fleet(main)
            self.assertEqual(subscribed_ids(s.server.requests("SUBSCRIBE")[0]), FLEET_IDS)

            # The server goes away and comes back on the same port, logging
            # on into the same file.
            port = s.server.port
            s.server.stop()
            s.server.start(port)
            logins = s.server.wait_for_request("LOGIN", 2)
            self.assertIn("<COMPANY>demo</COMPANY><USER>dispatcher</USER>", logins[1]["body"])
            again = s.server.wait_for_request("SUBSCRIBE", 2)[1]
            self.assertEqual(subscribed_ids(again), FLEET_IDS)
            self.assertEqual(len(s.server.requests("GET_OBJECTS")), 1)
            self.assertTrue(s.client_running())
        except Exception:
            print("client output:\n" + s.client_output())
            raise


if __name__ == "__main__":
    unittest.main()
