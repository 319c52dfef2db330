#!/usr/bin/env python3
"""The catalogues of the program's texts: po/*.po, one file a language, checked and turned into
the tables the program and the page are built with.

    catalogue.py check PO_DIR                 checks every catalogue, says each fault as FILE:LINE
    catalogue.py build PO_DIR OUT_DIR         checks, then writes OUT_DIR/texts/Messages.h,
                                              OUT_DIR/Catalogue.cpp and OUT_DIR/catalogue.js
    catalogue.py text PO_DIR CODE KEY         prints the text of one message in one language

Each message has a key (its msgctxt, such as "Title.Subtitle"), the Italian text it was written
with (its msgid) and its text in the catalogue's language (its msgstr). po/it.po is the
reference: the keys, the Italian texts and the notes for translators come from it, and every other
catalogue must have each of its keys, with the same Italian text, translated (not fuzzy, not
empty), with the same printf-style arguments where the message is "c-format".

A message the emulated screen shows is marked in po/it.po by an extracted comment
"#. screen", which may give its room: "#. screen: at most N columns", "#. screen: exactly N
columns", or for a text of several lines "#. screen: at most L lines of at most N columns" (either
"at most" may be "exactly"). Its text must be in code page 437 and fit that room, in every
language. A message marked "screen in UTF-8" is checked so but given to the program in UTF-8,
for a routine that converts it along with other texts (a player's name). A label between braces ("{C}") is picked out on the screen and its braces take no room. Messages whose
key starts with "Page." are the page's around the screen: they go into catalogue.js, a script
that sets self.palindretoCatalogue = {languages, names, texts: {CODE: {KEY: TEXT}}}.
"""
import pathlib
import re
import sys

# Codes below 32 show glyphs on the screen but are never typed in a catalogue.
CP437_HIGH = bytes(range(128, 256)).decode("cp437")
LANGUAGE_NAMES = {"it": "Italian", "en": "English", "fr": "French", "de": "German", "es": "Spanish",
                  "pt": "Portuguese", "nl": "Dutch", "ca": "Catalan", "ro": "Romanian", "pl": "Polish"}
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r"}
ROOM = re.compile(r"^screen( in UTF-8)?(?::\s*(?:(at most|exactly)\s+(\d+)\s+lines?\s+of\s+)?(?:(at most|exactly)\s+(\d+)\s+columns?))?\s*$")
# A label picked out on the screen, written between braces, which take no room.
LABEL = re.compile(r"\{([^{}]*)\}")
# A printf-style directive: %%, or % with an optional argument number, flags, width, precision
# and a conversion.
DIRECTIVE = re.compile(r"%(?:(\d+)\$)?([-+ #0']*)(\d+|\*)?(?:\.(\d+|\*))?(hh|h|ll|l|L|q|j|z|t)?([diouxXeEfFgGaAcspn%])")


class Fault(Exception):
    pass


class Message:
    def __init__(self):
        self.key = None
        self.source = None
        self.text = None
        self.flags = set()
        self.notes = []  # extracted comments, "#."
        self.line = 0  # of the msgstr
        self.key_line = 0


def unquote(literal, where):
    if len(literal) < 2 or literal[0] != '"' or literal[-1] != '"':
        raise Fault("%s: a string must be in double quotes" % where)
    out = []
    body = literal[1:-1]
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                raise Fault("%s: unknown escape in %s" % (where, literal))
            out.append(ESCAPES[body[i + 1]])
            i += 2
            continue
        if c == '"':
            raise Fault("%s: a double quote inside a string must be written \\\"" % where)
        out.append(c)
        i += 1
    return "".join(out)


def parse(path):
    """The messages of one .po file, and its header's text."""
    try:
        lines = path.read_text(encoding="utf-8").splitlines()
    except UnicodeDecodeError as error:
        raise Fault("%s: not UTF-8 (%s)" % (path, error))
    messages = []
    current = Message()
    field = None
    header = None

    def finish():
        nonlocal current, header
        if current.source is None and current.key is None:
            current = Message()
            return
        if current.source is None or current.text is None:
            raise Fault("%s:%d: a message without its msgid or msgstr" % (path, current.key_line))
        if current.key is None and current.source == "":
            header = current.text
        elif current.key is None:
            raise Fault("%s:%d: a message without its key (msgctxt)" % (path, current.line))
        else:
            messages.append(current)
        current = Message()

    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        where = "%s:%d" % (path, number)
        if not line:
            if field is not None:
                finish()
                field = None
            continue
        if line.startswith("#~"):
            continue  # an obsolete message
        if line.startswith("#"):
            if field is not None:
                finish()
                field = None
            if line.startswith("#,"):
                current.flags |= {f.strip() for f in line[2:].split(",") if f.strip()}
            elif line.startswith("#."):
                current.notes.append(line[2:].strip())
            continue
        if line.startswith('"'):
            if field is None:
                raise Fault("%s: a string outside a message" % where)
            setattr(current, field, getattr(current, field) + unquote(line, where))
            continue
        keyword, _, rest = line.partition(" ")
        if keyword == "msgctxt":
            if field is not None:
                finish()
            current.key_line = number
            field = "key"
        elif keyword == "msgid":
            if field is not None and field != "key":
                finish()
            if not current.key_line:
                current.key_line = number
            field = "source"
        elif keyword == "msgstr":
            current.line = number
            field = "text"
        else:
            raise Fault("%s: unknown keyword %s" % (where, keyword))
        setattr(current, field, unquote(rest.strip(), where))
    if field is not None:
        finish()
    return messages, header


