"""End-to-end runs of the real binary in tmux: the shell as a new user sees it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
class ShellEndToEnd(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.tmux = TmuxSession(BINARY, self.dir)

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def test_menu_bar_walk_about_and_exit(self):
        s = self.tmux.wait_for("Session  Edit  Group  Article  Window")
        first = s.splitlines()[0]
        self.assertIn("≡ Session", first.replace("  ", " ").replace("  ", " "))
        self.assertRegex(first, r"\d\d:\d\d:\d\d\s*$")
        self.tmux.keys("F10")
        self.tmux.keys("Right")
        self.tmux.keys("Down")
        self.tmux.wait_for("Specify user setup information")
        self.tmux.keys("Down")
        self.tmux.wait_for("Configure Ravlok options")
        self.tmux.keys("Escape")
        self.tmux.keys("Escape")
        self.tmux.wait_for("Alt-X Exit")
        # About through the first menu.
        self.tmux.keys("F10")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Display Program Information")
        self.tmux.keys("Enter")
        self.tmux.wait_for(" About ")
        self.tmux.keys("Enter")
        self.tmux.wait_gone(" About ")
        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_calendar_opens_and_closes(self):
        self.tmux.wait_for("Alt-X Exit")
        self.tmux.keys("F10")
        self.tmux.keys("Down")
        self.tmux.keys("Down")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Su Mo Tu We Th Fr Sa")
        self.tmux.keys("F3")
        self.tmux.wait_gone("Su Mo Tu We Th Fr Sa")
        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_dos_shell_returns_with_the_screen_redrawn(self):
        self.tmux.wait_for("Alt-X Exit")
        self.tmux.keys("F10")
        self.tmux.keys("Right")
        for _ in range(6):
            self.tmux.keys("Down")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Type EXIT to return to Ravlok...")
        self.tmux.keys("cd /", "Enter")
        self.tmux.keys("exit", "Enter")
        self.tmux.wait_for("Alt-X Exit")
        self.assertIn("Session", self.tmux.screen())
        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_a_mouse_click_presses_the_ok_button(self):
        self.tmux.wait_for("Alt-X Exit")
        self.tmux.keys("F10")
        self.tmux.keys("Enter")
        self.tmux.keys("Enter")
        s = self.tmux.wait_for(" About ")
        rows = s.splitlines()
        y = next(i for i, r in enumerate(rows) if " OK " in r)
        x = rows[y].index(" OK ") + 2
        # An xterm SGR mouse press and release on the button, as the
        # terminal would send them (1-based coordinates).
        self.tmux.keys(f"\x1b[<0;{x + 1};{y + 1}M\x1b[<0;{x + 1};{y + 1}m".encode().decode("unicode_escape"),
                       literal=True)
        self.tmux.wait_gone(" About ")
        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
