#!/usr/bin/env python3
"""velk-plugin-check's JSON and SARIF forms read back by a JSON parser.

read_report.py json|sarif [--line-at-most N] [--names-beyond N] [--odd-copy FILE DIR] -- CHECK... -- ARG...

Runs CHECK (the checker, after its emulator if any) with ARG... once as lines (--format=text) and once in the form
asked, and fails unless both end with the same status and the form, read
strictly (UTF-8, no control byte, no duplicate key), says the same
findings as the lines: each line is FILE: SEVERITY: TAG: TEXT of one
finding, in order. A SARIF log is held to the 2.1.0 schema's required
fields and value sets besides: its rules are --list-tags' tags, and each
result names its rule, its level and its file as an artifact.
--line-at-most: every line is at most N characters. --names-beyond: some
finding lists more than N names in full. --odd-copy: a copy of FILE in a
folder of DIR whose name holds bytes no line, JSON string or URI may hold
as they are, checked after ARG...
"""
import json
import os
import shutil
import subprocess
import sys
import urllib.parse

LEVELS = {"none", "note", "warning", "error"}


def fail(why):
    sys.exit("read_report.py: " + why)


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        fail("an object repeats a key: %r" % keys)
    return dict(pairs)


def parse(data, what):
    try:
        text = data.decode("utf-8")  # strict: an invalid byte fails
    except UnicodeDecodeError as error:
        fail("%s is not UTF-8: %s" % (what, error))
    try:
        return json.loads(text, object_pairs_hook=no_duplicates)
    except json.JSONDecodeError as error:
        fail("%s is not JSON: %s\n%s" % (what, error, text))


def need(obj, key, kind, where):
    if not isinstance(obj, dict) or key not in obj or not isinstance(obj[key], kind):
        fail("%s has no %s of type %s: %r" % (where, key, kind.__name__, obj))
    return obj[key]


def from_json(out):
    findings = []
    for number, line in enumerate(out.split(b"\n")[:-1], 1):
        obj = parse(line, "JSON line %d" % number)
        where = "JSON line %d" % number
        row = [need(obj, key, str, where) for key in ("file", "severity", "tag", "text")]
        names = obj.get("names")
        if names is not None and not (isinstance(names, list) and all(isinstance(n, str) for n in names)):
            fail("%s: names is not a list of strings" % where)
        extra = set(obj) - {"file", "severity", "tag", "text", "names"}
        if extra:
            fail("%s: members beyond the documented ones: %s" % (where, sorted(extra)))
        findings.append((row, names or []))
    if not out.endswith(b"\n") and out:
        fail("the JSON form does not end with a newline")
    return findings


def from_sarif(out, tags):
    log = parse(out, "the SARIF log")
    if not isinstance(log, dict) or log.get("version") != "2.1.0":
        fail("the log's version is not 2.1.0")
    if set(log) - {"$schema", "version", "runs", "inlineExternalProperties", "properties"}:
        fail("the log has members the schema does not allow: %s" % sorted(log))
    runs = need(log, "runs", list, "the log")
    if len(runs) != 1:
        fail("one run expected, not %d" % len(runs))
    run = runs[0]
    driver = need(need(run, "tool", dict, "the run"), "driver", dict, "the tool")
    need(driver, "name", str, "the driver")
    rules = need(driver, "rules", list, "the driver")
    ids = []
    for rule in rules:
        ids.append(need(rule, "id", str, "a rule"))
        for key in ("shortDescription", "fullDescription", "help"):
            if key in rule:
                need(rule[key], "text", str, "a rule's " + key)
        # The table's own text, its newlines JSON's: each fix a line.
        fixes = rule.get("help", {}).get("text", "Fix")
        if "\\" in fixes or not all(line.startswith("Fix") for line in fixes.split("\n")):
            fail("rule %s: its help is not a fix a line: %r" % (rule["id"], fixes))
        level = need(need(rule, "defaultConfiguration", dict, "a rule"), "level", str, "a rule's configuration")
        if level not in LEVELS or (rule["id"], level) not in tags:
            fail("rule %s of level %s is not what --list-tags gives" % (rule["id"], level))
    if sorted(ids) != sorted(tag for tag, _ in tags):
        fail("the rules are not --list-tags' tags: %s" % ids)
    artifacts = need(run, "artifacts", list, "the run")
    files = []
    for artifact in artifacts:
        uri = need(need(artifact, "location", dict, "an artifact"), "uri", str, "an artifact's location")
        if any(c in uri for c in " \"<>\\^`{|}") or any(ord(c) < 0x21 or ord(c) > 0x7e for c in uri):
            fail("the artifact's uri is not a URI reference: %r" % uri)
        path = urllib.parse.unquote_to_bytes(uri[len("file://"):] if uri.startswith("file://") else uri)
        files.append(path)
    findings = []
    for result in need(run, "results", list, "the run"):
        message = need(result, "message", dict, "a result")
        text = need(message, "text", str, "a result's message")
        rule = need(result, "ruleId", str, "a result")
        index = need(result, "ruleIndex", int, "a result")
        if not 0 <= index < len(ids) or ids[index] != rule:
            fail("result of %s gives rule index %d" % (rule, index))
        level = need(result, "level", str, "a result")
        if level not in LEVELS:
            fail("a result's level %r is none of the schema's" % level)
        locations = need(result, "locations", list, "a result")
        where = need(need(locations[0], "physicalLocation", dict, "a location"), "artifactLocation", dict,
                     "a physical location")
        at = need(where, "index", int, "an artifact location")
        if not 0 <= at < len(files) or need(where, "uri", str, "an artifact location") != artifacts[at]["location"]["uri"]:
            fail("a result's artifact, %r, is not one of the artifacts" % where)
        names = result.get("properties", {}).get("names", [])
        findings.append(([files[at], level, rule, text], names))
    return findings


