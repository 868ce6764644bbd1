"""The editor in a real terminal, as a person uses it: typing, selecting
with Shift and the arrows, copy and paste through the clipboard, and the
Find dialog with search again."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

EDIT_HOST = os.environ.get("RAVLOK_EDIT_HOST", "")
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def screen_cells(escaped):
    """Every row of tmux's capture-pane -e output as a list of characters,
    each with the (foreground, background) in force for it. tmux only
    emits changes, so the colours carry over from one row to the next."""
    fg, bg = "default", "default"
    rows = []
    for line in escaped.split("\n"):
        out = []
        pos = 0
        for m in SGR.finditer(line + "\x1b[m"):
            for ch in line[pos:m.start()]:
                out.append((ch, (fg, bg)))
            pos = m.end()
            if m.end() > len(line):
                break  # the sentinel, not a real change
            codes = [c for c in m.group(1).split(";") if c] or ["0"]
            i = 0
            while i < len(codes):
                c = int(codes[i])
                if c == 0:
                    fg, bg = "default", "default"
                elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == "5":
                    if c == 38:
                        fg = "256:" + codes[i + 2]
                    else:
                        bg = "256:" + codes[i + 2]
                    i += 2
                elif 30 <= c <= 37 or 90 <= c <= 97:
                    fg = str(c)
                elif c == 39:
                    fg = "default"
                elif 40 <= c <= 47 or 100 <= c <= 107:
                    bg = str(c)
                elif c == 49:
                    bg = "default"
                i += 1
        rows.append(out)
    return rows


@unittest.skipUnless(EDIT_HOST and os.path.exists(EDIT_HOST), "RAVLOK_EDIT_HOST not built")
class EditorEndToEnd(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir()
        self.tmux = TmuxSession(EDIT_HOST, self.dir)
        self.tmux.wait_for("Alt-X Exit")

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def text_row(self, line):
        """Screen row of text line `line` (1-based) of the edit window, whose
        frame is on row 1 under the menu bar."""
        return line + 1

    def selected(self, line):
        """The text shown in selection colours on a text line: the cells
        inside the frame whose background is not that of the blank
        interior (terminals may drop the foreground of blanks)."""
        out = subprocess.run(["tmux", "capture-pane", "-e", "-p", "-t", self.tmux.name], check=True,
                             capture_output=True, text=True).stdout
        interior = screen_cells(out)[self.text_row(line)][1:-1]
        normal_bg = interior[-1][1][1]
        return "".join(ch for ch, (fg, bg) in interior if bg != normal_bg)

    def indicator(self, text):
        self.tmux.wait_for(" " + text + " ")

    def test_type_select_copy_paste_and_find(self):
        self.tmux.keys("hello world", literal=True)
        self.indicator("1:12")
        for _ in range(5):
            self.tmux.keys("S-Left")
        self.indicator("1:7")
        self.assertEqual(self.selected(1), "world")

        # Copy, go to a new line, paste.
        self.tmux.keys("C-IC")
        self.tmux.keys("End")
        self.tmux.keys("Enter")
        self.tmux.keys("S-IC")
        self.indicator("2:6")
        rows = self.tmux.screen().splitlines()
        self.assertIn("║hello world", rows[self.text_row(1)])
        self.assertIn("║world ", rows[self.text_row(2)])
        self.assertEqual(self.selected(2), "")

        # Find from the top: the first match is selected with the cursor
        # after it; F5 goes on to the next one.
        self.tmux.keys("C-Home")
        self.indicator("1:1")
        self.tmux.keys("C-q")
        self.tmux.keys("f")
        self.tmux.wait_for("Text to find")
        self.assertIn(" Find ", self.tmux.screen())
        self.tmux.keys("world", literal=True)
        self.tmux.keys("Enter")
        self.indicator("1:12")
        self.assertNotIn("Text to find", self.tmux.screen())
        self.assertEqual(self.selected(1), "world")
        self.tmux.keys("F5")
        self.indicator("2:6")
        self.assertEqual(self.selected(1), "")
        self.assertEqual(self.selected(2), "world")
        self.tmux.keys("F5")
        self.tmux.wait_for("Search string not found.")
        self.tmux.keys("Enter")
        self.tmux.wait_gone("Search string not found.")

        # Shift-Del cuts the selection; the text is still in the clipboard.
        self.tmux.keys("C-Home")
        self.tmux.keys("S-End")
        self.tmux.keys("S-DC")
        self.tmux.keys("S-IC")
        self.indicator("1:12")
        rows = self.tmux.screen().splitlines()
        self.assertIn("║hello world", rows[self.text_row(1)])

        self.tmux.keys("M-x")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_find_from_the_edit_menu(self):
        self.tmux.keys("some words here", literal=True)
        self.tmux.keys("C-Home")
        self.tmux.keys("M-e")
        self.tmux.wait_for("Search...")
        self.tmux.keys("e")
        try:
            self.tmux.wait_for("Text to find", timeout=3)
            self.tmux.keys("words", literal=True)
            self.tmux.keys("Enter")
            self.indicator("1:11")
        finally:
            self.tmux.keys("Escape")
            self.tmux.keys("Escape")
            self.tmux.keys("M-x")
            self.assertEqual(self.tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
