#!/usr/bin/env python3
"""Writes docs/api.md, the API reference of the public headers in include/orvel/.

Everything on the page comes from the headers themselves:
- ov_services.h: the slots of EngineServices ("/* N */" members) grouped under their
  "/* ---- Group ---- */" headings, each with the comment just above it, and the sub-tables
  (the "typedef struct ...Services" records) with the comment above each entry; the legend is
  the part of the file's opening comment from "Each slot's comment" on;
- ov_program.h: the event kinds (OV_EVENT_*) with their trailing comments;
- ov_constants.h: the event words (OV_WORD_*, each comment names the event kinds it describes
  before its first ':') and every other constant, by its "/* ---- Section ---- */".

  scripts/api_reference.py           rewrites docs/api.md
  scripts/api_reference.py --check   exits 1 when docs/api.md is not what it would write, or when
                                     a slot, an entry or an event kind has no comment
"""
import os
import re
import sys

from generated_doc import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVICES = "include/orvel/ov_services.h"
PROGRAM = "include/orvel/ov_program.h"
CONSTANTS = "include/orvel/ov_constants.h"
DOC = "docs/api.md"

COMMENT = re.compile(r"/\*(.*?)\*/", re.S)
HEADING = re.compile(r"^-{4}\s*(.*?)\s*-*$", re.S)
SLOT_NUMBER = re.compile(r"^/\*\s*(\d+)\s*\*/\s*")
FUNCTION = re.compile(r"^(.*?)\(OV_CALL\*\s*(\w+)\)\s*\((.*)\);$", re.S)
POINTER = re.compile(r"^const\s+(\w+)\*\s*(\w+);$")
STRUCT = re.compile(r"^typedef struct (\w+) \{$")
MEMBER = re.compile(r"(\w+)\s*=\s*([^,]+?)\s*(?:,|$)")
DEFINE = re.compile(r"^#define\s+(\w+(?:\([^)]*\))?)\s+(.+)$")
MAIN = "[main]"


def read(path):
    return open(os.path.join(ROOT, path), encoding="utf-8").read()


def clean(text):
    """A comment's text on one line."""
    return " ".join(text.split())


def tokens(text):
    """The header as a sequence of ("comment", text, trailing) and ("code", line) items. Comments
    are whole blocks, trailing when code precedes them on their line; a slot number comment
    ("/* 12 */") stays part of its code. Code is one logical line: a line ends a declaration when
    its parentheses balance and it is a preprocessor line, ends with ';', '{', '}' or ',', or is
    the last member of an enum."""
    items, code, at = [], "", 0

    def flush():
        nonlocal code
        if code.strip():
            items.append(("code", clean(code)))
        code = ""

    while at < len(text):
        if text.startswith("/*", at):
            end = text.index("*/", at) + 2
            body = text[at + 2:end - 2]
            if re.fullmatch(r"\s*\d+\s*", body):
                code += text[at:end]
            else:
                line_start = text.rfind("\n", 0, at) + 1
                trailing = bool(text[line_start:at].strip())
                if trailing:
                    flush()
                items.append(("comment", body, trailing))
            at = end
            continue
        char = text[at]
        at += 1
        if char != "\n":
            code += char
            continue
        stripped = code.strip()
        balanced = stripped.count("(") == stripped.count(")")
        if stripped.startswith("#") or (balanced and (stripped.endswith((";", "{", "}", ",")) or
                                                      re.fullmatch(r"\w+\s*=\s*[^,]+", stripped))):
            flush()
        else:
            code += " "
    flush()
    return items


def signature(declaration):
    """`int OV_Log(const char* format, ...)` from a function-pointer member; other members as written."""
    declaration = SLOT_NUMBER.sub("", declaration)
    match = FUNCTION.match(declaration)
    if match:
        result, name, arguments = match.groups()
        return name, f"{result.strip()} {name}({arguments.strip()})"
    match = POINTER.match(declaration)
    if match:
        return match.group(2), declaration.rstrip(";")
    return None, declaration


