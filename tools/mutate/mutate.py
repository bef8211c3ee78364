#!/usr/bin/env python3
"""Mutation testing of the Slewline plug-in sources against the project's tests.

Subcommands (see README.md):
  generate --project DIR [--out FILE]         list the mutants (JSON), print counts per file/function
  run --project DIR --work DIR [options]      build worker copies, evaluate every mutant, write results
  report --results FILE [--equivalent FILE] [--check]
                                              print the summary and the survivors, each with its
                                              judgement from the list of equivalent mutants

Only the Python standard library is used. Nothing in --project is modified: each worker is a
`git clone --no-hardlinks` of it under --work. A second, independent host (a folder with build.sh and
run.sh, given with --conformance) is optional: without one, only the project's own tests judge.
"""
import argparse
import collections
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_EQUIVALENT = os.path.join(HERE, "equivalent.json")

# The plug-in's sources (all mutation kinds) are the ones the build compiles into it, read from
# cmake/Plugin.cmake; its headers (#define values only) are every header beside them and the
# contract's. Both are read from the project, so a moved or added file needs no change here.
PLUGIN_CMAKE = os.path.join("cmake", "Plugin.cmake")
CONTRACT_FOLDER = os.path.join("abi", "slewline")


def plugin_files(project):
    """(sources, headers), relative to the project, in a stable order."""
    with open(os.path.join(project, PLUGIN_CMAKE), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"set\(SLEWLINE_PLUGIN_SOURCES(.*?)\)", text, re.S)
    if block is None:
        raise SystemExit("%s: no SLEWLINE_PLUGIN_SOURCES list" % PLUGIN_CMAKE)
    sources = re.findall(r"\$\{PROJECT_SOURCE_DIR\}/(\S+\.cpp)", block.group(1))
    folders = sorted({os.path.dirname(rel) for rel in sources} | {CONTRACT_FOLDER})
    headers = []
    for folder in folders:
        headers += sorted(os.path.join(folder, name) for name in os.listdir(os.path.join(project, folder))
                          if name.endswith(".h"))
    return sources, headers


# ----------------------------------------------------------------------------------------------
# Tokenizer

TOKEN_RE = re.compile(r'''
  (?P<ws>\s+)
| (?P<lcomment>//[^\n]*)
| (?P<bcomment>/\*.*?\*/)
| (?P<string>"(?:\\.|[^"\\\n])*")
| (?P<char>'(?:\\.|[^'\\\n])*')
| (?P<number>(?:0[xX][0-9a-fA-F]+|\d+\.\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?|\d+)[uUlLfF]*)
| (?P<ident>[A-Za-z_]\w*)
| (?P<op>>>=|<<=|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|::|[-+*/%&|^!~<>=?:;,.()\[\]{}#\\])
''', re.X | re.S)

KEYWORDS_NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "static_assert", "alignof",
                      "decltype", "__attribute__", "defined"}
DECL_PREFIX = {"const", "unsigned", "signed", "static", "volatile", "struct"}


