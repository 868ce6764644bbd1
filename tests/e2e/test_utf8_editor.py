"""The editor in a real terminal under a UTF-8 locale: typed characters
arrive whole, a wide character fills two cells, a combining mark none, and
the cursor, Backspace and the line:column indicator go by characters."""
import os
import sys
import unicodedata
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

EDIT_HOST = os.environ.get("RAVLOK_EDIT_HOST", "")


def columns(text):
    """Terminal columns a row fills: wide characters two, marks none."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


@unittest.skipUnless(EDIT_HOST and os.path.exists(EDIT_HOST), "RAVLOK_EDIT_HOST not built")
class Utf8EditorEndToEnd(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir()
        self.tmux = TmuxSession(EDIT_HOST, self.dir, env={"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"})
        self.tmux.wait_for("Alt-X Exit")

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def indicator(self, text):
        self.tmux.wait_for(" " + text + " ")

    def test_characters_cells_and_columns(self):
        # c a f é, a blank, two wide characters, e with a combining acute.
        self.tmux.keys("caf\u00e9 \u65e5\u672c e\u0301!", literal=True)
        self.indicator("1:13")
        row = self.tmux.screen().splitlines()[2]
        self.assertIn("\u2551caf\u00e9 \u65e5\u672c e\u0301! ", row)
        # Left over "!", over e with its mark, over the blank, onto the
        # wide character's left edge: two columns back.
        self.tmux.keys("Left")
        self.indicator("1:12")
        self.tmux.keys("Left")
        self.indicator("1:11")
        self.tmux.keys("Left")
        self.tmux.keys("Left")
        self.indicator("1:8")
        # Backspace takes the whole wide character before the cursor.
        self.tmux.keys("BSpace")
        self.indicator("1:6")
        row = self.tmux.screen().splitlines()[2]
        self.assertIn("\u2551caf\u00e9 \u672c e\u0301! ", row)
        # The scroll bar on the right is still in the last column: nothing
        # shifted.
        self.assertTrue(row.endswith("\u25b2"), row)
        self.assertEqual(columns(row), 100, row)
        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