def parse_services():
    """(legend, groups, sub-tables): a group is (title, slots), a slot (number, name, signature,
    comment); sub-tables map each record type to (description, entries), an entry being (name,
    signature, comment)."""
    text = read(SERVICES)
    opening = COMMENT.search(text).group(1)
    start = opening.rfind("\n", 0, opening.index("Each slot's comment")) + 1
    legend = opening[start:opening.rfind("\n", 0, opening.index("docs/api.md is generated"))]
    groups, sub_tables, pending, struct = [], {}, [], None
    for item in tokens(text[COMMENT.search(text).end():]):
        if item[0] == "comment":
            body = item[1].strip()
            heading = HEADING.match(body)
            if heading and struct == "EngineServices":
                groups.append((heading.group(1), []))
            elif not item[2]:
                pending.append(clean(body))
            continue
        line = item[1]
        match = STRUCT.match(line)
        if match:
            struct = match.group(1)
            if struct != "EngineServices":
                description = " ".join(pending)
                sub_tables[struct] = (re.sub(r"^Slot \d+:\s*", "", description), [])
            pending = []
            continue
        if line.startswith("}"):
            struct = None
            pending = []
            continue
        number = SLOT_NUMBER.match(line)
        if struct == "EngineServices" and number:
            name, sig = signature(line)
            groups[-1][1].append((int(number.group(1)), name, sig, " ".join(pending)))
        elif struct in sub_tables:
            name, sig = signature(line)
            sub_tables[struct][1].append((name, sig, " ".join(pending)))
        pending = []
    return legend, groups, sub_tables


def enum_members(items):
    """[name, value, trailing comment, preceding comments, kind] for every enum member ("member")
    and #define ("define"), with "enum" and "end" markers around each enum."""
    members, pending, last = [], [], None
    for item in items:
        if item[0] == "comment":
            if item[2] and last is not None:
                last[2] = clean(item[1])
            elif not item[2]:
                pending.append(item[1])
            continue
        line, last = item[1], None
        define = DEFINE.match(line)
        if define:
            last = [define.group(1), define.group(2), "", pending, "define"]
            members.append(last)
            pending = []
            continue
        if line.startswith("enum {"):
            members.append([None, None, "", pending, "enum"])
            pending = []
            line = line[len("enum {"):]
        elif line.startswith(("#", "typedef", "}", "enum")) or "=" not in line:
            if line.startswith("}"):
                members.append([None, None, "", [], "end"])
            pending = []
            continue
        closes = line.rstrip().endswith("};")
        for name, value in MEMBER.findall(line.rstrip().rstrip("};")):
            last = [name, value.strip(), "", pending, "member"]
            members.append(last)
            pending = []
        if closes:
            members.append([None, None, "", [], "end"])
    return members


def parse_events():
    """Event kinds as (value, name, meaning), and the words of each kind: event name -> [(event
    names, words, meaning)], one item per OV_WORD_* comment that names the event."""
    kinds = [(int(value), name, note) for name, value, note, _, kind in enum_members(tokens(read(PROGRAM)))
             if kind == "member" and name.startswith("OV_EVENT_")]
    words, current = {}, None
    for name, value, _, before, kind in enum_members(tokens(read(CONSTANTS))):
        if kind != "member" or not name.startswith("OV_WORD_"):
            continue
        if before:
            note = clean(before[-1])
            head, _, meaning = note.partition(":")
            current = (re.findall(r"OV_EVENT_\w+", head), [], meaning.strip())
            for event in current[0]:
                words.setdefault(event, []).append(current)
        current[1].append(f"`{name}` = {value}")
    return kinds, words


def slot_row(first, name, sig, note):
    thread = "main" if note.startswith(MAIN) else "any"
    note = note[len(MAIN):].strip() if note.startswith(MAIN) else note
    return f"| {first} | `{name}` | `{sig}` | {thread} | {prose(note)} |"


def constants_sections():
    """The sections of ov_constants.h: (title, introduction, blocks); a block is (description, rows).
    A block starts at each enum, at each comment inside one, and at the first #define after one."""
    sections, blocks, new_block = [], None, True
    text = read(CONSTANTS)
    body = text[text.index("#define ORVEL_OV_CONSTANTS_H") + len("#define ORVEL_OV_CONSTANTS_H"):]
    for name, value, note, before, kind in enum_members(tokens(body)):
        for comment in before:
            lines = comment.strip().splitlines()
            heading = HEADING.match(lines[0].strip())
            if heading:
                blocks = []
                sections.append((heading.group(1), clean("\n".join(lines[1:])), blocks))
                before = [c for c in before if c is not comment]
        if blocks is None:
            continue
        if kind == "end":
            new_block = True
            continue
        description = " ".join(clean(c) for c in before)
        if kind == "enum" or description or new_block:
            blocks.append((description, []))
            new_block = False
        if kind in ("member", "define"):
            blocks[-1][1].append((name, value, note))
    return sections


IDENTIFIER = re.compile(r'(?<![\w`*"])(\*?[A-Za-z]\w*_\w*\*?(?:\(\))?|\*\w+)')


def prose(text):
    """Text for a page cell or paragraph: identifiers (words with '_', and *pointer) in code spans,
    so that their '*' and '_' are not read as emphasis; '|' escaped for tables."""
    return IDENTIFIER.sub(lambda m: f"`{m.group(1)}`", text).replace("|", "\\|")


def anchor(title):
    """The link to a heading of the page, as the usual Markdown renderers make it."""
    return "#" + re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")