def directives(text):
    """The printf-style arguments of a text, by position: [(number, conversion)]."""
    found = []
    next_number = 1
    for match in DIRECTIVE.finditer(text):
        if match.group(6) == "%":
            continue
        number = int(match.group(1)) if match.group(1) else next_number
        next_number = number + 1
        found.append((number, match.group(6)))
    return sorted(found)


def room(message):
    """None for a message of the host (UTF-8), else (lines kind, lines, columns kind, columns) for one
    of the screen."""
    for note in message.notes:
        match = ROOM.match(note)
        if match:
            lines = int(match.group(3)) if match.group(3) else None
            columns = int(match.group(5)) if match.group(5) else None
            return (match.group(2), lines, match.group(4), columns)
    return None


def cp437_bytes(message):
    """Whether the program is given a screen's message as code page 437 bytes: all but those whose
    note says "screen in UTF-8", which a routine converts itself, as it does the player's name."""
    return room(message) is not None and not any(n.startswith("screen in UTF-8") for n in message.notes)


def check_screen_text(message, text, where, room_of):
    lines_kind, lines, kind, columns = room_of
    rows = text.split("\n")
    if lines is None and len(rows) > 1:
        raise Fault("%s: message %s is one line on the screen and may not hold a line end" % (where, message.key))
    if lines is not None:
        if lines_kind == "exactly" and len(rows) != lines:
            raise Fault("%s: message %s has %d lines, and must have exactly %d" % (where, message.key, len(rows), lines))
        if lines_kind == "at most" and len(rows) > lines:
            raise Fault("%s: message %s has %d lines, at most %d fit" % (where, message.key, len(rows), lines))
    for number, row in enumerate(rows, 1):
        for index, c in enumerate(row):
            if ord(c) < 128:
                if ord(c) < 32:
                    raise Fault("%s: message %s: a control character (code %d) the screen cannot show" %
                                (where, message.key, ord(c)))
            elif c not in CP437_HIGH:
                raise Fault("%s: message %s: \"%s\" (U+%04X, character %d) is not in code page 437, "
                            "which the screen shows" % (where, message.key, c, ord(c), index + 1))
        shown = len(LABEL.sub(lambda m: m.group(1), row))
        line = " (line %d)" % number if len(rows) > 1 else ""
        if columns is not None:
            if kind == "exactly" and shown != columns:
                raise Fault("%s: message %s%s is %d columns wide, and must be exactly %d" %
                            (where, message.key, line, shown, columns))
            if kind == "at most" and shown > columns:
                raise Fault("%s: message %s%s is %d columns wide, at most %d fit" %
                            (where, message.key, line, shown, columns))


def load(po_dir):
    """The reference messages and every language's texts: (reference, {code: {key: text}})."""
    po_dir = pathlib.Path(po_dir)
    reference_path = po_dir / "it.po"
    if not reference_path.exists():
        raise Fault("%s: the Italian catalogue, the reference of every other, is missing" % reference_path)
    reference, _ = parse(reference_path)
    keys = {}
    for message in reference:
        where = "%s:%d" % (reference_path, message.key_line)
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*(\.[A-Z][A-Za-z0-9]*)+", message.key):
            raise Fault("%s: key %s is not of the form Area.Name (capitalised words, a dot between)" %
                        (where, message.key))
        if message.key in keys:
            raise Fault("%s: key %s is there twice" % (where, message.key))
        keys[message.key] = message
    codes = ["it"] + sorted(p.stem for p in po_dir.glob("*.po") if p.stem != "it")
    texts = {}
    for code in codes:
        path = po_dir / (code + ".po")
        if not re.fullmatch(r"[a-z]{2,3}", code):
            raise Fault("%s: a catalogue is named by its language's code, such as en.po" % path)
        messages, _ = parse(path)
        seen = {}
        for message in messages:
            where = "%s:%d" % (path, message.line)
            if message.key in seen:
                raise Fault("%s: key %s is there twice" % (where, message.key))
            seen[message.key] = message
            if message.key not in keys:
                raise Fault("%s: key %s is not in po/it.po (an obsolete message: remove it, or run msgmerge)" %
                            (where, message.key))
            origin = keys[message.key]
            if message.source != origin.source:
                raise Fault("%s: message %s translates an Italian text that po/it.po:%d no longer has "
                            "(run msgmerge and translate it again)" % (where, message.key, origin.line))
            if "fuzzy" in message.flags:
                raise Fault("%s: message %s is marked fuzzy: check its translation and remove the mark" %
                            (where, message.key))
            if message.text == "" and message.source != "":
                raise Fault("%s: message %s has no translation" % (where, message.key))
            if "c-format" in origin.flags and directives(message.text) != directives(origin.source):
                raise Fault("%s: message %s has the arguments %s, its Italian text %s" %
                            (where, message.key, describe(message.text), describe(origin.source)))
            room_of = room(origin)
            if room_of is not None:
                check_screen_text(message, message.text, where, room_of)
        for key, origin in keys.items():
            if key not in seen:
                raise Fault("%s: message %s (po/it.po:%d) has no translation in this catalogue" %
                            (path, key, origin.key_line))
        texts[code] = {key: seen[key].text for key in keys}
    return reference, texts