class Tok:
    __slots__ = ("kind", "text", "start", "end", "line", "directive", "ctx")

    def __init__(self, kind, text, start, end, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, end, line
        self.directive = None  # index of the directive the token belongs to, or None
        self.ctx = None        # (kind, name) of the enclosing top-level construct

    def __repr__(self):
        return "Tok(%s,%r,L%d)" % (self.kind, self.text, self.line)


def tokenize(text):
    toks = []
    pos = 0
    line = 1
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        if not m:
            raise ValueError("cannot tokenize at line %d: %r" % (line, text[pos:pos + 20]))
        kind = m.lastgroup
        s = m.group(0)
        if kind not in ("ws", "lcomment", "bcomment"):
            toks.append(Tok(kind, s, m.start(), m.end(), line))
        line += s.count("\n")
        pos = m.end()
    return toks


def directive_spans(text):
    """(start, end, first_line) of every preprocessor directive, continuation lines included."""
    spans = []
    offset = 0
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        ln = lines[i]
        start = offset
        if ln.lstrip().startswith("#"):
            first = i + 1
            end = offset + len(ln)
            while ln.endswith("\\") and i + 1 < len(lines):
                offset += len(ln) + 1
                i += 1
                ln = lines[i]
                end = offset + len(ln)
            spans.append((start, end, first))
        offset += len(ln) + 1
        i += 1
    return spans


def match_forward(toks, i, open_, close):
    depth = 0
    for j in range(i, len(toks)):
        if toks[j].text == open_:
            depth += 1
        elif toks[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced %s at line %d" % (open_, toks[i].line))


def match_backward(toks, j, open_, close):
    depth = 0
    for i in range(j, -1, -1):
        if toks[i].text == close:
            depth += 1
        elif toks[i].text == open_:
            depth -= 1
            if depth == 0:
                return i
    raise ValueError("unbalanced %s at line %d" % (close, toks[j].line))


class Source:
    """One file: its text, tokens, directive info and top-level constructs."""

    def __init__(self, rel, text, header):
        self.rel, self.text, self.header = rel, text, header
        self.toks = tokenize(text)
        spans = directive_spans(text)
        self.directives = []  # dicts: kind, name, object_like, native_active, toks
        di = 0
        for t in self.toks:
            while di < len(spans) and spans[di][1] < t.start:
                di += 1
            if di < len(spans) and spans[di][0] <= t.start <= spans[di][1]:
                t.directive = di
        # Directive details and conditional compilation (regions for _WIN32 only are inactive).
        by_dir = collections.defaultdict(list)
        for idx, t in enumerate(self.toks):
            if t.directive is not None:
                by_dir[t.directive].append(idx)
        stack = []
        self.inactive_ranges = []  # (start_offset, end_offset) inactive natively
        open_inactive = None
        for d in range(len(spans)):
            idxs = by_dir.get(d, [])
            words = [self.toks[k].text for k in idxs]
            kind = words[1] if len(words) > 1 else ""
            info = {"kind": kind, "idxs": idxs, "span": spans[d], "object_like": False, "name": None,
                    "active": all(stack)}
            if kind in ("if", "ifdef", "ifndef"):
                cond = " ".join(words[2:])
                active = not ("_WIN32" in cond and kind != "ifndef")
                stack.append(active)
            elif kind == "else" and stack:
                stack[-1] = not stack[-1]
            elif kind == "endif" and stack:
                stack.pop()
            elif kind == "define" and len(idxs) >= 3:
                name_tok = self.toks[idxs[2]]
                info["name"] = name_tok.text
                nxt = self.toks[idxs[3]] if len(idxs) > 3 else None
                info["object_like"] = not (nxt is not None and nxt.text == "(" and nxt.start == name_tok.end)
                if info["object_like"]:
                    info["value_idxs"] = idxs[3:]
                else:
                    # The body after the parameter list: a data list such as a table of rows.
                    close = next(k for k in range(3, len(idxs)) if self.toks[idxs[k]].text == ")")
                    info["value_idxs"] = idxs[close + 1:]
            self.directives.append(info)
            now_active = all(stack)
            if not now_active and open_inactive is None:
                open_inactive = spans[d][1]
            elif now_active and open_inactive is not None:
                self.inactive_ranges.append((open_inactive, spans[d][0]))
                open_inactive = None
        self._assign_contexts()

    def active(self, offset):
        return not any(a <= offset < b for a, b in self.inactive_ranges)

    def code(self):
        """Indices of tokens outside directives."""
        return [i for i, t in enumerate(self.toks) if t.directive is None]

    def _assign_contexts(self):
        code = self.code()
        self.code_idx = code
        ct = [self.toks[i] for i in code]
        self.ct = ct
        self.functions = []  # (name, open_brace_pos_in_ct, close_pos_in_ct)
        self.inits = []
        depth = 0
        i = 0
        while i < len(ct):
            t = ct[i]
            if t.text == "{" and depth == 0:
                close = match_forward(ct, i, "{", "}")
                prev = ct[i - 1] if i > 0 else None
                if prev is not None and prev.text == ")":
                    op = match_backward(ct, i - 1, "(", ")")
                    name = ct[op - 1].text if op > 0 else "?"
                    kind = "function"
                    self.functions.append((name, i, close))
                elif prev is not None and prev.text == "=":
                    k = i - 2
                    while k >= 0 and ct[k].text == "]":
                        k = match_backward(ct, k, "[", "]") - 1
                    name = ct[k].text if k >= 0 else "?"
                    kind = "init"
                    self.inits.append((name, i, close))
                else:
                    kind, name = "other", "?"
                for k in range(i, close + 1):
                    ct[k].ctx = (kind, name)
                i = close + 1
                continue
            i += 1


# ----------------------------------------------------------------------------------------------
# Mutant generation

class Gen:
    def __init__(self, src):
        self.src = src
        self.out = []

    def add(self, op, detail, edits, anchor, where):
        """edits: list of (start, end, replacement) on the file text."""
        self.out.append({"op": op, "detail": detail, "edits": edits, "anchor": anchor, "where": where})


def int_variants(text):
    m = re.match(r"^(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)$", text)
    if not m:
        return []
    body, suffix = m.groups()
    if body.lower().startswith("0x"):
        n = int(body, 16)
        upper = any(c in "ABCDEF" for c in body[2:])
        width = len(body) - 2

        def fmt(v):
            s = format(v, "X" if upper else "x").rjust(width, "0")
            return body[:2] + s
    else:
        n = int(body)

        def fmt(v):
            return str(v)
    if n == 0:
        vals = [1]
    elif n == 1:
        vals = [0]
    else:
        vals = [n + 1, n - 1]
    return [(fmt(v) + suffix, "%s->%s" % (text, fmt(v) + suffix)) for v in vals]


def float_variant(text):
    m = re.match(r"^(.*?)(\d)([eE][+-]?\d+)?([fFlL]*)$", text)
    if not m or "." not in text:
        return None
    head, digit, exp, suffix = m.groups()
    d = int(digit)
    nd = d + 1 if d < 9 else d - 1
    new = head + str(nd) + (exp or "") + suffix
    return new


def string_variant(text):
    body = text[1:-1]
    if body == "":
        return '"X"'
    # Change the last character that is not part of an escape sequence or a printf conversion.
    chars = list(body)
    positions = []
    i = 0
    while i < len(chars):
        if chars[i] == "\\":
            i += 2
            continue
        positions.append(i)
        i += 1
    for p in reversed(positions):
        c = chars[p]
        if p > 0 and chars[p - 1] == "%":
            continue
        if c == "%":
            continue
        if "a" <= c <= "y" or "A" <= c <= "Y" or "0" <= c <= "8":
            chars[p] = chr(ord(c) + 1)
        elif c in "zZ9":
            chars[p] = {"z": "a", "Z": "A", "9": "0"}[c]
        elif c == "X":
            chars[p] = "Y"
        else:
            chars[p] = "X"
        return '"' + "".join(chars) + '"'
    return None


def char_variant(text):
    """A character literal changed to another character: '\\0' -> 'X', a digit or letter to the next."""
    body = text[1:-1]
    if body.startswith("\\"):
        return "'X'" if body == "\\0" else None
    c = body
    if c == "9":
        return "'8'"
    if c in "zZ":
        return "'%s'" % chr(ord(c) - 1)
    if c.isalnum():
        return "'%s'" % chr(ord(c) + 1)
    return "'X'"


def split_args(ct, open_i, close_i):
    """Argument token ranges [a, b] (inclusive) of a call whose parentheses are at open_i/close_i."""
    args = []
    depth = 0
    start = open_i + 1
    for k in range(open_i + 1, close_i):
        t = ct[k].text
        if t in "([{":
            depth += 1
        elif t in ")]}":
            depth -= 1
        elif t == "," and depth == 0:
            args.append((start, k - 1))
            start = k + 1
    if start <= close_i - 1:
        args.append((start, close_i - 1))
    return args


def literal_mutations(g, toks, idxs, where_of, prev_of):
    """Constants, strings and unary minus at the given token indices."""
    src = g.src
    for k in idxs:
        t = toks[k]
        if not src.active(t.start):
            continue
        where = where_of(t)
        if t.kind == "number":
            if "." in t.text:
                new = float_variant(t.text)
                if new and new != t.text:
                    g.add("CONST-FLOAT", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            else:
                for new, detail in int_variants(t.text):
                    g.add("CONST-INT", detail, [(t.start, t.end, new)], t, where)
        elif t.kind == "string":
            new = string_variant(t.text)
            if new:
                g.add("STR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
        elif t.kind == "char":
            new = char_variant(t.text)
            if new:
                g.add("STR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
        elif t.text == "-":
            p = prev_of(k)
            if p is None or not (p.kind in ("ident", "number", "string") or p.text in (")", "]")):
                g.add("AOR", "unary - removed", [(t.start, t.end, "")], t, where)


def generate_for_source(src):
    g = Gen(src)
    toks = src.toks
    # 1. #define values (sources and headers): an object-like macro's value, and the literals of a
    # function-like macro's body (a list of rows written once, such as the angles).
    for d in src.directives:
        if d["kind"] != "define" or not d["active"]:
            continue
        vidx = d.get("value_idxs", [])
        where = "#define " + d["name"] + ("" if d["object_like"] else "()")

        def prev_of(k, vidx=vidx):
            p = vidx.index(k)
            return toks[vidx[p - 1]] if p > 0 else None
        literal_mutations(g, toks, vidx, lambda t, w=where: w, prev_of)
    if src.header:
        return g.out
    ct = src.ct

    def prev_ct(k):
        return ct[k - 1] if k > 0 else None

    # 2. File-scope initializers: constants, strings, unary minus.
    for name, a, b in src.inits:
        literal_mutations(g, ct, range(a, b + 1), lambda t, n=name: "table " + n, prev_ct)

    # 3. Function bodies.
    for fname, a, b in src.functions:
        if not src.active(ct[a].start):
            continue  # built for Windows only
        body = range(a, b + 1)
        where = fname + "()"
        literal_mutations(g, ct, body, lambda t: where, prev_ct)
        for k in body:
            t = ct[k]
            # Relational operators
            ror = {"==": ["!="], "!=": ["=="], "<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"]}
            if t.kind == "op" and t.text in ror:
                for new in ror[t.text]:
                    g.add("ROR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            elif t.text in ("&&", "||"):
                new = "||" if t.text == "&&" else "&&"
                g.add("LCR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            elif t.text in ("++", "--"):
                new = "--" if t.text == "++" else "++"
                g.add("AOR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            elif t.text in ("+=", "-="):
                new = "-=" if t.text == "+=" else "+="
                g.add("AOR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            elif t.text in ("+", "-"):
                p = prev_ct(k)
                if p is not None and (p.kind in ("ident", "number") or p.text in (")", "]")):
                    new = "-" if t.text == "+" else "+"
                    g.add("AOR", "%s->%s" % (t.text, new), [(t.start, t.end, new)], t, where)
            # Calls: swap two arguments
            if t.kind == "ident" and t.text not in KEYWORDS_NOT_CALLS and k + 1 <= b and ct[k + 1].text == "(":
                p = prev_ct(k)
                close = match_forward(ct, k + 1, "(", ")")
                args = split_args(ct, k + 1, close)
                for i in range(len(args)):
                    for j in range(i + 1, len(args)):
                        ai, aj = args[i], args[j]
                        ti = src.text[ct[ai[0]].start:ct[ai[1]].end]
                        tj = src.text[ct[aj[0]].start:ct[aj[1]].end]
                        if ti == tj:
                            continue
                        edits = [(ct[ai[0]].start, ct[ai[1]].end, tj), (ct[aj[0]].start, ct[aj[1]].end, ti)]
                        g.add("SWAP-ARGS", "%s(): args %d<->%d (%s <-> %s)" % (t.text, i + 1, j + 1, ti, tj),
                              edits, t, where)
        # Statements: parse the body
        stmts = []
        ifs = []

        def parse_block(i):
            i += 1
            while ct[i].text != "}":
                i = parse_stmt(i)
            return i + 1

        def parse_stmt(i):
            t = ct[i]
            if t.text == "{":
                return parse_block(i)
            if t.text in ("if", "while", "switch"):
                j = match_forward(ct, i + 1, "(", ")")
                if t.text == "if":
                    ifs.append((i, i + 1, j))
                k = parse_stmt(j + 1)
                if t.text == "if" and ct[k].text == "else":
                    k = parse_stmt(k + 1)
                return k
            if t.text == "for":
                j = match_forward(ct, i + 1, "(", ")")
                return parse_stmt(j + 1)
            if t.text == "do":
                k = parse_stmt(i + 1)  # body, then while (...) ;
                j = match_forward(ct, k + 1, "(", ")")
                return j + 2
            j = i
            depth = 0
            while not (ct[j].text == ";" and depth == 0):
                if ct[j].text in "([{":
                    depth += 1
                elif ct[j].text in ")]}":
                    depth -= 1
                j += 1
            stmts.append((i, j))
            return j + 1

        parse_block(a)
        for i, j in stmts:
            first = ct[i]
            s, e = first.start, ct[j].end
            stext = src.text[s:e]
            if first.text == "return":
                if j == i + 1:
                    g.add("DEL-STMT", "return; deleted", [(s, e, "{}")], first, where)
                else:
                    value = src.text[ct[i + 1].start:ct[j - 1].end]
                    if value not in ("0", "NULL"):
                        g.add("RET-0", "return %s -> return 0" % value, [(ct[i + 1].start, ct[j - 1].end, "0")],
                              first, where)
            elif first.text == "break":
                g.add("DEL-BREAK", "break removed", [(s, e, "{}")], first, where)
            elif first.text == "continue":
                g.add("DEL-STMT", "continue removed", [(s, e, "{}")], first, where)
            else:
                # Declaration: [qualifiers] Type [*...] name ...
                k = i
                while ct[k].text in DECL_PREFIX:
                    k += 1
                n = k + 1
                while ct[n].text == "*":
                    n += 1
                is_decl = ct[k].kind == "ident" and ct[n].kind == "ident"
                if is_decl:
                    continue
                one = " ".join(stext.split())
                g.add("DEL-STMT", "deleted: %s" % (one if len(one) < 70 else one[:67] + "..."),
                      [(s, e, "{}")], first, where)
        for i, op_, cl in ifs:
            cs, ce = ct[op_].start, ct[cl].end
            cond = src.text[ct[op_ + 1].start:ct[cl - 1].end]
            g.add("NEG-IF", "if (%s) -> if (!(...))" % " ".join(cond.split()), [(cs, ce, "(!(%s))" % cond)],
                  ct[i], where)
    return g.out


def apply_edits(text, edits):
    out = text
    for s, e, r in sorted(edits, key=lambda x: -x[0]):
        out = out[:s] + r + out[e:]
    return out


def line_range(text, s, e):
    """Line numbers (1-based, inclusive) covering offsets s..e."""
    return text.count("\n", 0, s) + 1, text.count("\n", 0, max(s, e - 1)) + 1


def generate(project):
    mutants = []
    files = {}
    sources, headers = plugin_files(project)
    for rel in sources + headers:
        path = os.path.join(project, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        files[rel] = text
        src = Source(rel, text, rel in headers)
        seen = set()
        raw = generate_for_source(src)
        raw.sort(key=lambda m: (min(e[0] for e in m["edits"]), m["op"], m["detail"]))
        for m in raw:
            new = apply_edits(text, m["edits"])
            if new == text or new in seen:
                continue
            seen.add(new)
            s = min(e[0] for e in m["edits"])
            e_ = max(e[1] for e in m["edits"])
            l1, l2 = line_range(text, s, e_)
            orig_lines = text.split("\n")[l1 - 1:l2]
            # The same lines in the mutated text: the edit changes the length of the range.
            delta = len(new) - len(text)
            ns = new.count("\n", 0, s) + 1
            ne = new.count("\n", 0, max(s, e_ + delta - 1)) + 1
            mut_lines = new.split("\n")[ns - 1:ne]
            col = s - (text.rfind("\n", 0, s) + 1) + 1
            mutants.append({
                "file": rel, "line": l1, "col": col, "where": m["where"], "op": m["op"],
                "detail": m["detail"], "edits": m["edits"],
                "original": "\n".join(x.strip() for x in orig_lines),
                "mutated": "\n".join(x.strip() for x in mut_lines),
            })
    for n, m in enumerate(mutants, 1):
        m["id"] = "M%04d" % n
    digest = hashlib.sha256("".join(files[r] for r in sources + headers).encode()).hexdigest()
    return mutants, files, digest


# ----------------------------------------------------------------------------------------------
# Running

def run_cmd(cmd, cwd, timeout, env=None, log=None):
    """Runs cmd in its own session; on timeout kills that process group. (rc, out, seconds, timed_out)."""
    t0 = time.time()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        timed_out = False
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, _ = p.communicate()
        timed_out = True
    text = out.decode("utf-8", "replace")
    if log:
        with open(log, "a") as f:
            f.write("$ %s\n%s\n" % (" ".join(cmd), text))
    return p.returncode, text, time.time() - t0, timed_out


def so_fingerprint(build):
    """SHA-256 of Slewline.so without debug info and build id, plus Slewline.res."""
    so = os.path.join(build, "Slewline.so")
    tmp = so + ".fp"
    subprocess.run(["objcopy", "--strip-debug", "--remove-section=.note.gnu.build-id", so, tmp], check=True)
    h = hashlib.sha256()
    with open(tmp, "rb") as f:
        h.update(f.read())
    with open(os.path.join(build, "Slewline.res"), "rb") as f:
        h.update(f.read())
    os.remove(tmp)
    return h.hexdigest()


def patch_timeouts(build, seconds):
    """Lowers the per-test TIMEOUT that gtest discovery writes (120 s) in this worker's build only."""
    tests = os.path.join(build, "tests")
    for name in os.listdir(tests):
        if name.endswith("_tests.cmake"):
            p = os.path.join(tests, name)
            with open(p) as f:
                s = f.read()
            s2 = re.sub(r"TIMEOUT 120\b", "TIMEOUT %d" % seconds, s)
            if s2 != s:
                with open(p, "w") as f:
                    f.write(s2)


def _presets(project):
    with open(os.path.join(project, "CMakePresets.json")) as f:
        return json.load(f)


def preset_binary_dir(project, name):
    """binaryDir of a configure preset (following inherits), relative to the source folder."""
    doc = _presets(project)
    by = {p["name"]: p for p in doc.get("configurePresets", [])}
    p = by[name]
    while "binaryDir" not in p and "inherits" in p:
        p = by[p["inherits"] if isinstance(p["inherits"], str) else p["inherits"][0]]
    return os.path.relpath(p["binaryDir"].replace("${sourceDir}", "/S"), "/S")


def preset_test_env(project, name):
    """The process environment plus the environment of the test preset of that name, if any."""
    env = dict(os.environ)
    for p in _presets(project).get("testPresets", []):
        if p.get("name") == name:
            env.update(p.get("environment", {}))
    return env


def failed_tests(ctest_out):
    names = []
    grab = False
    for ln in ctest_out.splitlines():
        if ln.startswith("The following tests FAILED"):
            grab = True
            continue
        if grab:
            m = re.match(r"\s*\d+ - (.*) \(([^()]*)\)\s*$", ln)
            if m:
                names.append("%s (%s)" % (m.group(1), m.group(2)))
            elif ln.strip():
                break
    return names


class Worker:
    def __init__(self, n, args, originals):
        self.n = n
        self.args = args
        self.dir = os.path.join(args.work, "w%d" % n)
        self.build = os.path.join(self.dir, preset_binary_dir(args.project, args.preset))
        self.log = os.path.join(args.work, "logs", "w%d.log" % n)
        self.originals = originals
        self.dirty = set()

    def setup(self):
        a = self.args
        if not os.path.isdir(os.path.join(self.dir, ".git")):
            subprocess.run(["git", "clone", "-q", "--no-hardlinks", a.project, self.dir], check=True)
        for rel, text in self.originals.items():
            with open(os.path.join(self.dir, rel), encoding="utf-8") as f:
                if f.read() != text:
                    raise SystemExit("worker %d: %s differs from the project's file" % (self.n, rel))
        rc, out, _, _ = run_cmd(["cmake", "--preset", a.preset], self.dir, 600, log=self.log)
        if rc != 0:
            raise SystemExit("worker %d: configure failed, see %s" % (self.n, self.log))
        rc, out, _, _ = run_cmd(["cmake", "--build", "--preset", a.preset, "-j", str(a.build_jobs)], self.dir,
                                1800, log=self.log)
        if rc != 0:
            raise SystemExit("worker %d: build failed, see %s" % (self.n, self.log))
        patch_timeouts(self.build, a.test_timeout)
        self.baseline_fp = so_fingerprint(self.build)

    def restore(self):
        for rel in list(self.dirty):
            with open(os.path.join(self.dir, rel), "w", encoding="utf-8") as f:
                f.write(self.originals[rel])
            self.dirty.discard(rel)

    def build_current(self):
        so = os.path.join(self.build, "Slewline.so")
        before = os.stat(so).st_mtime_ns if os.path.exists(so) else 0
        rc, out, secs, to = run_cmd(["cmake", "--build", self.build, "--target", "Slewline", "unit_tests"],
                                    self.dir, 300)
        after = os.stat(so).st_mtime_ns if os.path.exists(so) else 0
        return rc == 0 and not to, out, secs, after != before

    def project_tests(self, memcheck=False):
        a = self.args
        if memcheck:
            cmd = ["ctest", "--test-dir", self.build, "-R", "^memcheck\\."]
            limit = a.memcheck_timeout
        else:
            # A mutant is killed by its first failing test, so the run stops there; without the
            # times of the last run, CTest starts the tests in their order, the quick unit tests
            # first, instead of the slowest.
            cost = os.path.join(self.build, "Testing", "Temporary", "CTestCostData.txt")
            if os.path.exists(cost):
                os.remove(cost)
            cmd = ["ctest", "--test-dir", self.build, "-j", str(a.ctest_jobs), "-E", "^memcheck\\.",
                   "--timeout", str(a.test_timeout), "--stop-on-failure"]
            limit = a.suite_timeout
        rc, out, secs, to = run_cmd(cmd, self.dir, limit, env=preset_test_env(self.args.project, self.args.preset))
        m = re.search(r"(\d+)% tests passed, (\d+) tests failed out of (\d+)", out)
        res = {"killed": bool(to or rc != 0), "timed_out": to, "rc": rc, "seconds": round(secs, 2),
               "failed": failed_tests(out)[:50], "summary": m.group(0) if m else None}
        if m and int(m.group(3)) == 0:
            res["killed"] = True
            res["summary"] = "no tests ran"
        return res

    def conformance(self):
        a = self.args
        if not a.conf_dir:
            return {"killed": False, "skipped": True, "failed": [], "summary": None}
        env = dict(os.environ, BUILD_DIR=a.conf_build)
        so = os.path.join(self.build, "Slewline.so")
        rc, out, secs, to = run_cmd([os.path.join(a.conf_dir, "run.sh"), "native", so], a.conf_dir,
                                    a.suite_timeout, env=env)
        lines = [ln for ln in out.splitlines() if ln.strip()]
        summary = next((ln for ln in reversed(lines) if re.match(r"\d+ passed, \d+ failed", ln)), None)
        return {"killed": bool(to or rc != 0), "timed_out": to, "rc": rc, "seconds": round(secs, 2),
                "summary": summary, "failed": [ln for ln in lines if ln != summary][:30]}

    def evaluate(self, m, files_text):
        t0 = time.time()
        self.restore()
        if m is None:
            # Baseline: recompile every plug-in source unchanged; the result must be the same binary.
            now = time.time()
            for rel in plugin_files(self.dir)[0]:
                os.utime(os.path.join(self.dir, rel), (now, now))
        else:
            new = apply_edits(self.originals[m["file"]], m["edits"])
            with open(os.path.join(self.dir, m["file"]), "w", encoding="utf-8") as f:
                f.write(new)
            self.dirty.add(m["file"])
        ok, out, bsecs, relinked = self.build_current()
        r = {"worker": self.n, "build_seconds": round(bsecs, 2)}
        if not ok:
            lines = out.strip().splitlines()
            err = next((ln for ln in lines if "error:" in ln), lines[-1] if lines else "")
            r.update({"compiles": False, "build_error": err.strip()[:300]})
            r["seconds"] = round(time.time() - t0, 2)
            return r
        if not relinked:
            r["error"] = "Slewline.so was not relinked"
        patch_timeouts(self.build, self.args.test_timeout)
        r["compiles"] = True
        r["binary_identical"] = so_fingerprint(self.build) == self.baseline_fp
        r["project"] = self.project_tests()
        if not r["project"]["killed"] and not self.args.no_memcheck and self.args.preset == "native":
            r["memcheck"] = self.project_tests(memcheck=True)
        r["conformance"] = self.conformance()
        r["seconds"] = round(time.time() - t0, 2)
        return r


def cmd_run(a):
    a.project = os.path.abspath(a.project)
    a.work = os.path.abspath(a.work)
    os.makedirs(os.path.join(a.work, "logs"), exist_ok=True)
    mutants, files, digest = generate(a.project)
    if a.only:
        wanted = set(a.only.split(","))
        mutants = [m for m in mutants if m["id"] in wanted]
    if a.limit:
        mutants = mutants[:a.limit]
    print("%d mutants" % len(mutants), flush=True)
    # The second host, when there is one, copied and built under --work.
    a.conf_dir = a.conf_build = ""
    if a.conformance:
        conf_src = os.path.abspath(a.conformance)
        a.conf_dir = os.path.join(a.work, "conformance")
        a.conf_build = os.path.join(a.conf_dir, "build")
    if a.conf_dir and not os.path.exists(os.path.join(a.conf_build, "conf-host")):
        if os.path.exists(a.conf_dir):
            shutil.rmtree(a.conf_dir)
        shutil.copytree(conf_src, a.conf_dir, ignore=shutil.ignore_patterns("build"))
        rc, out, _, _ = run_cmd([os.path.join(a.conf_dir, "build.sh")], a.conf_dir, 600,
                                env=dict(os.environ, BUILD_DIR=a.conf_build),
                                log=os.path.join(a.work, "logs", "conformance-build.log"))
        if rc != 0:
            raise SystemExit("conformance host did not build")
    workers = [Worker(n, a, files) for n in range(1, a.workers + 1)]
    t_setup = time.time()
    errors = []

    def setup(w):
        try:
            w.setup()
        except BaseException as e:  # noqa
            errors.append("w%d: %s" % (w.n, e))
    sem = threading.Semaphore(a.setup_parallel)

    def guarded(w):
        with sem:
            setup(w)
    ths = [threading.Thread(target=guarded, args=(w,)) for w in workers]
    [t.start() for t in ths]
    [t.join() for t in ths]
    if errors:
        raise SystemExit("setup failed: %s" % "; ".join(errors))
    print("workers ready in %.0f s" % (time.time() - t_setup), flush=True)
    # Baseline: every worker must pass both suites unmutated.
    base = {}
    bl = threading.Lock()

    def baseline(w):
        r = w.evaluate(None, files)
        with bl:
            base["w%d" % w.n] = r
    ths = [threading.Thread(target=baseline, args=(w,)) for w in workers]
    [t.start() for t in ths]
    [t.join() for t in ths]
    for k, r in base.items():
        bad = (not r.get("compiles") or r["project"]["killed"] or r["conformance"]["killed"]
               or ("memcheck" in r and r["memcheck"]["killed"]))
        if bad:
            raise SystemExit("baseline fails on %s: %s" % (k, json.dumps(r)[:2000]))
        if not r.get("binary_identical"):
            raise SystemExit("baseline rebuild is not reproducible on %s" % k)
    print("baseline passes on every worker", flush=True)
    # Evaluate.
    queue = collections.deque(mutants)
    results = {}
    lock = threading.Lock()
    t_start = time.time()
    out_path = os.path.abspath(a.results)

    def save():
        doc = {"project_sources_sha256": digest, "generated": len(mutants),
               "settings": {"preset": a.preset, "workers": a.workers, "ctest_jobs": a.ctest_jobs, "test_timeout": a.test_timeout,
                            "suite_timeout": a.suite_timeout, "memcheck": not a.no_memcheck},
               "baseline": base, "wall_seconds": round(time.time() - t_start, 1),
               "mutants": [dict(m, result=results.get(m["id"])) for m in mutants]}
        tmp = out_path + ".tmp"
        with open(tmp, "w") as f:
            json.dump(doc, f, indent=1)
        os.replace(tmp, out_path)

    def loop(w):
        while True:
            with lock:
                if not queue:
                    break
                m = queue.popleft()
            try:
                r = w.evaluate(m, files)
            except Exception as e:  # noqa
                r = {"error": repr(e)}
            with lock:
                results[m["id"]] = r
                done = len(results)
                if done % 10 == 0 or done == len(mutants):
                    el = time.time() - t_start
                    print("%d/%d done, %.0f s elapsed" % (done, len(mutants), el), flush=True)
                    save()
        w.restore()
    ths = [threading.Thread(target=loop, args=(w,)) for w in workers]
    [t.start() for t in ths]
    [t.join() for t in ths]
    # Leave every worker with the original sources built.
    for w in workers:
        w.restore()
        w.build_current()
    save()
    print("results in %s (%.0f s)" % (out_path, time.time() - t_start), flush=True)
    summarize(json.load(open(out_path)), None, sys.stdout)


# ----------------------------------------------------------------------------------------------
# Reporting

def outcome(m):
    r = m.get("result") or {}
    if not r.get("compiles"):
        return None
    proj_fast = r["project"]["killed"]
    proj = proj_fast or (r.get("memcheck") or {}).get("killed", False)
    conf = r["conformance"]["killed"]
    return proj_fast, proj, conf


def judgement_key(m):
    """What identifies a mutant across runs: ids move when the sources change, this does not."""
    return (m["file"], m["where"], m["op"], m["original"], m["mutated"])


def load_equivalent(path):
    """{key: why} from the list of mutants judged equivalent: a JSON list of objects with file,
    where, op, original, mutated (as report prints them) and why."""
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    out = {}
    for e in entries:
        key = (e["file"], e["where"], e["op"], e["original"], e["mutated"])
        if not e.get("why", "").strip():
            raise SystemExit("%s: %s has no reason" % (path, key))
        if key in out:
            raise SystemExit("%s: %s is listed twice" % (path, key))
        out[key] = e["why"]
    return out


def summarize(doc, judgements, out):
    """Prints the report; returns the survivors without a judgement and the judgements that match
    no survivor, which --check refuses."""
    ms = doc["mutants"]
    gen = len(ms)
    evaluated = [m for m in ms if m.get("result") and "compiles" in m["result"]]
    errors = [m for m in ms if m.get("result") and "compiles" not in m["result"]]
    notc = [m for m in evaluated if not m["result"]["compiles"]]
    comp = [m for m in evaluated if m["result"]["compiles"]]
    w = out.write
    w("generated %d, not compiling %d, evaluated (compiling) %d, harness errors %d, pending %d\n" % (
        gen, len(notc), len(comp), len(errors), gen - len(evaluated) - len(errors)))
    if not comp:
        return [], []
    pf = sum(1 for m in comp if outcome(m)[0])
    p = sum(1 for m in comp if outcome(m)[1])
    c = sum(1 for m in comp if outcome(m)[2])
    either = sum(1 for m in comp if outcome(m)[1] or outcome(m)[2])
    both = sum(1 for m in comp if outcome(m)[1] and outcome(m)[2])
    ident = [m for m in comp if m["result"].get("binary_identical")]
    n = len(comp)
    pct = lambda k: "%.1f%%" % (100.0 * k / n)
    w("killed by project tests without memcheck: %d (%s)\n" % (pf, pct(pf)))
    w("killed by project tests incl. memcheck:   %d (%s)\n" % (p, pct(p)))
    if any(m["result"]["conformance"].get("skipped") for m in comp):
        w("second host: not run\n")
    else:
        w("killed by the second host:                 %d (%s)\n" % (c, pct(c)))
    w("killed by either: %d (%s); by both: %d; by neither: %d\n" % (either, pct(either), both, n - either))
    w("binary-identical Slewline.so (stripped of debug info): %d\n" % len(ident))
    secs = sorted(m["result"]["seconds"] for m in comp)
    w("seconds per compiling mutant (one worker): median %.1f, max %.1f\n" % (secs[len(secs) // 2], secs[-1]))
    # Per operator
    w("\nper operator: compiling / project kills / host kills / survivors\n")
    byop = collections.defaultdict(lambda: [0, 0, 0, 0])
    for m in comp:
        o = outcome(m)
        e = byop[m["op"]]
        e[0] += 1
        e[1] += o[1]
        e[2] += o[2]
        e[3] += not (o[1] or o[2])
    for op in sorted(byop):
        w("  %-11s %4d %4d %4d %4d\n" % ((op,) + tuple(byop[op])))
    w("\nper function: generated / compiling / survivors\n")
    byf = collections.defaultdict(lambda: [0, 0, 0])
    for m in ms:
        key = m["file"] + " " + m["where"]
        byf[key][0] += 1
        if m in comp:
            byf[key][1] += 1
            o = outcome(m)
            byf[key][2] += not (o[1] or o[2])
    for k in sorted(byf):
        w("  %-60s %4d %4d %4d\n" % ((k,) + tuple(byf[k])))
    surv = [m for m in comp if not (outcome(m)[1] or outcome(m)[2])]
    judgements = judgements or {}
    unjudged = [m for m in surv if judgement_key(m) not in judgements]
    w("\nsurvivors (%d, %d judged equivalent, %d not judged)\n" % (len(surv), len(surv) - len(unjudged), len(unjudged)))
    for m in surv:
        j = judgements.get(judgement_key(m), "NOT JUDGED: equivalent, or a fault the tests miss?")
        w("  %s %s:%d %s [%s] %s%s\n      - %s\n      + %s\n" % (
            m["id"], m["file"], m["line"], m["where"], m["op"], m["detail"],
            " (binary identical)" if m["result"].get("binary_identical") else "",
            m["original"].replace("\n", " / "), m["mutated"].replace("\n", " / ")))
        if j:
            w("      => %s\n" % j)
    for label, sel in (("killed only by the project tests", lambda o: o[1] and not o[2]),
                       ("killed only by the second host", lambda o: o[2] and not o[1])):
        only = [m for m in comp if sel(outcome(m))]
        w("\n%s (%d)\n" % (label, len(only)))
        for m in only:
            r = m["result"]
            why = r["conformance"]["failed"][:2] if label.endswith("host") else r["project"]["failed"][:3]
            if label.endswith("tests") and not r["project"]["killed"]:
                why = ["memcheck only"]
            w("  %s %s:%d %s [%s] %s\n      - %s\n      + %s\n      by: %s\n" % (
                m["id"], m["file"], m["line"], m["where"], m["op"], m["detail"],
                m["original"].replace("\n", " / "), m["mutated"].replace("\n", " / "), " | ".join(why)))
    if errors:
        w("\nharness errors\n")
        for m in errors:
            w("  %s %s\n" % (m["id"], m["result"]))
    # A judgement for a mutant that no longer survives (or no longer exists) is out of date.
    alive = {judgement_key(m) for m in surv}
    generated = {judgement_key(m) for m in ms}
    stale = [k for k in judgements if k not in alive and (k in generated or len(evaluated) == gen)]
    if stale:
        w("\njudged equivalent but not a survivor of this run (%d): remove them from the list\n" % len(stale))
        for k in stale:
            w("  %s %s [%s]\n      - %s\n      + %s\n" % (k[0], k[1], k[2], k[3], k[4]))
    return unjudged, stale


def cmd_generate(a):
    mutants, files, digest = generate(os.path.abspath(a.project))
    byfile = collections.Counter((m["file"], m["where"]) for m in mutants)
    byop = collections.Counter(m["op"] for m in mutants)
    for k in sorted(byfile):
        print("%-28s %-40s %d" % (k[0], k[1], byfile[k]))
    print("per operator:", dict(sorted(byop.items())))
    print("total", len(mutants))
    if a.out:
        with open(a.out, "w") as f:
            json.dump({"project_sources_sha256": digest, "mutants": mutants}, f, indent=1)
    if a.show:
        for m in mutants:
            print("%s %s:%d:%d %s [%s] %s\n   - %s\n   + %s" % (m["id"], m["file"], m["line"], m["col"], m["where"],
                                                             m["op"], m["detail"], m["original"], m["mutated"]))


def killed_keys(path):
    """The mutants a run killed, by judgement key: a second judge for the first run's survivors."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    return {judgement_key(m) for m in doc["mutants"] if outcome(m) and (outcome(m)[1] or outcome(m)[2])}


def cmd_report(a):
    with open(a.results, encoding="utf-8") as f:
        doc = json.load(f)
    # A survivor that a later run with another preset killed (--also) counts as killed by the project.
    for path in a.also or []:
        killed = killed_keys(path)
        for m in doc["mutants"]:
            r = m.get("result") or {}
            if r.get("compiles") and not outcome(m)[1] and judgement_key(m) in killed:
                r["project"]["killed"] = True
                r["project"]["failed"] = ["killed by " + os.path.basename(path)]
    unjudged, stale = summarize(doc, load_equivalent(a.equivalent), sys.stdout)
    if a.check and (unjudged or stale):
        print("\n%d survivors not judged, %d judgements out of date" % (len(unjudged), len(stale)))
        sys.exit(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("generate")
    g.add_argument("--project", required=True)
    g.add_argument("--out")
    g.add_argument("--show", action="store_true", help="print every mutant")
    r = sub.add_parser("run")
    r.add_argument("--project", required=True, help="the project checkout (read only)")
    r.add_argument("--work", required=True, help="scratch folder for worker clones and the host copy")
    r.add_argument("--conformance", default="", help="a second host's folder (copied), with build.sh and run.sh")
    r.add_argument("--results", default=None, help="result file (default WORK/results.json)")
    r.add_argument("--preset", default="native", help="configure/build/test preset of the workers "
                   "(native; native-asan runs the same tests on a sanitized build, without memcheck)")
    r.add_argument("--workers", type=int, default=8)
    r.add_argument("--setup-parallel", type=int, default=4)
    r.add_argument("--build-jobs", type=int, default=8)
    r.add_argument("--ctest-jobs", type=int, default=4)
    r.add_argument("--test-timeout", type=int, default=20, help="seconds per CTest test")
    r.add_argument("--suite-timeout", type=int, default=180, help="seconds per whole suite run")
    r.add_argument("--memcheck-timeout", type=int, default=600)
    r.add_argument("--no-memcheck", action="store_true",
                   help="skip the valgrind run for mutants the other project tests do not kill")
    r.add_argument("--only", help="comma-separated mutant ids")
    r.add_argument("--limit", type=int)
    p = sub.add_parser("report")
    p.add_argument("--results", required=True)
    p.add_argument("--equivalent", default=DEFAULT_EQUIVALENT,
                   help="the list of mutants judged equivalent (default: equivalent.json beside this tool)")
    p.add_argument("--also", action="append", metavar="RESULTS",
                   help="the results of a run over the survivors with another preset (native-asan): its kills count")
    p.add_argument("--check", action="store_true",
                   help="exit 1 when a survivor has no judgement or a judgement matches no survivor")
    a = ap.parse_args()
    if a.cmd == "run" and a.results is None:
        a.results = os.path.join(a.work, "results.json")
    {"generate": cmd_generate, "run": cmd_run, "report": cmd_report}[a.cmd](a)


if __name__ == "__main__":
    main()