def generate():
    legend, groups, sub_tables = parse_services()
    kinds, words = parse_events()
    problems = []
    out = ["# API reference", "",
           "Generated by `scripts/api_reference.py` from the public headers in `include/orvel/`",
           "(`ov_services.h`, `ov_program.h`, `ov_constants.h`); `scripts/api_reference.py --check` (the",
           "`api_reference` test) fails when this page is out of date. To change a line here, change the",
           "header comment it comes from and run the script.", "",
           "A program reaches the engine through the service table `ov` of its `ProgramInterface` record",
           "(`ov->OV_DrawBitmap(...)`); include `orvel/orvel.h`. Slot numbers are the table's fixed order.",
           "", "## Notes on every slot", "", "```", *[line[3:] for line in legend.splitlines()],
           "```", "",
           "The *thread* column says `main` for operations that must be called from the main thread (the",
           "thread that runs the program's callbacks) and `any` for the rest.", "", "## Contents", ""]
    for title, slots in groups:
        heading = f"{title} (slots {slots[0][0]}-{slots[-1][0]})"
        out.append(f"- [{heading}]({anchor(heading)})")
    out += [f"- [Event kinds and their words]({anchor('Event kinds and their words')})",
            f"- [Constants]({anchor('Constants')})", "", "## Service table", ""]
    seen = []
    for title, slots in groups:
        out += [f"### {title} (slots {slots[0][0]}-{slots[-1][0]})", "",
                "| slot | operation | C signature | thread | what it does |", "|---|---|---|---|---|"]
        for number, name, sig, note in slots:
            seen.append(number)
            if not note:
                problems.append(f"slot {number} {name} has no comment")
            out.append(slot_row(number, name, sig, note))
        out.append("")
    if seen != list(range(len(seen))):
        problems.append(f"{SERVICES}: the slot numbers are not 0 to {len(seen) - 1} in order")
    for title, slots in groups:
        for number, name, sig, note in slots:
            kind = sig.split()[1].rstrip("*") if sig.startswith("const ") else None
            if kind not in sub_tables:
                continue
            description, entries = sub_tables[kind]
            out += [f"### Slot {number}: `{name}` (`{kind}`)", "", prose(description[:1].upper() + description[1:]), "",
                    "| entry | operation | C signature | thread | what it does |", "|---|---|---|---|---|"]
            for index, (entry, entry_sig, entry_note) in enumerate(entries):
                if not entry_note:
                    problems.append(f"sub-table {kind} entry {entry} has no comment")
                out.append(slot_row(index, entry, entry_sig, entry_note))
            out.append("")

    out += ["## Event kinds and their words", "",
            "The engine calls the program's `event` callback with a `ProgramEvent`: the kind in `type`, then",
            "eight 32-bit words `word[0]` to `word[7]`. Words that carry a text, a record or an array hold its",
            "address; the engine owns it and frees it after the callback returns. Word indices not listed",
            "are 0. The helpers `OV_WORD_LOW_BYTE`, `OV_WORD_LOW_HALF`, `OV_WORD_HIGH_HALF` and `OV_WHEEL_DELTA`",
            "take the packed words apart (see Constants, Event words).", "",
            "| kind | event | meaning | words |", "|---|---|---|---|"]
    for value, name, note in kinds:
        if not note:
            problems.append(f"event kind {name} has no comment")
        described = [f"{', '.join(listed)}: {prose(meaning)}" for _, listed, meaning in words.get(name, [])]
        out.append(f"| {value} | `{name}` | {prose(note)} | {'<br>'.join(described) or '-'} |")
    out.append("")

    out += ["## Constants", "", "The named values of `ov_constants.h`, by section.", ""]
    for title, introduction, blocks in constants_sections():
        out += [f"### {title}", ""]
        if introduction:
            out += [prose(introduction), ""]
        shown = [b for b in blocks if not b[1] or not all(n.startswith("OV_WORD_") for n, _, _ in b[1])]
        if len(shown) < len(blocks):
            out += ["The `OV_WORD_*` indices and what each word holds are listed with the event kinds above.", ""]
        for description, rows in shown:
            if description:
                out += [prose(description), ""]
            if rows and not any(note or "(" in name for name, _, note in rows):
                out += [", ".join(f"`{name}` = `{value}`" for name, value, _ in rows), ""]
            elif rows:
                out += ["| name | value | note |", "|---|---|---|"]
                out += [f"| `{name}` | `{value.replace('|', chr(92) + '|')}` | {prose(note)} |" for name, value, note in rows]
                out.append("")
    return "\n".join(out).rstrip("\n") + "\n", problems


def main():
    text, problems = generate()
    return write_or_check("api_reference", ROOT, DOC, text, problems, f"{DOC} is up to date")


if __name__ == "__main__":
    sys.exit(main())