def describe(text):
    found = DIRECTIVE.findall(text)
    return "(" + " ".join("%" + (n + "$" if n else "") + conv for n, _, _, _, _, conv in found if conv != "%") + ")"


def identifier(key):
    return key.replace(".", "")


def language_name(code):
    return LANGUAGE_NAMES.get(code, code.capitalize())


def cpp_literal(data):
    """A C++ string literal of bytes: printable ASCII as it is, the rest as octal escapes."""
    out = ['"']
    for byte in data:
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 32 <= byte < 127 and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def js_string(text):
    out = ['"']
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 32 or ord(c) > 126:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def build(po_dir, out_dir):
    reference, texts = load(po_dir)
    out_dir = pathlib.Path(out_dir)
    codes = list(texts)
    header = ["// The program's messages and languages, made by tools/catalogue.py from po/*.po: do not edit.",
              "#pragma once", "", "#include <cstdint>", "", "namespace texts {", "",
              "// The languages with a catalogue; the first is the one the program was written in.",
              "enum class Language : std::uint8_t {"]
    header += ["  %s," % language_name(code) for code in codes]
    header += ["};", "inline constexpr int kLanguageCount = %d;" % len(codes), "",
               "// Every message, by its key in the catalogues.", "enum class Msg : std::uint16_t {"]
    header += ["  %s,  // %s" % (identifier(m.key), m.key) for m in reference]
    header += ["};", "inline constexpr int kMessageCount = %d;" % len(reference), "",
               "// Whether a message is shown on the emulated screen (code page 437 bytes) rather than",
               "// written for the host (UTF-8).",
               "bool IsScreenMessage(Msg message);", "", "}  // namespace texts", ""]
    write_if_changed(out_dir / "texts" / "Messages.h", "\n".join(header))

    body = ["// The catalogues' texts, made by tools/catalogue.py from po/*.po: do not edit.",
            '#include "texts/Catalogue.h"', "", "namespace texts::catalogue {", "",
            "const char* const kCodes[kLanguageCount] = {%s};" % ", ".join('"%s"' % c for c in codes), "",
            "const std::string_view kTexts[kLanguageCount][kMessageCount] = {"]
    for code in codes:
        body.append("    {  // %s" % code)
        for message in reference:
            text = texts[code][message.key]
            # A screen's text of several lines keeps its line ends, for the routine that prints it.
            data = text.encode("cp437") if cp437_bytes(message) else text.encode("utf-8")
            body.append("        std::string_view(%s, %d)," % (cpp_literal(data), len(data)))
        body.append("    },")
    body += ["};", "", "const bool kScreen[kMessageCount] = {"]
    body += ["    %s," % ("true" if cp437_bytes(m) else "false") for m in reference]
    body += ["};", "", "}  // namespace texts::catalogue", ""]
    write_if_changed(out_dir / "Catalogue.cpp", "\n".join(body))

    names = {code: texts[code].get("Language.Name", code) for code in codes}
    script = ["// The page's texts in every language, made by tools/catalogue.py from po/*.po: do not edit.",
              "'use strict';",
              "self.palindretoCatalogue = {",
              "  languages: [%s]," % ", ".join(js_string(c) for c in codes),
              "  names: {%s}," % ", ".join("%s: %s" % (c, js_string(names[c])) for c in codes),
              "  texts: {"]
    for code in codes:
        script.append("    %s: {" % code)
        for message in reference:
            if message.key.startswith("Page."):
                script.append("      %s: %s," % (js_string(message.key), js_string(texts[code][message.key])))
        script.append("    },")
    script += ["  },", "};", ""]
    write_if_changed(out_dir / "catalogue.js", "\n".join(script))


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "check":
            _, texts = load(argv[2])
            print("catalogues: %s, %d messages each" % (", ".join(texts), len(next(iter(texts.values())))))
            return 0
        if len(argv) == 5 and argv[1] == "text":
            _, texts = load(argv[2])
            if argv[3] not in texts or argv[4] not in texts[argv[3]]:
                print("no message %s in %s" % (argv[4], argv[3]), file=sys.stderr)
                return 1
            print(texts[argv[3]][argv[4]])
            return 0
        if len(argv) == 4 and argv[1] == "build":
            build(argv[2], argv[3])
            return 0
    except Fault as fault:
        print(fault, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
