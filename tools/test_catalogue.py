#!/usr/bin/env python3
"""Tests of the catalogues' check and compiler (tools/catalogue.py): each fault a translator can
make is refused with the file and the line, and a good pair of catalogues compiles."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402

HEADER = '''msgid ""
msgstr ""
"Language: {code}\\n"
"Content-Type: text/plain; charset=UTF-8\\n"

'''
ITALIAN = HEADER.format(code="it") + '''#. screen: exactly 24 columns
msgctxt "Game.PlayAgain"
msgid "Giochi ancora     ?(S/N)"
msgstr "Giochi ancora     ?(S/N)"

#, c-format
msgctxt "App.Line"
msgid "file %s: riga %s"
msgstr "file %s: riga %s"

#. screen
msgctxt "Game.Fallen"
msgid "Il pendolo è caduto"
msgstr "Il pendolo è caduto"
'''
ENGLISH = HEADER.format(code="en") + '''#. screen: exactly 24 columns
msgctxt "Game.PlayAgain"
msgid "Giochi ancora     ?(S/N)"
msgstr "Play again        ?(Y/N)"

#, c-format
msgctxt "App.Line"
msgid "file %s: riga %s"
msgstr "file %s: line %s"

#. screen
msgctxt "Game.Fallen"
msgid "Il pendolo è caduto"
msgstr "The pendulum fell"
'''


class Catalogues(unittest.TestCase):
    def folder(self, english, italian=ITALIAN):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="catalogue-test-"))
        (folder / "it.po").write_text(italian, encoding="utf-8")
        (folder / "en.po").write_text(english, encoding="utf-8")
        return folder

    def refused(self, english, italian=ITALIAN):
        with self.assertRaises(catalogue.Fault) as caught:
            catalogue.load(self.folder(english, italian))
        return str(caught.exception)

    def test_good_catalogues_compile_into_tables_and_the_script(self):
        folder = self.folder(ENGLISH)
        out = folder / "out"
        catalogue.build(folder, out)
        header = (out / "texts" / "Messages.h").read_text()
        self.assertIn("  Italian,\n  English,", header)
        self.assertIn("  GamePlayAgain,  // Game.PlayAgain", header)
        body = (out / "Catalogue.cpp").read_text()
        # The screen's è is its code page 437 byte (octal 212), the host's text stays UTF-8.
        self.assertIn('std::string_view("Il pendolo \\212 caduto", 19)', body)
        self.assertIn('"file %s: line %s"', body)
        self.assertIn("const bool kScreen[kMessageCount] = {\n    true,\n    false,\n    true,", body)

    def test_each_fault_is_named_with_its_file_and_line(self):
        cases = [
            ("a message left out", ENGLISH.replace('msgctxt "App.Line"', 'msgctxt "App.Other"'),
             "en.po:14: key App.Other is not in po/it.po"),
            ("no translation", ENGLISH.replace('"The pendulum fell"', '""'), "en.po:19: message Game.Fallen has no translation"),
            ("fuzzy", ENGLISH.replace("#. screen\n", "#. screen\n#, fuzzy\n"), "en.po:20: message Game.Fallen is marked fuzzy"),
            ("an argument lost", ENGLISH.replace('"file %s: line %s"', '"file %s"'),
             "en.po:14: message App.Line has the arguments (%s), its Italian text (%s %s)"),
            ("an argument of another type", ENGLISH.replace('"file %s: line %s"', '"file %s: line %d"'),
             "en.po:14: message App.Line has the arguments (%s %d), its Italian text (%s %s)"),
            ("a character the screen cannot show", ENGLISH.replace('"The pendulum fell"', '"The pendulum fell \u2014 over"'),
             "en.po:19: message Game.Fallen: \"\u2014\" (U+2014, character 19) is not in code page 437"),
            ("too wide", ENGLISH.replace('"Play again        ?(Y/N)"', '"Play again         ?(Y/N)"'),
             "en.po:9: message Game.PlayAgain is 25 columns wide, and must be exactly 24"),
            ("an Italian text changed since", ENGLISH.replace('msgid "Il pendolo è caduto"', 'msgid "Il pendolo cadde"'),
             "en.po:19: message Game.Fallen translates an Italian text that po/it.po:19 no longer has"),
        ]
        for what, english, expected in cases:
            with self.subTest(what):
                message = self.refused(english)
                self.assertIn(expected, message)

    def test_a_message_missing_from_a_catalogue_is_named_where_it_is_in_the_italian_one(self):
        english = ENGLISH[:ENGLISH.index("#. screen\nmsgctxt \"Game.Fallen\"")]
        self.assertIn("message Game.Fallen (po/it.po:17) has no translation in this catalogue", self.refused(english))

    def test_reordered_arguments_are_the_same_arguments(self):
        english = ENGLISH.replace('"file %s: line %s"', '"line %2$s of %1$s"')
        catalogue.load(self.folder(english))

    def test_the_command_line_says_the_fault_and_fails(self):
        folder = self.folder(ENGLISH.replace('"The pendulum fell"', '""'))
        result = subprocess.run([sys.executable, os.path.join(HERE, "catalogue.py"), "check", str(folder)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("has no translation", result.stderr)


if __name__ == "__main__":
    unittest.main()