def escaped(raw):
    """The file's name as the lines write it (velk-plugin-check(1))."""
    out = []
    text = raw.decode("utf-8", errors="surrogateescape")
    for c in text:
        if c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == "\r":
            out.append("\\r")
        elif c == "\\":
            out.append("\\\\")
        elif "\udc80" <= c <= "\udcff":
            out.append("\\x%02x" % (ord(c) - 0xdc00))
        elif ord(c) < 0x20 or ord(c) == 0x7f:
            out.append("\\x%02x" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def parse_lines(out):
    try:
        return out.decode("utf-8").split("\n")[:-1]
    except UnicodeDecodeError as error:
        fail("the lines are not UTF-8: %s" % error)


def main():
    args = sys.argv[1:]
    form = args.pop(0)
    line_at_most = None
    names_beyond = None
    odd = []
    while args[0] != "--":
        option = args.pop(0)
        if option == "--line-at-most":
            line_at_most = int(args.pop(0))
        elif option == "--names-beyond":
            names_beyond = int(args.pop(0))
        elif option == "--odd-copy":
            source = args.pop(0)
            folder = os.path.join(os.fsencode(args.pop(0)), b'odd "name"\\ \n\t\xff\x01\xc3\xa9 %41:')
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            shutil.copy(source, os.path.join(folder, b"libvelk.so"))
            odd = [os.path.join(folder, b"libvelk.so")]
        else:
            fail("unknown option " + option)
    args.pop(0)
    end = args.index("--")
    checker = args[:end]
    check = args[end + 1:] + odd
    text = subprocess.run(checker + ["--format=text"] + check, capture_output=True, check=False)
    asked = subprocess.run(checker + ["--format=" + form] + check, capture_output=True, check=False)
    if text.returncode != asked.returncode or text.returncode not in (0, 1):
        fail("status %d as lines, %d as %s\n%s" % (text.returncode, asked.returncode, form,
                                                 asked.stderr.decode(errors="replace")))
    lines = parse_lines(text.stdout)
    if line_at_most is not None:
        for line in lines:
            if len(line) > line_at_most:
                fail("a line of %d characters, more than %d:\n%s" % (len(line), line_at_most, line))
    if form == "json":
        findings = from_json(asked.stdout)
    else:
        listed = subprocess.run(checker + ["--list-tags"], capture_output=True, check=True).stdout.decode()
        tags = {tuple(line.split(" ")) for line in listed.split("\n")[:-1]}
        findings = from_sarif(asked.stdout, tags)
    said = []
    for (file, severity, tag, message), _ in findings:
        name = escaped(file) if isinstance(file, bytes) else file
        said.append("%s: %s: %s: %s" % (name, severity, tag, message))
    if said != lines:
        fail("the %s form says:\n%s\nbut the lines are:\n%s" % (form, "\n".join(said), "\n".join(lines)))
    if names_beyond is not None and not any(len(names) > names_beyond for _, names in findings):
        fail("no finding lists more than %d names" % names_beyond)
    if not lines:
        fail("no finding at all: the case shows nothing")
    print("%d findings, the same as lines and as %s" % (len(lines), form))


main()
